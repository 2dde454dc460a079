// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotation/Fonts.h"
#include "annotation/Geometry.h"
#include "editor/EditorDrawing.h"
#include "editor/EditorView.h"
#include "support/MouseDriver.h"

#include <QPainter>
#include <QTest>

namespace {

// Paints the editor into images and checks single pixels against colours worked out from the
// screen underneath. Tests either grab or render an EditorView, which covers the whole widget, or
// call drawEditor with an EditorScene of their own when they need to set its fields directly. A
// flat screen colour tells clear, veiled and label areas apart, while patterned or nearly black
// captures reveal a shift or blur of one pixel. The expected veiled colour is the screen colour
// times 0.55, rounded per channel.
const QColor screenColor(200, 180, 160);
// The veil: black at 0.45 over the screen.
const QColor veiled(qRound(200 * 0.55), qRound(180 * 0.55), qRound(160 * 0.55));

QImage screen(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(screenColor);
    return image;
}

// Compares channel by channel, so one channel out of range is enough to fail. The default of 2
// absorbs rounding in the blend: against the veiled colour (110, 99, 88), a red of 108 to 112
// passes.
bool near(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Grabbing paints the widget on the spot, so the tests need neither to show the view nor to run an
// event loop. The fixed format makes pixel values comparable whatever format the pixmap had.
QImage grabbed(EditorView& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The box of a label: the run of pixels darker than the veil on a row.
QRect darkBox(const QImage& image, QColor background) {
    // Starts null, and uniting with a null rectangle gives the other one, so the first dark pixel
    // sets the box and later ones widen it. The scan covers the whole image, so it finds a label
    // only if nothing else is that dark. Over the veil, whose grey is 101, pixels below 81 count.
    // With no dark pixel the result stays null.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(background.rgb()) - 20)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestEditorDrawing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyEditorIsVeiledWithTheHintCentredHigh() {
        EditorView view({1000, 500}, screen({1000, 500}), 1);
        const QImage image = grabbed(view);
        QVERIFY(near(image.pixel(5, 5), veiled));
        QVERIFY(near(image.pixel(995, 495), veiled));
        const QRect hint = darkBox(image, veiled);
        QCOMPARE(hint.top(), 90); // 18 % of 500
        // QRect's centre is in whole pixels, so it may be one off the true middle of the 1000 wide
        // view.
        QVERIFY(std::abs(hint.center().x() - 500) <= 1);
        const QSizeF text = measureText(editorHintText, uiFont(15, QFont::Medium));
        // The box is 28 points wider than its text. The text width can be fractional while the box
        // is counted in whole pixels, hence the tolerance of 2.
        QVERIFY(std::abs(hint.width() - (text.width() + 28)) <= 2);
    }

    void selectionIsClearInsideVeiledOutsideFramedAndHandled() {
        EditorView view({400, 300}, screen({400, 300}), 1);
        view.setSelection(QRectF(100, 100, 200, 100));
        const QImage image = grabbed(view);
        // Three probes: inside the selection, left of it and below it. They stay away from the
        // edges so that neither frame nor handles can touch them.
        QVERIFY(near(image.pixel(150, 150), screenColor));
        QVERIFY(near(image.pixel(50, 150), veiled));
        QVERIFY(near(image.pixel(150, 250), veiled));
        // x = 150 lies between the corner handle at 100 and the top handle at 200, so only the
        // frame can whiten this pixel. A one point line centred on y = 99.5 fills exactly row 99.
        QCOMPARE(QColor(image.pixel(150, 99)), QColor(Qt::white));  // frame, 0.5 outside
        QCOMPARE(QColor(image.pixel(200, 100)), QColor(Qt::white)); // top handle
        QCOMPARE(QColor(image.pixel(301, 201)), QColor(Qt::white)); // corner handle
    }

    void noHandlesWhileTheFirstSelectionIsDragged() {
        EditorView view({400, 300}, screen({400, 300}), 1);
        MouseDriver mouse(&view);
        mouse.press({100, 100});
        // Without a release the selection is still being dragged, which is the state under test.
        mouse.moveTo({300, 200});
        QImage image = grabbed(view);
        QVERIFY(near(image.pixel(200, 102), screenColor)); // inside the top handle's square
        // Only the release separates the two grabs, so the same pixel turning from clear to white
        // shows that the handles wait for the drag to end.
        mouse.release({300, 200});
        image = grabbed(view);
        QCOMPARE(QColor(image.pixel(200, 102)), QColor(Qt::white));
    }

    void sizeLabelReadsWholePoints() {
        // 120.7 reads as 120 and not 121: the fraction is cut off, not rounded.
        QCOMPARE(sizeLabelText(QRectF(0, 0, 120.7, 80.2)), QStringLiteral("120 \u00d7 80"));
    }

    void sizeLabelSitsAboveOrInsideWhenThereIsNoRoom_data() {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<bool>("inside");
        QTest::newRow("room above") << QRectF(100, 100, 200, 100) << false;
        // With its top at 0 the selection leaves no room for the label above, so the label moves
        // inside.
        QTest::newRow("touching the top") << QRectF(100, 0, 200, 100) << true;
    }
    void sizeLabelSitsAboveOrInsideWhenThereIsNoRoom() {
        QFETCH(QRectF, selection);
        QFETCH(bool, inside);
        EditorView view({400, 300}, screen({400, 300}), 1);
        view.setSelection(selection);
        const QImage image = grabbed(view);
        const QSizeF text = measureText(sizeLabelText(selection), uiFont(11, QFont::Medium));
        // Above, the box starts the text height plus 10 points over the selection's top, flush
        // with its left edge. Inside, it starts 4 points in from the corner on both axes. The
        // probe then goes 2 points in from the box's left side at about mid height, to meet the
        // box rather than a glyph.
        const QPointF labelTopLeft =
            inside ? selection.topLeft() + QPointF(4, 4)
                   : QPointF(selection.left(), selection.top() - text.height() - 10);
        // The box is black at 0.7: darker than the veil around it or the clear screen.
        const QPoint probe = (labelTopLeft + QPointF(2, text.height() / 2 + 2)).toPoint();
        // The limit of 70 separates the box from both possible backgrounds. The clear screen has
        // grey 183 and the veil 101, while black at 0.7 over the clear screen leaves about 55, and
        // less over the veil.
        QVERIFY2(qGray(image.pixel(probe)) < 70,
                 qPrintable(QString::number(qGray(image.pixel(probe)))));
    }

    void marksAreCutAtTheSelectionEdge() {
        EditorView view({400, 300}, screen({400, 300}), 1);
        view.setSelection(QRectF(100, 100, 200, 100));
        Annotation line;
        line.tool = Tool::line;
        line.color = Qt::blue;
        // Starts 50 points left of the selection and ends inside it, so a single mark gives both a
        // visible and a cut part.
        line.points = {{50, 150}, {250, 150}};
        view.setAnnotations({line});
        const QImage image = grabbed(view);
        QCOMPARE(QColor(image.pixel(200, 150)), QColor(Qt::blue));
        // x = 80 is on the line but left of the selection's edge at 100, so the plain veil must
        // show there.
        QVERIFY(near(image.pixel(80, 150), veiled));
    }

    // The first frame blends the veil itself; later ones copy the kept veiled
    // screen. The two must not differ by a pixel, or the screen would flicker.
    void aFrameIsTheSameWithOrWithoutTheKeptVeil_data() {
        QTest::addColumn<std::optional<QRectF>>("selection");
        QTest::addColumn<double>("scale");
        QTest::newRow("nothing selected") << std::optional<QRectF>() << 1.0;
        QTest::newRow("a selection") << std::optional<QRectF>(QRectF(120, 90, 300, 200)) << 1.0;
        // At 1.5 the left edge falls on device pixel 15.75 and the bottom on 749.25, so the clear
        // area ends partway through a pixel, where two ways of drawing the veil are most likely to
        // differ.
        QTest::newRow("at 1.5x, fractional edges")
            << std::optional<QRectF>(QRectF(10.5, 0, 333.25, 499.5)) << 1.5;
        QTest::newRow("at 2x, touching the right edge")
            << std::optional<QRectF>(QRectF(700, 100, 300, 150)) << 2.0;
    }
    void aFrameIsTheSameWithOrWithoutTheKeptVeil() {
        QFETCH(std::optional<QRectF>, selection);
        QFETCH(double, scale);
        const QSizeF points(1000, 500);
        QImage capture((points * scale).toSize(), QImage::Format_RGB32);
        // Neighbouring pixels differ enough to expose a shift. One step in x changes red by at
        // least 7, which is still about 4 under the veil and so above the tolerance of near.
        for (int y = 0; y < capture.height(); ++y)
            for (int x = 0; x < capture.width(); ++x)
                capture.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
        // Makes the capture measure 1000 by 500 points at any scale, matching the scene's bounds.
        capture.setDevicePixelRatio(scale);
        const QList<Annotation> marks;
        const auto frame = [&](const QImage& veiledScreen) {
            QImage out(capture.size(), QImage::Format_RGB32);
            out.setDevicePixelRatio(scale);
            // Magenta marks whatever drawEditor leaves unpainted. Comparing the two frames alone
            // would miss a gap they share, which is why pixels are also checked against the
            // capture below.
            out.fill(Qt::magenta);
            QPainter p(&out);
            drawEditor(p, EditorScene{.screenImage = capture,
                                      .veiledScreen = veiledScreen,
                                      .bounds = QRectF(QPointF(0, 0), points),
                                      .selection = selection,
                                      .isSelecting = false,
                                      .annotations = marks,
                                      .current = nullptr,
                                      .selectedIndex = std::nullopt,
                                      .editingIndex = std::nullopt,
                                      .layer = nullptr});
            return out;
        };
        // A null veiledScreen stands for the state in which no veil has been kept yet.
        const QImage first = frame(QImage());
        QCOMPARE(first, frame(makeVeiledScreen(capture)));
        // And both are the capture's own pixel under the veil, wherever it shows.
        for (const QPoint pixel : {QPoint(0, 0), QPoint(capture.width() - 1, capture.height() - 1),
                                   QPoint(capture.width() - 1, 3)}) {
            // All three probes lie outside the selection in every row, so the veil covers them.
            // Those in the last column and row also catch a screen drawn short of the edge.
            const QColor under = capture.pixelColor(pixel);
            const QColor expected(qRound(under.red() * 0.55), qRound(under.green() * 0.55),
                                  qRound(under.blue() * 0.55));
            QVERIFY2(near(first.pixelColor(pixel), expected),
                     qPrintable(QStringLiteral("at %1,%2").arg(pixel.x()).arg(pixel.y())));
        }
    }

    void drawsAtTheScreensPixelDensity() {
        QImage capture(800, 600, QImage::Format_RGB32);
        capture.fill(Qt::black);
        // Odd coordinates put this pixel at point (200.5, 150.5), which whole points cannot
        // address. Drawing at point resolution would lose it or spread it over its neighbours.
        capture.setPixel(401, 301, qRgb(255, 255, 255)); // one pixel of a 2x screen
        EditorView view({400, 300}, capture, 2);
        QCOMPARE(view.size(), QSize(400, 300));
        QCOMPARE(view.screenImage().deviceIndependentSize(), QSizeF(400, 300));
        // Drawn on a 2x device, that pixel lands on its own device pixel alone.
        QImage out(800, 600, QImage::Format_RGB32);
        // With the same ratio as the capture, one capture pixel corresponds to one pixel of the
        // output.
        out.setDevicePixelRatio(2);
        out.fill(Qt::magenta);
        view.render(&out);
        const QColor veiledWhite(qRound(255 * 0.55), qRound(255 * 0.55), qRound(255 * 0.55));
        QVERIFY(near(out.pixelColor(401, 301), veiledWhite));
        // Black stays black under the veil, so any grey in these neighbours is white that has
        // leaked out of the one pixel.
        for (const QPoint around : {QPoint(400, 301), QPoint(402, 301), QPoint(401, 300),
                                    QPoint(401, 302), QPoint(400, 300)})
            QVERIFY2(near(out.pixelColor(around), Qt::black),
                     qPrintable(QStringLiteral("at %1,%2").arg(around.x()).arg(around.y())));
    }

    // 2560 pixels at 1.5 are 1707 points to Qt: the capture is still drawn
    // pixel for pixel, not stretched over the extra half pixel.
    void drawsTheCapturePixelForPixelAtAFractionalScale() {
        QImage capture(2560, 1440, QImage::Format_RGB32);
        for (int y = 0; y < capture.height(); ++y)
            for (int x = 0; x < capture.width(); ++x)
                capture.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
        EditorView view({1707, 960}, capture, 1.5);
        QCOMPARE(view.screenImage().devicePixelRatio(), 1.5);
        // 1707 points at 1.5 need 2560.5 pixels, hence one column more than the capture has. The
        // loop below stops at the capture's width, so that extra column is not checked.
        QImage out(2561, 1440, QImage::Format_RGB32);
        out.setDevicePixelRatio(1.5);
        out.fill(Qt::magenta);
        view.render(&out);
        // Rows clear of the hint near the top.
        for (const int y : {3, 1000, 1439})
            for (int x = 0; x < capture.width(); ++x) {
                // The same x and y index both images, which is the point of the test. Stretching
                // the capture to 2560.5 pixels would drift by up to half a pixel towards the right
                // and mix neighbouring columns.
                const QColor under = capture.pixelColor(x, y);
                const QColor expected(qRound(under.red() * 0.55), qRound(under.green() * 0.55),
                                      qRound(under.blue() * 0.55));
                QVERIFY2(near(out.pixelColor(x, y), expected),
                         qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
            }
    }

    // The selected mark's outline is dashed 4 on, 3 off: along a straight edge
    // the white covers 4/7 of the length (square caps made it 5/7).
    void theSelectedMarksOutlineIsDashedFourOnThreeOff_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }
    void theSelectedMarksOutlineIsDashedFourOnThreeOff() {
        QFETCH(double, scale);
        const QSize points(600, 400);
        QImage capture(points * scale, QImage::Format_RGB32);
        capture.fill(Qt::black);
        capture.setDevicePixelRatio(scale);
        Annotation box; // black on black: only the outline shows
        box.tool = Tool::rectangle;
        box.color = Qt::black;
        box.points = {{100, 120}, {500, 300}};
        const QList<Annotation> marks{box};
        QImage out(capture.size(), QImage::Format_RGB32);
        out.setDevicePixelRatio(scale);
        out.fill(Qt::black);
        QPainter p(&out);
        // The fields left out take their defaults. Only selectedIndex matters beyond the basics:
        // it picks the box, the one mark in the list, and so brings up the outline.
        drawEditor(p, EditorScene{.screenImage = capture,
                                  .veiledScreen = QImage(),
                                  .bounds = QRectF(QPointF(0, 0), QSizeF(points)),
                                  .selection = QRectF(20, 20, 560, 360),
                                  .annotations = marks,
                                  .selectedIndex = 0});
        p.end();
        // The outline's top edge, away from its corners and from the frame,
        // handles and size label near the selection's top.
        const int left = int(160 * scale), columns = int(280 * scale);
        double white = 0;
        // The rows stop at 118, before the box's own edge at 120, and take in the outline wherever
        // it runs above that. Summing grey as a fraction lets partly covered pixels count for
        // their share.
        for (int y = int(60 * scale); y < int(118 * scale); ++y)
            for (int x = left; x < left + columns; ++x)
                white += qGray(out.pixel(x, y)) / 255.0;
        // Divides by the area of an unbroken line. At 1x that is 280 pixels, of which 160 should
        // be white; at 2x it is 560 by 2, or 1120, with 640 white. Both give 4/7, about 0.571, far
        // from the 0.714 of square caps.
        const double covered = white / (columns * scale); // the line is `scale` pixels wide
        QVERIFY2(std::abs(covered - 4.0 / 7) < 0.02, qPrintable(QString::number(covered)));
    }
};

// Since the Q_OBJECT class is declared in a .cpp file, its moc output has to be included after it,
// as the next line does.
QTEST_MAIN(TestEditorDrawing)
#include "test_editor_drawing.moc"
