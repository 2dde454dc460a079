// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/StoredCapture.h"

#include <QTest>

// Checks the helpers that put a stored capture back on a screen: where its area goes, how its
// marks shift, and how its pixels are painted into the screen image. The area and scale tests are
// table driven, with a _data slot filling the rows that the slot of the same name fetches. Areas
// and marks are in points, images in pixels, and the scale factors convert between them.
class TestStoredCapture final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placedOnScreen_data() {
        QTest::addColumn<QRectF>("asked");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QRectF>("placed");
        const QSizeF screen(800, 600);
        QTest::newRow("inside") << QRectF(100, 50, 200, 150) << screen << QRectF(100, 50, 200, 150);
        QTest::newRow("the whole screen")
            << QRectF(0, 0, 800, 600) << screen << QRectF(0, 0, 800, 600);
        QTest::newRow("touching the far corner")
            << QRectF(600, 450, 200, 150) << screen << QRectF(600, 450, 200, 150);
        // 700 + 200 = 900 passes the 800 wide screen, so the area goes to the origin with its size
        // kept; it is not slid back to x = 600.
        QTest::newRow("over the right edge")
            << QRectF(700, 50, 200, 150) << screen << QRectF(0, 0, 200, 150);
        QTest::newRow("over the bottom edge")
            << QRectF(100, 500, 200, 150) << screen << QRectF(0, 0, 200, 150);
        QTest::newRow("left of the screen")
            << QRectF(-10, 50, 200, 150) << screen << QRectF(0, 0, 200, 150);
        QTest::newRow("larger than the screen")
            << QRectF(0, 0, 1920, 1080) << screen << QRectF(0, 0, 1920, 1080);
        // Negative sizes are normalised first: 300 - 200 = 100 and 200 - 150 = 50 give the corner.
        QTest::newRow("given backwards")
            << QRectF(300, 200, -200, -150) << screen << QRectF(100, 50, 200, 150);
    }
    void placedOnScreen() {
        QFETCH(QRectF, asked);
        QFETCH(QSizeF, screen);
        QFETCH(QRectF, placed);
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it.
        QCOMPARE(::placedOnScreen(asked, screen), placed);
    }

    void marksMoveEveryPoint() {
        Annotation arrow{.tool = Tool::arrow, .points = {{1, 2}, {3, 4}}};
        Annotation text{.tool = Tool::text, .points = {{5, 6}}, .text = QStringLiteral("hi")};
        const QList<Annotation> moved = marksMovedBy({arrow, text}, QPointF(10, -1));
        QCOMPARE(moved[0].points, (QList<QPointF>{{11, 1}, {13, 3}}));
        QCOMPARE(moved[1].points, QList<QPointF>{QPointF(15, 5)});
        QCOMPARE(moved[1].text, QStringLiteral("hi"));
        // Moving back by the opposite offset must restore the marks whole, not just their points.
        QCOMPARE(marksMovedBy(moved, QPointF(-10, 1)), (QList<Annotation>{arrow, text}));
    }

    void screenWithCapture_data() {
        QTest::addColumn<double>("screenScale");
        QTest::addColumn<double>("imageScale");
        QTest::newRow("same scale 1") << 1.0 << 1.0;
        QTest::newRow("same scale 2") << 2.0 << 2.0;
        QTest::newRow("taken at 2, shown at 1") << 1.0 << 2.0;
        QTest::newRow("taken at 1, shown at 2") << 2.0 << 1.0;
    }
    // The stored pixels land on the screen's pixels of the area, exactly
    // where the scales agree; elsewhere the screen is untouched.
    void screenWithCapture() {
        QFETCH(double, screenScale);
        QFETCH(double, imageScale);
        QImage screen(QSize(200, 100) * screenScale, QImage::Format_RGB32);
        screen.fill(Qt::blue);
        QImage image(QSize(40, 20) * imageScale, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        // Alternate red pixels in the top row make a shift or smoothing of one pixel show up in
        // the exact comparison below.
        for (int x = 0; x < image.width(); x += 2)
            image.setPixelColor(x, 0, Qt::red);
        const QRectF area(QPointF(30, 10), QSizeF(image.size()) / imageScale);
        const QImage result = ::screenWithCapture(screen, screenScale, image, area);
        QCOMPARE(result.size(), screen.size());
        const QRect pixels =
            QRectF(area.topLeft() * screenScale, area.size() * screenScale).toRect();
        // At screen scale 1 the area covers pixels (30, 10) to (69, 29), since QRect's bottomRight
        // is the last pixel inside. The probes at (29, 9) and (70, 30) are thus just outside it.
        QCOMPARE(result.pixelColor(pixels.topLeft() - QPoint(1, 1)), QColor(Qt::blue));
        QCOMPARE(result.pixelColor(pixels.bottomRight() + QPoint(1, 1)), QColor(Qt::blue));
        QCOMPARE(result.pixelColor(pixels.center()), QColor(Qt::yellow));
        if (screenScale == imageScale)
            QCOMPARE(result.copy(pixels), image.convertToFormat(result.format()));
    }
};

// QImage works without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestStoredCapture)
#include "test_stored_capture.moc"
