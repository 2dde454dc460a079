// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/LayoutCut.h"

#include <QPainter>
#include <QTest>

// A synthetic portal picture: each screen filled with its own colour where
// the layout places it, scaled by `scale`, with a one-pixel frame of another
// colour so that a cut one pixel off shows.
namespace {

// Hues 0, 120 and 240 keep indexes 0 to 2 apart; a fourth screen would need another step.
QRgb fillOf(int index) {
    return QColor::fromHsv(index * 120, 200, 220).rgb();
}
// The alpha byte is ff because pixel() on an RGB32 image returns opaque colours, and the tests
// compare whole values.
constexpr QRgb frameColour = 0xffffffff;

QImage layoutPicture(const QList<QRect>& screens, qreal scale) {
    // Screens may lie left of or above the origin, so positions are taken relative to the corner
    // of the bounds.
    const QRect layout = layoutBounds(screens);
    QImage picture((QSizeF(layout.size()) * scale).toSize(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (int i = 0; i < screens.size(); ++i) {
        // At scale 2 the screen at (1920, 0) of 1280x720 lands at (3840, 0) with 2560x1440 pixels.
        const QRect part(((screens[i].topLeft() - layout.topLeft()) * scale),
                         (QSizeF(screens[i].size()) * scale).toSize());
        painter.fillRect(part, QColor(frameColour));
        // Painted second and one pixel smaller on each side, which leaves the frame colour visible
        // around it. The frame stays one pixel wide at any scale.
        painter.fillRect(part.adjusted(1, 1, -1, -1), QColor(fillOf(i)));
    }
    return picture;
}

} // namespace

class TestWaylandLayoutCut final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesEachScreen_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QList<QRect>>("parts");
        const QRect wide(0, 0, 1920, 1080);
        const QRect small(1920, 0, 1280, 720);
        QTest::newRow("two outputs side by side, scale 1")
            << QList<QRect>{wide, small} << QSize(3200, 1080)
            << QList<QRect>{wide, QRect(1920, 0, 1280, 720)};
        // The layout is 3200x1080 and the picture 6400x2160, so positions and sizes both double.
        QTest::newRow("two outputs, the picture at scale 2")
            << QList<QRect>{wide, small} << QSize(6400, 2160)
            << QList<QRect>{QRect(0, 0, 3840, 2160), QRect(3840, 0, 2560, 1440)};
        // The bounds start at x = -1280, so the first screen moves to 1280 and the second to 0.
        // The height stays 1080, since the second screen ends at 200 + 720 = 920.
        QTest::newRow("second output left of and below the origin")
            << QList<QRect>{wide, QRect(-1280, 200, 1280, 720)} << QSize(3200, 1080)
            << QList<QRect>{QRect(1280, 0, 1920, 1080), QRect(0, 200, 1280, 720)};
        QTest::newRow("stacked, scale 1.5")
            << QList<QRect>{QRect(0, 0, 1280, 720), QRect(0, 720, 1280, 720)} << QSize(1920, 2160)
            << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(0, 1080, 1920, 1080)};
    }

    // No scale is handed over: it has to follow from the picture's size against the layout's, as
    // in 1920 / 1280 = 1.5 for the stacked row.
    void placesEachScreen() {
        QFETCH(QList<QRect>, screens);
        QFETCH(QSize, imageSize);
        QFETCH(QList<QRect>, parts);
        const QRect layout = layoutBounds(screens);
        for (int i = 0; i < screens.size(); ++i)
            QCOMPARE(partOfLayoutImage(screens[i], layout, imageSize), parts[i]);
    }

    // What the user gets: the screen under the pointer alone, at its pixel
    // size, with nothing of its neighbour.
    void cutsTheScreenAtItsPixelSize_data() {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("pixelSize");
        // Written 1.0, not 1, because the column is qreal and QTest refuses a value of another
        // type.
        QTest::newRow("large output, scale 1") << 1.0 << 0 << QSize(1920, 1080);
        QTest::newRow("small output, scale 1") << 1.0 << 1 << QSize(1280, 720);
        QTest::newRow("small output, scale 2") << 2.0 << 1 << QSize(2560, 1440);
    }

    void cutsTheScreenAtItsPixelSize() {
        QFETCH(qreal, scale);
        QFETCH(int, index);
        QFETCH(QSize, pixelSize);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)};
        const ScreenCaptureResult cut =
            cutScreenFromLayout(layoutPicture(screens, scale), screens, index, pixelSize);
        QVERIFY(cut.ok());
        QCOMPARE(cut.image.size(), pixelSize);
        const QRect edge = cut.image.rect();
        for (const QPoint corner :
             {edge.topLeft(), edge.topRight(), edge.bottomLeft(), edge.bottomRight()})
            QCOMPARE(cut.image.pixel(corner), frameColour);
        QCOMPARE(cut.image.pixel(edge.center()), fillOf(index));
        // The corners alone would miss a sideways shift, as both screens have white frames. Cut
        // one pixel too far left, the small screen's own frame would show up at x = 1; cut too far
        // right, it would show up at right - 1.
        QCOMPARE(cut.image.pixel(1, edge.center().y()), fillOf(index));
        QCOMPARE(cut.image.pixel(edge.right() - 1, edge.center().y()), fillOf(index));
    }

    // A portal picture at the largest scale, cut for a screen of scale 1:
    // the screen's own pixel count, not the picture's.
    void resamplesToTheScreensPixels() {
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)};
        const ScreenCaptureResult cut =
            cutScreenFromLayout(layoutPicture(screens, 2), screens, 1, QSize(1280, 720));
        QVERIFY(cut.ok());
        QCOMPARE(cut.image.size(), QSize(1280, 720));
        // Only the middle is compared, because halving 2560x1440 to 1280x720 can blend the frame
        // into the fill near the edges.
        QCOMPARE(cut.image.pixel(640, 360), fillOf(1));
    }

    void failsForAScreenThePictureDoesNotShow() {
        const QList<QRect> screens{QRect(0, 0, 1920, 1080)};
        // The index is valid here, so the null picture alone has to cause the failure.
        QVERIFY(!cutScreenFromLayout(QImage(), screens, 0, QSize(1920, 1080)).ok());
        // The picture is good here, but index 1 is past the end of a list of one screen. Both
        // cases must come back as a failed result.
        QVERIFY(!cutScreenFromLayout(layoutPicture(screens, 1), screens, 1, {}).ok());
    }
};

QTEST_GUILESS_MAIN(TestWaylandLayoutCut)
#include "test_wayland_layout_cut.moc"
