// SPDX-License-Identifier: GPL-3.0-or-later
// The pipeline on screens rendered by bench/text_recognition_figures (kept in
// fixtures/ with the text each shows): a fault in preparing the picture
// (a missed inversion, a wrong scale, a lost line) costs far more than the
// loose bound here, while the engine's own slips stay well inside it.
#include "recognition/LanguagePacks.h"
#include "recognition/ScreenTextImage.h"
#include "recognition/TesseractEngine.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <vector>

namespace {

QString comparable(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    }
    return lines.join(QLatin1Char('\n'));
}

int editDistance(const QString& a, const QString& b) {
    std::vector<int> previous(b.size() + 1), current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace

class TestRecognitionFixtures final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheRenderedScreens_data() {
        QTest::addColumn<QString>("picture");
        const QString folder = QFINDTESTDATA("fixtures");
        QVERIFY(!folder.isEmpty());
        const QStringList pictures =
            QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        QVERIFY(pictures.size() >= 5);
        for (const QString& name : pictures)
            QTest::newRow(qPrintable(name)) << QDir(folder).filePath(name);
    }
    void readsTheRenderedScreens() {
        QFETCH(QString, picture);
        QFile reference(picture.chopped(4) + QStringLiteral(".txt"));
        QVERIFY(reference.open(QIODevice::ReadOnly));
        const QString truth = comparable(QString::fromUtf8(reference.readAll()));
        TesseractEngine engine({QStringLiteral("eng")}, languagePackFolder());
        QCOMPARE(engine.failure(), QString());
        const RecognizedText read = engine.read(prepareScreenText(QImage(picture)), {});
        // The engine drops a line holding one small glyph (the "}" closing
        // the code block); the error bound below counts it as one character.
        const int lines = int(truth.count(QLatin1Char('\n')) + 1);
        QVERIFY2(read.lineCount >= lines - 1 && read.lineCount <= lines,
                 qPrintable(QString::number(read.lineCount)));
        const int errors = editDistance(comparable(read.text), truth);
        // 3 in 100 characters: the engine's own slips on these stay under 1.
        QVERIFY2(errors * 100 <= 3 * truth.size(),
                 qPrintable(QStringLiteral("%1 errors in %2 characters:\n%3")
                                .arg(errors)
                                .arg(truth.size())
                                .arg(read.text)));
    }
};

QTEST_GUILESS_MAIN(TestRecognitionFixtures)
#include "test_recognition_fixtures.moc"
