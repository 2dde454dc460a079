// SPDX-License-Identifier: GPL-3.0-or-later
// The exported image: its size from the selection and the scale, its pixels from
// the capture, and the marks on it, read back from the PNG the editor copies.
#include "editor/EditorView.h"
#include "support/FakeEditorOutputs.h"
#include "support/MouseDriver.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Every pixel of the capture tells where it came from.
QImage coordinateScreen(QSize pixels) {
    QImage image(pixels, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return image;
}

QImage plainScreen(QSize pixels, QColor color) {
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// An editor over a 400 x 300 point screen at `scale` whose outputs are recorded.
struct ExportFixture {
    ExportFixture(double scale, QImage screen) : view(QSizeF(400, 300), std::move(screen), scale) {
        view.setOutputs(&outputs);
        view.onFinish = [this] { ++finished; };
    }
    explicit ExportFixture(double scale)
        : ExportFixture(scale, coordinateScreen((QSizeF(400, 300) * scale).toSize())) {}

    // What Ctrl+C puts on the clipboard, decoded.
    QImage copied() {
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        return outputs.clipboardPicture().convertToFormat(QImage::Format_RGB32);
    }

    FakeEditorOutputs outputs;
    EditorView view;
    int finished = 0;
};

bool near(QRgb a, QRgb b, int tolerance = 8) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

Annotation mark(Tool tool, QList<QPointF> points, QColor color = Qt::red) {
    Annotation a;
    a.tool = tool;
    a.color = color;
    a.points = std::move(points);
    return a;
}

} // namespace

class TestExportRender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pixelSizeAndOrigin_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QPoint>("sourceOrigin"); // capture pixel at the image's (0, 0)

        QTest::newRow("100.4 x 50.6 at (10.5, 20.2), scale 2: from (10, 20, 101, 51)")
            << 2.0 << QRectF(10.5, 20.2, 100.4, 50.6) << QSize(202, 102) << QPoint(20, 40);
        QTest::newRow("3 points at scale 1.5: 4.5 pixels become 5")
            << 1.5 << QRectF(10, 10, 3, 3) << QSize(5, 5) << QPoint(15, 15);
        QTest::newRow("7 points at scale 1.25: 8.75 pixels become 9")
            << 1.25 << QRectF(8, 16, 7, 7) << QSize(9, 9) << QPoint(10, 20);
        QTest::newRow("scale 1, whole points")
            << 1.0 << QRectF(0, 0, 120, 80) << QSize(120, 80) << QPoint(0, 0);
        QTest::newRow("dragged up and left")
            << 2.0 << QRectF(60, 50, -30, -20) << QSize(60, 40) << QPoint(60, 60);
        QTest::newRow("past the bottom right: cut to the screen")
            << 2.0 << QRectF(380.5, 290.5, 60, 60) << QSize(40, 20) << QPoint(760, 580);
        QTest::newRow("half a point: grows to one")
            << 2.0 << QRectF(30.2, 40.1, 0.5, 0.5) << QSize(2, 2) << QPoint(60, 80);
    }
    void pixelSizeAndOrigin() {
        QFETCH(double, scale);
        QFETCH(QRectF, selection);
        QFETCH(QSize, pixels);
        QFETCH(QPoint, sourceOrigin);
        ExportFixture e(scale);
        e.view.setSelection(selection);
        const QImage image = e.copied();
        QCOMPARE(image.size(), pixels);
        // The capture's own pixels, one to one, wherever the area maps to whole pixels.
        const QImage& screen = e.view.image();
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                QCOMPARE(QColor(image.pixel(x, y)),
                         QColor(screen.pixel(sourceOrigin + QPoint(x, y))));
        QCOMPARE(e.finished, 1);
    }

    // 2560 pixels at 1.5 are 1707 points to Qt: an area up to the right edge
    // is the capture's own pixels, neither the capture stretched over 2560.5
    // nor a column of nothing after its last.
    void aScreenWithoutWholePointsExportsItsOwnPixels() {
        const QImage screen = coordinateScreen({2560, 1440});
        FakeEditorOutputs outputs;
        EditorView view(QSizeF(1707, 960), screen, 1.5);
        view.setOutputs(&outputs);
        view.setSelection(QRectF(1000, 500, 707, 100));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QImage image = outputs.clipboardPicture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(1060, 150));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(QColor(image.pixel(x, y)), QColor(screen.pixel(1500 + x, 750 + y)));
    }

    void pngCarriesTheScalesResolution_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
    }
    void pngCarriesTheScalesResolution() {
        QFETCH(double, scale);
        ExportFixture e(scale);
        e.view.setSelection(QRectF(10, 10, 50, 50));
        const QImage image = e.copied();
        QCOMPARE(image.dotsPerMeterX(), qRound(scale * 72 / 0.0254));
    }

    void nothingLeftToExportBeeps_data() {
        QTest::addColumn<std::optional<QRectF>>("selection");
        QTest::newRow("no selection") << std::optional<QRectF>();
        QTest::newRow("wholly off the screen") << std::optional<QRectF>(QRectF(420, 10, 30, 30));
        QTest::newRow("no width") << std::optional<QRectF>(QRectF(50, 50, 0, 30));
        QTest::newRow("on the right edge only") << std::optional<QRectF>(QRectF(400, 10, 30, 30));
    }
    void nothingLeftToExportBeeps() {
        QFETCH(std::optional<QRectF>, selection);
        ExportFixture e(2);
        e.view.setSelection(selection);
        QTest::keyClick(&e.view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(e.outputs.beeps, 1);
        QCOMPARE(e.finished, 0);
        QVERIFY(e.outputs.clipboardImage.isEmpty());
        QVERIFY(e.outputs.toasts.isEmpty());
    }

    // The arrow runs from outside the selection to its middle: its shaft reaches
    // the left edge, nothing of it spills, and its tip is where it was drawn.
    void arrowFromOutsideIsCutAtTheEdge() {
        const QColor screenColor(230, 230, 230);
        ExportFixture e(2, plainScreen({800, 600}, screenColor));
        e.view.setSelection(QRectF(100, 100, 100, 100));
        e.view.setAnnotations({mark(Tool::arrow, {{20, 150}, {150, 150}})});
        const QImage image = e.copied();
        QCOMPARE(image.size(), QSize(200, 200));
        QVERIFY(near(image.pixel(0, 100), qRgb(255, 0, 0), 40));    // the shaft at the edge
        QVERIFY(near(image.pixel(0, 60), screenColor.rgb(), 2));    // above the shaft
        QVERIFY(near(image.pixel(90, 100), qRgb(255, 0, 0), 40));   // just behind the tip
        QVERIFY(near(image.pixel(120, 100), screenColor.rgb(), 2)); // past the tip
    }

    // A blur area wholly inside the selection shows blocks of 10 points, that
    // is 10 x scale pixels, each one flat and unlike its neighbours.
    void blurBlocksAreTenPointsOfPixels_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void blurBlocksAreTenPointsOfPixels() {
        QFETCH(double, scale);
        ExportFixture e(scale);
        e.view.setSelection(QRectF(80, 80, 120, 100));
        e.view.setAnnotations({mark(Tool::blur, {{100, 100}, {160, 140}})});
        const QImage image = e.copied();
        const int block = qRound(10 * scale);
        const int origin = qRound(20 * scale); // (100, 100) in the image
        for (int by = 0; by < 4; ++by) {
            for (int bx = 0; bx < 6; ++bx) {
                const QPoint corner(origin + bx * block, origin + by * block);
                const QRgb colour = image.pixel(corner);
                for (int y = 0; y < block; ++y)
                    for (int x = 0; x < block; ++x)
                        QCOMPARE(image.pixel(corner + QPoint(x, y)), colour);
                if (bx > 0)
                    QVERIFY(image.pixel(corner - QPoint(block, 0)) != colour);
            }
        }
        // Outside the area the capture is untouched.
        const int selectionOrigin = qRound(80 * scale);
        const QPoint outside(origin - 1, origin - 1);
        QCOMPARE(image.pixel(outside),
                 e.view.image().pixel(outside + QPoint(selectionOrigin, selectionOrigin)));
    }

    // The copy button while a text field is open: the typed text becomes a mark
    // first and is drawn into the copied image.
    void openTextFieldIsCommittedIntoTheImage() {
        const QColor screenColor(230, 230, 230);
        ExportFixture e(2, plainScreen({800, 600}, screenColor));
        e.view.setSelection(QRectF(100, 100, 200, 100));
        e.view.selectTool(Tool::text);
        MouseDriver(&e.view).click({120, 120});
        QVERIFY(e.view.textField());
        e.view.textField()->insert(QStringLiteral("WWW"));

        e.view.copyImageAndFinish();

        QVERIFY(!e.view.textField());
        QCOMPARE(e.view.annotations().size(), 1);
        QCOMPARE(e.view.annotations().first().text, QStringLiteral("WWW"));
        const QImage image = e.outputs.clipboardPicture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(400, 200));
        int ink = 0;
        for (int y = 30; y < 120; ++y)
            for (int x = 30; x < 250; ++x)
                if (!near(image.pixel(x, y), screenColor.rgb(), 30))
                    ++ink;
        QVERIFY2(ink > 200, qPrintable(QString::number(ink)));
        QCOMPARE(e.outputs.toasts, QStringList{QStringLiteral("Image copied")});
    }
};

QTEST_MAIN(TestExportRender)
#include "test_export_render.moc"
