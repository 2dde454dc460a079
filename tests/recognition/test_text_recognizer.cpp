// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScreenText.h"

#include "recognition/LanguagePacks.h"
#include "recognition/TesseractRecognizer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Blocks until the reading ends and returns its result. A cancelled future can finish without one,
// and calling result() on it would be invalid, so the count is checked first and an empty
// RecognizedText stands in. No event loop runs during the wait, so a reading that needed events
// delivered to this thread would hang.
RecognizedText waitFor(QFuture<RecognizedText> future) {
    future.waitForFinished();
    return future.resultCount() ? future.result() : RecognizedText{};
}

} // namespace

// Runs the whole path from a drawn capture through TesseractRecognizer to the recognised text,
// with the real engine. Each recognizer gets a function naming the languages and a folder to find
// the packs in. The tests therefore need the English and German packs in languagePackFolder(); one
// swaps in a temporary folder to play a missing pack.
class TestTextRecognizer final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsScreenText_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("dark");
        QTest::newRow("9 pt sans, light") << "DejaVu Sans" << 9 << 1.0 << false;
        QTest::newRow("10 pt mono, dark terminal") << "DejaVu Sans Mono" << 10 << 1.0 << true;
        QTest::newRow("12 pt sans at scale 2, dark") << "DejaVu Sans" << 12 << 2.0 << true;
    }
    void readsScreenText() {
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(double, scale);
        QFETCH(bool, dark);
        const QStringList lines{QStringLiteral("Screenshots of text become text again."),
                                QStringLiteral("Copy the error message: port 8080 refused"),
                                QStringLiteral("Third line, with numbers 1234567890")};
        TesseractRecognizer recognizer([] { return QStringList{QStringLiteral("eng")}; },
                                       languagePackFolder());
        const RecognizedText read =
            waitFor(recognizer.recognize(screenText(lines, family, pointSize, scale, dark)));
        // Compared before the text, so a missing pack shows up as its own message and not as a
        // puzzling difference in the lines.
        QCOMPARE(read.failure, QString());
        // The match is exact, with no allowance for wrong characters, and the line breaks must
        // survive too.
        QCOMPARE(read.text, lines.join(QLatin1Char('\n')));
        QCOMPARE(read.lineCount, 3);
    }

    // The engine reads German words with the German pack, umlauts and all.
    void readsTheChosenLanguage() {
        const QStringList lines{QStringLiteral("Größe der Datei: 12 Kilobyte"),
                                QStringLiteral("Schließen Sie das Fenster über die Übersicht.")};
        TesseractRecognizer recognizer([] { return QStringList{QStringLiteral("deu")}; },
                                       languagePackFolder());
        const RecognizedText read = waitFor(recognizer.recognize(screenText(lines)));
        QCOMPARE(read.text, lines.join(QLatin1Char('\n')));
    }

    void emptyAreasHaveNoText() {
        QImage blank(300, 120, QImage::Format_RGB32);
        blank.fill(QColor(0x1e, 0x1f, 0x22));
        TesseractRecognizer recognizer([] { return QStringList{QStringLiteral("eng")}; },
                                       languagePackFolder());
        const RecognizedText read = waitFor(recognizer.recognize(blank));
        // A blank area equals a default RecognizedText: finding no text is an ordinary result and
        // sets no failure message.
        QCOMPARE(read, RecognizedText{});
    }

    // A missing pack is a sentence naming the package, never a crash; once
    // the pack is there, the next reading uses it.
    void missingPacksNameTheirPackage() {
        QTemporaryDir folder;
        // The folder is still empty at this point, so the first reading cannot find its pack.
        TesseractRecognizer recognizer([] { return QStringList{QStringLiteral("eng")}; },
                                       folder.path());
        const RecognizedText read =
            waitFor(recognizer.recognize(screenText({QStringLiteral("Hello")})));
        QCOMPARE(read.failure,
                 QStringLiteral("Text recognition needs the package tesseract-ocr-eng"));
        QVERIFY(read.text.isEmpty());

        // The pack is added while the recognizer lives on. The second reading uses the same
        // object, so an earlier failure must not be remembered.
        QVERIFY(QFile::copy(languagePackFolder() + QStringLiteral("/eng.traineddata"),
                            folder.filePath(QStringLiteral("eng.traineddata"))));
        const RecognizedText again =
            waitFor(recognizer.recognize(screenText({QStringLiteral("Hello")})));
        QCOMPARE(again.failure, QString());
        QCOMPARE(again.text, QStringLiteral("Hello"));
    }

    // A reading called off ends without a result, and the recognizer reads
    // the next one as usual.
    void cancelledReadingsGiveNothing() {
        QStringList page;
        // Sixty lines keep the engine busy long enough that the cancel below should arrive before
        // the reading is done.
        for (int i = 0; i < 60; ++i)
            page << QStringLiteral("Line %1 of a long page that takes a while to read").arg(i);
        TesseractRecognizer recognizer([] { return QStringList{QStringLiteral("eng")}; },
                                       languagePackFolder());
        QFuture<RecognizedText> future = recognizer.recognize(screenText(page));
        future.cancel();
        // cancel() only asks for the end; the state is checked once the future has really
        // finished.
        future.waitForFinished();
        QVERIFY(future.isCanceled());
        QCOMPARE(future.resultCount(), 0);
        // The same recognizer is used again, so neither the cancelled state nor text of the long
        // page may leak into the next result.
        QCOMPARE(waitFor(recognizer.recognize(screenText({QStringLiteral("Next")}))).text,
                 QStringLiteral("Next"));
    }
};

QTEST_MAIN(TestTextRecognizer)
#include "test_text_recognizer.moc"
