// SPDX-License-Identifier: GPL-3.0-or-later
// "Copy text" through the editor's key and button: the real engine reads a
// rendered screen of known text; a fake one that answers when told shows
// what the editor does while a reading runs.
#include "editor/EditorView.h"
#include "recognition/LanguagePacks.h"
#include "recognition/TesseractRecognizer.h"
#include "support/FakeEditorOutputs.h"
#include "support/FakeTextRecognizer.h"
#include "support/ScreenText.h"
#include "widgets/ToolbarControls.h"

#include <QPointer>
#include <QTest>

#include <memory>

namespace {

const QStringList knownLines{QStringLiteral("Build failed: 3 errors in main.cpp"),
                             QStringLiteral("Press the button to copy this text"),
                             QStringLiteral("Nothing else is on the screen")};

// Were it drawn into what the engine reads, it would cross out words.
const Annotation arrowAcrossTheText{.tool = Tool::arrow,
                                    .color = Qt::red,
                                    .width = 8,
                                    .points = {QPointF(20, 20), QPointF(450, 100)}};

// An editor over a 900 x 500 point screen at `scale`, the known lines at its
// top left and nothing below them.
struct Editor {
    explicit Editor(TextRecognizer& recognizer, double scale = 1, bool dark = false)
        : view(new EditorView(QSizeF(900, 500), screen(scale, dark), scale)) {
        view->setOutputs(&outputs);
        view->setTextRecognizer(&recognizer);
        view->setSelection(textArea);
        view->onFinish = [this] { ++finished; };
        QObject::connect(view, &EditorView::textCopied,
                         [this](const QString& text) { copied.append(text); });
    }
    ~Editor() { delete view; }

    static QImage screen(double scale, bool dark) {
        QImage image(QSize(900, 500) * scale, QImage::Format_RGB32);
        image.fill(dark ? QColor(0x1e, 0x1f, 0x22) : QColor(Qt::white));
        QPainter painter(&image);
        painter.drawImage(0, 0,
                          screenText(knownLines, QStringLiteral("DejaVu Sans"), 11, scale, dark));
        return image;
    }

    void copyText() { QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); }

    ClosureButton* button(const QString& name) const {
        for (ClosureButton* b : view->findChildren<ClosureButton*>())
            if (b->accessibleName() == name)
                return b;
        return nullptr;
    }

    const QRectF textArea{0, 0, 600, 120};
    const QRectF emptyArea{100, 300, 400, 150};
    FakeEditorOutputs outputs;
    QPointer<EditorView> view;
    int finished = 0;
    QStringList copied;
};

} // namespace

class TestCopyText final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The engine reads the capture's own pixels: a mark over the text is not
    // read, and a dark theme reads as a light page does.
    void textGoesToTheClipboard_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Ctrl+Shift+C") << 1.0 << false << false;
        QTest::newRow("button, dark theme") << 1.0 << true << true;
        QTest::newRow("Ctrl+Shift+C at scale 2") << 2.0 << false << false;
    }
    void textGoesToTheClipboard() {
        QFETCH(double, scale);
        QFETCH(bool, dark);
        QFETCH(bool, byButton);
        TesseractRecognizer recognizer([] { return QStringList{QStringLiteral("eng")}; },
                                       languagePackFolder());
        Editor e(recognizer, scale, dark);
        e.view->setAnnotations({arrowAcrossTheText});
        if (byButton) {
            e.view->show();
            e.view->showToolbar();
            ClosureButton* button = e.button(QStringLiteral("Copy text"));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            e.copyText();
        }
        QTRY_COMPARE_WITH_TIMEOUT(e.finished, 1, 30000);
        const QString expected = knownLines.join(QLatin1Char('\n'));
        QCOMPARE(e.outputs.clipboardText, expected);
        QCOMPARE(e.copied, QStringList{expected});
        QCOMPARE(e.outputs.toasts.last(), QStringLiteral("Text copied · 3 lines"));
        QVERIFY(e.outputs.clipboardImage.isEmpty());
    }

    void noTextKeepsTheEditorOpen() {
        TesseractRecognizer recognizer([] { return QStringList{QStringLiteral("eng")}; },
                                       languagePackFolder());
        Editor e(recognizer);
        e.view->setSelection(e.emptyArea);
        e.copyText();
        QTRY_VERIFY_WITH_TIMEOUT(!e.view->isReadingText(), 30000);
        QCOMPARE(e.outputs.toasts, QStringList{QStringLiteral("No text found")});
        QCOMPARE(e.finished, 0);
        QVERIFY(e.outputs.clipboardText.isEmpty());
        // Still usable: another area reads.
        e.view->setSelection(e.textArea);
        e.copyText();
        QTRY_COMPARE_WITH_TIMEOUT(e.finished, 1, 30000);
        QCOMPARE(e.outputs.clipboardText, knownLines.join(QLatin1Char('\n')));
    }

    // The first Escape calls the reading off and nothing is copied, even
    // when the engine was done meanwhile; the editor stays until the next.
    void escapeCancelsTheReading() {
        TesseractRecognizer recognizer([] { return QStringList{QStringLiteral("eng")}; },
                                       languagePackFolder());
        Editor e(recognizer);
        e.copyText();
        QVERIFY(e.view->isReadingText());
        QTest::keyClick(e.view, Qt::Key_Escape);
        QVERIFY(!e.view->isReadingText());
        QCOMPARE(e.finished, 0);
        // Long enough for the engine to have read the three lines.
        QTest::qWait(2000);
        QVERIFY(e.outputs.clipboardText.isEmpty());
        QVERIFY(e.outputs.toasts.isEmpty());
        QCOMPARE(e.finished, 0);
        QTest::keyClick(e.view, Qt::Key_Escape);
        QCOMPARE(e.finished, 1);
    }

    // A long reading says so after a moment; meanwhile the editor takes
    // marks, and a second press starts no second reading.
    void longReadingsShowProgress() {
        FakeTextRecognizer recognizer;
        Editor e(recognizer);
        e.copyText();
        QVERIFY(e.outputs.toasts.isEmpty());
        QTRY_COMPARE(e.outputs.toasts, QStringList{QStringLiteral("Recognising text…")});
        e.view->setAnnotations({arrowAcrossTheText});
        e.copyText();
        QCOMPARE(recognizer.images.size(), 1);
        QCOMPARE(recognizer.images.first().size(), QSize(600, 120));
        recognizer.answer(RecognizedText{.text = QStringLiteral("one line"), .lineCount = 1});
        QTRY_COMPARE(e.finished, 1);
        QCOMPARE(e.outputs.toasts, (QStringList{QStringLiteral("Recognising text…"),
                                                QStringLiteral("Text copied · 1 line")}));
        QCOMPARE(e.outputs.clipboardText, QStringLiteral("one line"));
    }

    void escapeCancelsAHeldReading() {
        FakeTextRecognizer recognizer;
        Editor e(recognizer);
        e.copyText();
        QTest::keyClick(e.view, Qt::Key_Escape);
        QVERIFY(recognizer.cancelled());
        QCOMPARE(e.finished, 0);
        recognizer.answer(RecognizedText{.text = QStringLiteral("late"), .lineCount = 1});
        QTest::qWait(400);
        QVERIFY(e.outputs.clipboardText.isEmpty());
        QVERIFY(e.outputs.toasts.isEmpty());
    }

    // A missing language pack is an alert naming the package; nothing is
    // copied and the editor stays.
    void missingPackIsExplained() {
        FakeTextRecognizer recognizer;
        Editor e(recognizer);
        e.copyText();
        recognizer.answer(RecognizedText{.failure = missingLanguageMessage(QStringLiteral("eng"))});
        QTRY_COMPARE(e.outputs.alerts.size(), 1);
        QVERIFY(e.outputs.alerts.first().startsWith(
            QStringLiteral("Text recognition needs the package tesseract-ocr-eng\n")));
        QCOMPARE(e.finished, 0);
        QVERIFY(e.outputs.clipboardText.isEmpty());
    }

    void withoutSelectionItBeeps() {
        FakeTextRecognizer recognizer;
        Editor e(recognizer);
        e.view->setSelection(std::nullopt);
        e.copyText();
        QCOMPARE(e.outputs.beeps, 1);
        QVERIFY(recognizer.images.isEmpty());
        QVERIFY(!e.view->isReadingText());
    }
};

QTEST_MAIN(TestCopyText)
#include "test_copy_text.moc"
