// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScreenText.h"

#include "recognition/RecognizedText.h"
#include "recognition/ScreenTextImage.h"

#include <QTest>

// Checks the picture work on both sides of the engine: finding the ground level, line height and
// ink of a capture, preparing a dark-on-light grey picture from them, and tidying the text that
// comes back. No engine runs here. Captures are drawn by screenText or filled by hand, and the
// measuring functions are also applied to the prepared picture, so its result is measured and not
// just taken from the reported upscale.
class TestScreenTextImage final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void darkGroundsAreInverted_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("scale");
        QTest::newRow("white page") << false << 1.0;
        QTest::newRow("dark theme") << true << 1.0;
        QTest::newRow("dark theme at scale 2") << true << 2.0;
    }
    void darkGroundsAreInverted() {
        QFETCH(bool, dark);
        QFETCH(double, scale);
        const QImage capture = screenText({QStringLiteral("The quick brown fox")},
                                          QStringLiteral("DejaVu Sans"), 11, scale, dark);
        const ScreenTextPicture picture = prepareScreenText(capture);
        QCOMPARE(picture.inverted, dark);
        // This comes before the pixel loop because the loop reads one byte per pixel; a failed
        // QCOMPARE leaves the test, so no other format reaches it.
        QCOMPARE(picture.grey.format(), QImage::Format_Grayscale8);
        // Whatever the theme, the engine gets dark letters on a light ground.
        const int ground = groundLevel(picture.grey);
        QVERIFY2(ground > 200, qPrintable(QString::number(ground)));
        int darkest = 255;
        // Each row is fetched through constScanLine because QImage may pad its rows, so the pixels
        // are not one unbroken block.
        for (int y = 0; y < picture.grey.height(); ++y)
            for (int x = 0; x < picture.grey.width(); ++x)
                darkest = std::min<int>(darkest, picture.grey.constScanLine(y)[x]);
        QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
    }

    void linesReachTheEngineHeight_data() {
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("family");
        QTest::newRow("9 pt sans") << 9 << 1.0 << QStringLiteral("DejaVu Sans");
        QTest::newRow("11 pt mono") << 11 << 1.0 << QStringLiteral("DejaVu Sans Mono");
        QTest::newRow("14 pt sans at scale 2") << 14 << 2.0 << QStringLiteral("DejaVu Sans");
    }
    void linesReachTheEngineHeight() {
        QFETCH(int, pointSize);
        QFETCH(double, scale);
        QFETCH(QString, family);
        const QImage capture = screenText(
            {QStringLiteral("Hello, Tavik (gjpqy)"), QStringLiteral("Second line of text")}, family,
            pointSize, scale);
        const ScreenTextPicture picture = prepareScreenText(capture, 40);
        // The height is measured again on the prepared picture, with that picture's own ground
        // level.
        const std::optional<int> line = typicalLineHeight(picture.grey, groundLevel(picture.grey));
        // An empty optional must not be dereferenced; a failed QVERIFY returns before the uses
        // below.
        QVERIFY(line);
        // Scaled towards 40 pixels, never shrunk: already taller lines stay.
        const std::optional<int> before =
            typicalLineHeight(capture.convertToFormat(QImage::Format_Grayscale8), 255);
        QVERIFY(before);
        if (*before >= 40) {
            QCOMPARE(picture.upscale, 1.0);
        } else {
            QVERIFY2(std::abs(*line - 40) <= 4, qPrintable(QString::number(*line)));
        }
    }

    // The borders of a table run the whole height: they are not one tall line.
    void tableBordersAreNotText() {
        QImage capture = screenText({QStringLiteral("Name     Size"), QStringLiteral("a.png    12"),
                                     QStringLiteral("b.png    40")});
        QPainter painter(&capture);
        painter.setPen(Qt::black);
        // Both borders put ink in every pixel row, so no row between the text lines is blank;
        // looking for wholly empty rows would join all three lines into one.
        painter.drawLine(5, 0, 5, capture.height() - 1);
        painter.drawLine(capture.width() - 5, 0, capture.width() - 5, capture.height() - 1);
        painter.end();
        const QImage grey = capture.convertToFormat(QImage::Format_Grayscale8);
        const std::optional<int> line = typicalLineHeight(grey, groundLevel(grey));
        QVERIFY(line);
        // Lines joined by the borders would measure about the full height of the picture, so the
        // bound tells one row of text from all three.
        QVERIFY2(*line < 25, qPrintable(QString::number(*line)));
    }

    void emptyPicturesHaveNoLines_data() {
        QTest::addColumn<QColor>("ground");
        QTest::newRow("white") << QColor(Qt::white);
        // This colour is about 31 as grey, so the ground has to be measured: taking it as white
        // would turn the whole picture into ink.
        QTest::newRow("dark theme") << QColor(0x1e, 0x1f, 0x22);
    }
    void emptyPicturesHaveNoLines() {
        QFETCH(QColor, ground);
        QImage blank(200, 80, QImage::Format_RGB32);
        blank.fill(ground);
        const QImage grey = blank.convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!typicalLineHeight(grey, groundLevel(grey)));
        // A null grey picture is how prepareScreenText reports that there is nothing to read.
        QVERIFY(prepareScreenText(blank).grey.isNull());
    }

    // A screen is mostly empty: only the text and a margin reach the engine.
    void onlyTheInkIsKept() {
        QImage screen(1200, 900, QImage::Format_RGB32);
        screen.fill(QColor(0x1e, 0x1f, 0x22));
        const QImage text =
            screenText({QStringLiteral("Only this")}, QStringLiteral("DejaVu Sans"), 11, 1, true);
        // The painter is a temporary that ends with this statement, so drawing is finished before
        // the screen is converted.
        QPainter(&screen).drawImage(600, 500, text);
        // As the engine gets it: dark on light.
        QImage grey = screen.convertToFormat(QImage::Format_Grayscale8);
        // inkBounds is called directly here, so the test does the inversion itself; the ground
        // goes from about 31 to about 224.
        grey.invertPixels();
        const QRect ink = inkBounds(grey, groundLevel(grey));
        QVERIFY(QRect(600, 500, text.width(), text.height()).contains(ink));
        // Without these lower bounds a single speck inside the text's rectangle would pass the
        // check above.
        QVERIFY(ink.width() > 40 && ink.height() > 8);
        const ScreenTextPicture picture = prepareScreenText(screen, 40);
        // The 30 is the margin allowed for both sides together, in capture pixels. Ink 60 wide at
        // an upscale of 2 must give less than (60 + 30) * 2 = 180 pixels, where the whole screen
        // would give 2400.
        QVERIFY(picture.grey.width() < (ink.width() + 30) * picture.upscale);
        QVERIFY(picture.grey.height() < (ink.height() + 30) * picture.upscale);
    }

    void engineTextIsTidied_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("nothing") << QString() << QString() << 0;
        // Tesseract ends a page with a form feed, so that character counts as blank as well.
        QTest::newRow("only blanks") << QStringLiteral(" \n\n \f") << QString() << 0;
        QTest::newRow("one line") << QStringLiteral("Hello\n") << QStringLiteral("Hello") << 1;
        QTest::newRow("line breaks kept")
            << QStringLiteral("one\ntwo\nthree\n") << QStringLiteral("one\ntwo\nthree") << 3;
        // Four line breaks shrink to two, and the spaces and breaks after "two" go. The empty line
        // between paragraphs is kept in the text but not counted, hence 2.
        QTest::newRow("paragraphs keep one empty line")
            << QStringLiteral("one\n\n\n\ntwo  \n\n") << QStringLiteral("one\n\ntwo") << 2;
        QTest::newRow("hyphens stay as the engine gave them")
            << QStringLiteral("recog-\nnition\n") << QStringLiteral("recog-\nnition") << 2;
        // Only the end of a line may be trimmed, since the indentation carries meaning in code.
        QTest::newRow("leading spaces of code stay")
            << QStringLiteral("if (x) {\n    return;\n}\n")
            << QStringLiteral("if (x) {\n    return;\n}") << 3;
    }
    void engineTextIsTidied() {
        QFETCH(QString, engine);
        QFETCH(QString, text);
        QFETCH(int, lines);
        const RecognizedText tidy = tidyRecognizedText(engine);
        QCOMPARE(tidy.text, text);
        QCOMPARE(tidy.lineCount, lines);
    }

    void copiedMessageCountsLines_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << QStringLiteral("Text copied · 1 line");
        QTest::newRow("twelve") << 12 << QStringLiteral("Text copied · 12 lines");
    }
    void copiedMessageCountsLines() {
        QFETCH(int, lines);
        QFETCH(QString, message);
        QCOMPARE(textCopiedMessage(lines), message);
    }
};

// Drawing text needs a GUI application object for its fonts, so the guiless main would not do
// here.
QTEST_MAIN(TestScreenTextImage)
#include "test_screen_text_image.moc"
