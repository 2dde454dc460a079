// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotation/Geometry.h"
#include "annotation/MarkTiles.h"

#include <QPainter>
#include <QTest>

namespace {

// Red runs 0 to 255 and starts again at x 256, green is the row, and blue depends on both, so a
// mark drawn from the wrong part of the picture gives other colours.
QImage screen() {
    QImage image(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    return image;
}

// The test changes marks by position: 1 is the rectangle, 2 the blur, 4 the pen. Keep that order
// when adding marks, or the edits below hit other tools.
QList<Annotation> someMarks() {
    auto make = [](Tool tool, QList<QPointF> points, QColor color) {
        Annotation a;
        a.tool = tool;
        a.points = std::move(points);
        a.color = color;
        return a;
    };
    Annotation text = make(Tool::text, {{20, 150}}, Qt::blue);
    text.text = QStringLiteral("Label");
    Annotation counter = make(Tool::counter, {{250, 40}}, Qt::red);
    counter.number = 3;
    return {make(Tool::arrow, {{10, 10}, {120, 90}}, Qt::red),
            make(Tool::rectangle, {{60, 40}, {200, 120}}, Qt::green),
            make(Tool::blur, {{150, 20}, {280, 110}}, Qt::black),
            make(Tool::marker, {{30, 100}, {140, 110}, {200, 100}}, Qt::yellow),
            make(Tool::pen, {{200, 150}, {220, 170}, {260, 160}}, Qt::magenta),
            text,
            counter};
}

template <typename Draw> QImage render(const QImage& base, double scale, Draw draw) {
    QImage out(base.size() * scale, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before the painter opens, drawing stays in points: at scale 2 the image
    // is 600 x 400 pixels, yet the same 300 x 200 points cover it.
    out.setDevicePixelRatio(scale);
    QPainter p(&out);
    p.drawImage(QRectF(QPointF(0, 0), base.size()), base);
    // Clipping starts after the base is painted, so the base fills the whole image and only the
    // marks are cut at the edge.
    p.setClipRect(QRectF(5, 5, 290, 190));
    draw(p);
    return out;
}

// Compositing kept pictures rounds once more than drawing straight onto the
// screen: a step or two of 255. Glyph edges differ more, since Qt blends text
// with gamma correction only onto an opaque destination; so inside text labels
// the bound is looser, and anything beyond it is a wrong picture.
bool looksAlike(const QImage& kept, const QImage& direct, const QList<Annotation>& marks) {
    // Label boxes come in points but the loop walks device pixels, so both corner and size are
    // multiplied: a label 40 points wide spans 80 pixels at scale 2.
    const double scale = kept.devicePixelRatio();
    QList<QRectF> textBoxes;
    for (const Annotation& mark : marks)
        if (mark.tool == Tool::text)
            textBoxes << QRectF(labelRect(mark).topLeft() * scale, labelRect(mark).size() * scale);
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
            const QRgb p = kept.pixel(x, y), q = direct.pixel(x, y);
            // The distance is the largest of the three channel differences. Alpha is not compared.
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            const bool inText = std::any_of(textBoxes.begin(), textBoxes.end(),
                                            [&](const QRectF& box) { return box.contains(x, y); });
            if (d > (inText ? 48 : 2)) {
                qWarning() << "differs at" << x << y << Qt::hex << p << q;
                return false;
            }
        }
    return true;
}

} // namespace

class TestMarkTiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keptPicturesLookLikeDirectDrawing_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("scale 1") << 1.0;
        QTest::newRow("scale 2") << 2.0;
    }
    void keptPicturesLookLikeDirectDrawing() {
        QFETCH(double, scale);
        QImage base = screen();
        const MarkCanvas canvas{base, QRectF(0, 0, 300, 200)};
        QList<Annotation> marks = someMarks();
        // One object serves all three comparisons, so the later ones run against whatever it kept
        // from the earlier drawing.
        MarkTiles tiles;
        // Both lambdas hold the marks by reference and so draw the list as it stands at each call.
        auto direct = [&] {
            return render(base, scale, [&](QPainter& p) { drawMarks(p, marks, canvas); });
        };
        auto kept = [&] {
            return render(base, scale, [&](QPainter& p) { tiles.drawMarks(p, marks, canvas); });
        };

        QVERIFY(looksAlike(kept(), direct(), marks));
        // A moved and a recoloured mark must not come back from the old pictures.
        marks[1].points[1] += QPointF(40, 30);
        marks[4].color = Qt::cyan;
        QVERIFY(looksAlike(kept(), direct(), marks));
        // Taking out the blur also moves the later marks down one place: the unchanged pen goes
        // from index 4 to 3.
        marks.removeAt(2);
        QVERIFY(looksAlike(kept(), direct(), marks));
    }
};

QTEST_MAIN(TestMarkTiles)
#include "test_mark_tiles.moc"
