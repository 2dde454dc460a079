// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotation/Geometry.h"
#include "annotation/Rendering.h"

#include <QPainter>
#include <QTest>

namespace {

// A capture with a different colour in every pixel column and row, so any
// resampling shows.
QImage gradientScreen(int w, int h) {
    // Red climbs 7 per column and green 11 per row, modulo 256: column 36 has red 252, column 37
    // has red 3.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x * y) % 256));
    return image;
}

// The marks are painted onto a converted copy, while the canvas still refers to the unmarked
// screen. One point is one pixel here, so tests can use mark coordinates as pixel coordinates.
QImage render(const QImage& screen, const QList<Annotation>& marks) {
    QImage out = screen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    drawMarks(p, marks, MarkCanvas{screen, QRectF(QPointF(0, 0), screen.size())});
    return out;
}

Annotation mark(Tool tool, QList<QPointF> points, QColor color = Qt::red, double width = 4) {
    Annotation a;
    a.tool = tool;
    a.points = std::move(points);
    a.color = color;
    a.width = width;
    return a;
}

QImage white(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

class TestRendering : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blurIsUnderOtherMarksWhateverTheOrder() {
        const QImage screen = gradientScreen(120, 90);
        // The rectangle lies wholly inside the blurred area, so its outline would be smeared if
        // the blur were applied after it. Pixel (50, 20) is on its top edge.
        const Annotation rect = mark(Tool::rectangle, {{20, 20}, {80, 60}});
        const Annotation blur = mark(Tool::blur, {{10, 10}, {90, 70}});
        const QImage a = render(screen, {rect, blur});
        const QImage b = render(screen, {blur, rect});
        QCOMPARE(a, b);
        QCOMPARE(QColor(a.pixel(50, 20)), QColor(Qt::red)); // the outline sits on top
    }

    void blurAreaIsCutIntoTenPointBlocks() {
        const QImage screen = gradientScreen(60, 30);
        const QImage out = render(screen, {mark(Tool::blur, {{0, 0}, {25, 7}})});
        // 25 x 7 gives 3 x 1 blocks of 8.33 x 7 points.
        for (int block = 0; block < 3; ++block) {
            // The bounds step one pixel in from each block's rounded-down edges, giving columns 1
            // to 7, 9 to 15 and 17 to 24. Pixels 8 and 16, which the edges at 8.33 and 16.67 run
            // through, are left out because they may mix two blocks.
            const int x0 = block * 25 / 3 + 1, x1 = (block + 1) * 25 / 3 - 1;
            for (int y = 0; y < 7; ++y)
                for (int x = x0; x <= x1; ++x)
                    QCOMPARE(out.pixel(x, y), out.pixel(x0, 0));
        }
        // Columns 2, 12 and 22 take one sample from each block. Without this check an area filled
        // with a single colour would pass the loop above.
        QVERIFY(out.pixel(2, 0) != out.pixel(12, 0));
        QVERIFY(out.pixel(12, 0) != out.pixel(22, 0));
        QCOMPARE(out.pixel(30, 3), screen.pixel(30, 3)); // outside untouched
        // Row 8 is just under the area, which ends at y 7; column 30 above is to the right of its
        // end at x 25.
        QCOMPARE(out.pixel(10, 8), screen.pixel(10, 8));
    }

    void blurTooNarrowDrawsNothing() {
        const QImage screen = gradientScreen(40, 40);
        // The area is 1.5 points wide and 25 high. The expected picture gets the same format
        // conversion as render() applies, so that only drawing could make them differ.
        QCOMPARE(render(screen, {mark(Tool::blur, {{5, 5}, {6.5, 30}})}),
                 screen.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // A marker stroke has no drop shadow; a pen stroke over the same points has one
    // just below its edge.
    void markerCastsNoShadowButPenDoes() {
        const QImage screen = white(80, 60);
        const QList<QPointF> stroke{{10, 20}, {70, 20}};
        const QImage pen = render(screen, {mark(Tool::pen, stroke, Qt::blue, 4)});
        const QImage marker = render(screen, {mark(Tool::marker, stroke, Qt::blue, 1)});
        // The pen is 4 wide (y 18..22); the shadow reaches a little below.
        QVERIFY(qGray(pen.pixel(40, 23)) < 240);
        // The marker is 4 wide too (4 x width 1) and translucent; nothing below it.
        QCOMPARE(QColor(marker.pixel(40, 23)), QColor(Qt::white));
        // Translucent blue over white leaves the blue channel at 255 and lowers red, so both
        // conditions together show a tint and not bare paper.
        QVERIFY(qBlue(marker.pixel(40, 20)) == 255 && qRed(marker.pixel(40, 20)) < 200);
    }

    void counterLabelColour_data() {
        QTest::addColumn<QColor>("badge");
        QTest::addColumn<QColor>("label");
        // Brightness alone does not pick the label colour: the yellow has a value of 0.95 but a
        // saturation of 0.9 and gets white, while the grey, at value 0.9 and saturation 0.1, gets
        // black.
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("pale grey") << QColor::fromHsvF(0, 0.1, 0.9) << QColor(Qt::black);
        QTest::newRow("light yellow") << QColor::fromHsvF(0.16, 0.9, 0.95) << QColor(Qt::white);
        QTest::newRow("red") << QColor(Qt::red) << QColor(Qt::white);
    }
    void counterLabelColour() {
        QFETCH(QColor, badge);
        QFETCH(QColor, label);
        QCOMPARE(counterLabelColor(badge), label);
    }

    // The number is drawn, centred, in the label colour: a white badge shows dark
    // pixels around its centre, a red one white pixels.
    void counterNumberIsDrawnInTheLabelColour() {
        const QImage screen = white(100, 100);
        auto counter = [](QColor colour) {
            Annotation a = mark(Tool::counter, {{50, 50}}, colour);
            a.fontSize = 40;
            a.number = 8;
            return a;
        };
        const QImage onWhite = render(screen, {counter(Qt::white)});
        const QImage onRed = render(screen, {counter(Qt::red)});
        int dark = 0, whiteOnRed = 0;
        // The window is 12 x 20 pixels around the badge's centre at (50, 50), so a number drawn
        // well off centre leaves too few matching pixels.
        for (int y = 40; y < 60; ++y)
            for (int x = 44; x < 56; ++x) {
                // Each comparison adds 0 or 1. Pure red has a qGray of 87, so the red badge's own
                // colour counts neither as dark nor as white.
                dark += qGray(onWhite.pixel(x, y)) < 64;
                whiteOnRed += qGray(onRed.pixel(x, y)) > 230;
            }
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
        QVERIFY2(whiteOnRed > 20, qPrintable(QString::number(whiteOnRed)));
    }

    void arrowOfLengthOneDrawsNothing() {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // QImage shares its pixels until one side is written to, so this copy keeps the blank
        // picture once the painter draws on the other.
        const QImage before = image;
        QPainter p(&image);
        drawMark(p, mark(Tool::arrow, {{20, 20}, {21, 20}}));
        // The painter is ended first so that all drawing has reached the image before it is
        // compared.
        p.end();
        QCOMPARE(image, before);
    }

    void arrowDrawsShaftAndFilledHead() {
        const QImage out = render(white(120, 60), {mark(Tool::arrow, {{10, 30}, {110, 30}})});
        QCOMPARE(QColor(out.pixel(50, 30)), QColor(Qt::red));  // shaft
        // The shaft is 4 wide around y 30, so it reaches only to y 32. Red at y 34, ten points
        // before the tip, must come from the head.
        QCOMPARE(QColor(out.pixel(100, 34)), QColor(Qt::red)); // head wider than the shaft
    }

    void textIsDrawnAtItsAnchorPlusOffset() {
        Annotation text = mark(Tool::text, {{10, 10}}, Qt::black);
        text.text = QStringLiteral("MMMM");
        text.fontSize = 30;
        const QImage out = render(white(200, 80), {text});
        // The box starts at the anchor (10, 10) moved by (2, 1) and is as large as the text
        // measures in the mark's font.
        const QRectF box(QPointF(12, 11), measureText(text.text, textMarkFont(30)));
        int inkInside = 0, inkLeftOfAnchor = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const bool ink = qGray(out.pixel(x, y)) < 100;
                // Pixel centres are tested, hence the half added to each coordinate.
                inkInside += ink && box.contains(QPointF(x + 0.5, y + 0.5));
                // Columns 0 to 10 must hold no ink at all, which leaves one column of room for
                // soft glyph edges before the text starts at x 12.
                inkLeftOfAnchor += ink && x < 11;
            }
        QVERIFY(inkInside > 100);
        QCOMPARE(inkLeftOfAnchor, 0);
    }
};

QTEST_MAIN(TestRendering)
#include "test_rendering.moc"
