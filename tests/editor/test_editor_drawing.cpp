#include "annotation/Fonts.h"
#include "annotation/Geometry.h"
#include "editor/EditorDrawing.h"
#include "editor/EditorView.h"
#include "support/MouseDriver.h"

#include <QTest>

namespace {

const QColor screenColor(200, 180, 160);
// The veil: black at 0.45 over the screen.
const QColor veiled(qRound(200 * 0.55), qRound(180 * 0.55), qRound(160 * 0.55));

QImage screen(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(screenColor);
    return image;
}

bool near(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QImage grabbed(EditorView& view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The box of a label: the run of pixels darker than the veil on a row.
QRect darkBox(const QImage& image, QColor background) {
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
        QVERIFY(std::abs(hint.center().x() - 500) <= 1);
        const QSizeF text = measureText(editorHintText, uiFont(15, QFont::Medium));
        QVERIFY(std::abs(hint.width() - (text.width() + 28)) <= 2);
    }

    void selectionIsClearInsideVeiledOutsideFramedAndHandled() {
        EditorView view({400, 300}, screen({400, 300}), 1);
        view.setSelection(QRectF(100, 100, 200, 100));
        const QImage image = grabbed(view);
        QVERIFY(near(image.pixel(150, 150), screenColor));
        QVERIFY(near(image.pixel(50, 150), veiled));
        QVERIFY(near(image.pixel(150, 250), veiled));
        QCOMPARE(QColor(image.pixel(150, 99)), QColor(Qt::white)); // frame, 0.5 outside
        QCOMPARE(QColor(image.pixel(200, 100)), QColor(Qt::white)); // top handle
        QCOMPARE(QColor(image.pixel(301, 201)), QColor(Qt::white)); // corner handle
    }

    void noHandlesWhileTheFirstSelectionIsDragged() {
        EditorView view({400, 300}, screen({400, 300}), 1);
        MouseDriver mouse(&view);
        mouse.press({100, 100});
        mouse.moveTo({300, 200});
        QImage image = grabbed(view);
        QVERIFY(near(image.pixel(200, 102), screenColor)); // inside the top handle's square
        mouse.release({300, 200});
        image = grabbed(view);
        QCOMPARE(QColor(image.pixel(200, 102)), QColor(Qt::white));
    }

    void sizeLabelReadsWholePoints() {
        QCOMPARE(sizeLabelText(QRectF(0, 0, 120.7, 80.2)), QStringLiteral("120 \u00d7 80"));
    }

    void sizeLabelSitsAboveOrInsideWhenThereIsNoRoom_data() {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<bool>("inside");
        QTest::newRow("room above") << QRectF(100, 100, 200, 100) << false;
        QTest::newRow("touching the top") << QRectF(100, 0, 200, 100) << true;
    }
    void sizeLabelSitsAboveOrInsideWhenThereIsNoRoom() {
        QFETCH(QRectF, selection);
        QFETCH(bool, inside);
        EditorView view({400, 300}, screen({400, 300}), 1);
        view.setSelection(selection);
        const QImage image = grabbed(view);
        const QSizeF text = measureText(sizeLabelText(selection), uiFont(11, QFont::Medium));
        const QPointF labelTopLeft = inside ? selection.topLeft() + QPointF(4, 4)
                                            : QPointF(selection.left(), selection.top() - text.height() - 10);
        // The box is black at 0.7: darker than the veil around it or the clear screen.
        const QPoint probe = (labelTopLeft + QPointF(2, text.height() / 2 + 2)).toPoint();
        QVERIFY2(qGray(image.pixel(probe)) < 70, qPrintable(QString::number(qGray(image.pixel(probe)))));
    }

    void marksAreCutAtTheSelectionEdge() {
        EditorView view({400, 300}, screen({400, 300}), 1);
        view.setSelection(QRectF(100, 100, 200, 100));
        Annotation line;
        line.tool = Tool::line;
        line.color = Qt::blue;
        line.points = {{50, 150}, {250, 150}};
        view.setAnnotations({line});
        const QImage image = grabbed(view);
        QCOMPARE(QColor(image.pixel(200, 150)), QColor(Qt::blue));
        QVERIFY(near(image.pixel(80, 150), veiled));
    }

    void drawsAtTheScreensPixelDensity() {
        QImage capture(800, 600, QImage::Format_RGB32);
        capture.fill(Qt::black);
        capture.setPixel(401, 301, qRgb(255, 255, 255)); // one pixel of a 2x screen
        EditorView view({400, 300}, capture, 2);
        QCOMPARE(view.size(), QSize(400, 300));
        QCOMPARE(view.screenImage().deviceIndependentSize(), QSizeF(400, 300));
    }
};

QTEST_MAIN(TestEditorDrawing)
#include "test_editor_drawing.moc"
