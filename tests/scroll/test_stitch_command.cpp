// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyntheticPage.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Draws synthetic page frames at known scroll positions, saves them as PNG files in one temporary
// directory and runs the stitch command on them as a child process. Each test builds its
// arguments, passes them to run() and judges the exit code and the printed lines. The stitching
// tests with a known truth also compare the written image with what the page itself says it should
// be. The directory is shared by all tests, so output names must stay distinct where a test relies
// on a file being absent.
Q_DECLARE_METATYPE(SyntheticPage::Options)

// Runs the real tavik-stitch command on frames saved as PNG files.
class TestStitchCommand final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stitchesSavedFramesAndReportsEach();
    void tellsATolerantMatch();
    void stitchesPagesToTheirTruth_data();
    void stitchesPagesToTheirTruth();
    void refusesBadInput_data();
    void refusesBadInput();

private:
    struct Run {
        // Stays -1 when the process did not finish, which matches none of the exit codes the tests
        // expect.
        int exitCode = -1;
        QStringList lines;
        QString errors;
    };
    Run run(const QStringList& arguments) const;
    // Also the child's working directory, so relative names such as missing.png resolve here. It
    // is removed together with the test object.
    QTemporaryDir m_dir;
};

TestStitchCommand::Run TestStitchCommand::run(const QStringList& arguments) const {
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(TAVIK_STITCH_COMMAND), arguments);
    // False on a failed start as well as after 60 seconds; the default Run then fails the caller's
    // exit code check.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            QString::fromUtf8(process.readAllStandardError())};
}

void TestStitchCommand::stitchesSavedFramesAndReportsEach() {
    QVERIFY(m_dir.isValid());
    const SyntheticPage page({.width = 320, .contentHeight = 1400, .headerHeight = 40, .seed = 21});
    // Covers a repeat and a one-row move. Frame 5 must report 250 (500 - 250), not 249, because
    // shifts count from the last kept frame and the one at 251 was dropped.
    const QList<int> positions{0, 250, 250, 251, 500, 760};
    QStringList files;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QString file = m_dir.filePath(QStringLiteral("frame%1.png").arg(i + 1));
        QVERIFY(page.frame(440, positions[i]).save(file));
        files.append(file);
    }
    const QString target = m_dir.filePath(QStringLiteral("tall.png"));

    const Run result = run(QStringList{QStringLiteral("--out"), target} + files);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(
        result.lines.mid(0, 6),
        (QStringList{"1 frame1.png: kept, shift 440 (first frame), page 0",
                     "2 frame2.png: kept, shift 250, page 250, header 40 rows, bottom band 0 rows, "
                     "exact",
                     "3 frame3.png: dropped, shift 0", "4 frame4.png: dropped, shift 1",
                     "5 frame5.png: kept, shift 250, page 500, header 40 rows, bottom band 0 rows, "
                     "exact",
                     "6 frame6.png: kept, shift 260, page 760, header 40 rows, bottom band 0 rows, "
                     "exact"}));
    // The first frame's 440 rows plus shifts of 250, 250 and 260 make 1200. value() gives an empty
    // string for a missing line, so short output fails the comparison instead of asserting.
    QCOMPARE(result.lines.value(6), "height 1200 rows from 4 of 6 frames");
    QCOMPARE(result.lines.value(7), "wrote " + target);
    QCOMPARE(pixelDifference(QImage(target), page.truth(440, {0, 250, 500, 760})), QString());
}

// A frame whose overlap differs somewhere (an animation, a caret) is matched
// tolerantly, and says how far off the overlap was.
void TestStitchCommand::tellsATolerantMatch() {
    QVERIFY(m_dir.isValid());
    const SyntheticPage page({.width = 320, .contentHeight = 1000, .seed = 4});
    QImage second = page.frame(440, 250);
    // The patch must lie in the overlap to disturb the match: rows 40 to 59 here are page rows 290
    // to 309, which the first frame shows too.
    for (int y = 40; y < 60; ++y)
        for (int x = 20; x < 120; ++x)
            second.setPixel(x, y, qRgb(200, 40, 40));
    const QString first = m_dir.filePath(QStringLiteral("a.png"));
    const QString changed = m_dir.filePath(QStringLiteral("b.png"));
    QVERIFY(page.frame(440, 0).save(first));
    QVERIFY(second.save(changed));
    const Run result =
        run({QStringLiteral("--out"), m_dir.filePath(QStringLiteral("t.png")), first, changed});
    QCOMPARE(result.exitCode, 0);
    const QString line = result.lines.value(1);
    QVERIFY2(line.startsWith(QStringLiteral("2 b.png: kept, shift 250, page 250")),
             qPrintable(line));
    // Only the form of the error is fixed, two decimals at the line's end, not its size.
    static const QRegularExpression error(QStringLiteral(", tolerant, error [0-9]+\\.[0-9]{2}$"));
    QVERIFY2(error.match(line).hasMatch(), qPrintable(line));
}

void TestStitchCommand::stitchesPagesToTheirTruth_data() {
    QTest::addColumn<SyntheticPage::Options>("options");
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<QList<int>>("steps");
    using Options = SyntheticPage::Options;
    const QColor dark(28, 32, 44);
    // Parentheses make 14 steps of 480; braces would make two steps, 14 and 480.
    QTest::newRow("browser, cards under a sticky header")
        << Options{.width = 420, .headerHeight = 61, .sectionHeight = 212} << 817
        << QList<int>(14, 480);
    // Cards repeat every 340 rows, so after a step of 288 the next equal fit would be at 628,
    // beyond the 480-row frame.
    QTest::newRow("equal cards") << Options{.headerHeight = 44,
                                            .sectionHeight = 340,
                                            .titlesDiffer = false}
                                 << 480 << QList<int>{288, 288, 250, 288};
    // The bands leave 180 rows for the page, so the largest step, 143, still overlaps by 37.
    QTest::newRow("300 rows, bands of 40 %")
        << Options{.headerHeight = 70, .footerHeight = 50} << 300 << QList<int>{100, 120, 143, 90};
    QTest::newRow("slow scrolling under a header taller than a step")
        << Options{.headerHeight = 90, .footerHeight = 30} << 480
        << QList<int>{40, 55, 60, 45, 50, 41, 58, 60};
    QTest::newRow("scroll bar") << Options{.headerHeight = 44,
                                           .footerHeight = 36,
                                           .scrollBar = true}
                                << 480 << QList<int>{288, 120, 60, 288};
    // Of 200 rows the header takes 50, and a step of 120 leaves 30 rows of overlap.
    QTest::newRow("dark header, small area")
        << Options{.width = 240, .headerHeight = 50, .headerColor = dark} << 200
        << QList<int>(6, 120);
}

void TestStitchCommand::stitchesPagesToTheirTruth() {
    QFETCH(SyntheticPage::Options, options);
    QFETCH(int, frameHeight);
    QFETCH(QList<int>, steps);
    QVERIFY(m_dir.isValid());
    const QList<int> positions = scrollPositions(steps);
    // The last frame ends exactly at the page's end. Both this and the seed follow from the data
    // row, so a failing row draws the same page again.
    options.contentHeight = positions.last() + frameHeight;
    options.seed = quint32(frameHeight + steps.size());
    const SyntheticPage page(options);
    QStringList files;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QString file = m_dir.filePath(QStringLiteral("page%1.png").arg(i + 1));
        QVERIFY(page.frame(frameHeight, positions[i]).save(file));
        files.append(file);
    }
    const QString target = m_dir.filePath(QStringLiteral("page.png"));
    const Run result = run(QStringList{QStringLiteral("--out"), target} + files);
    QCOMPARE(result.exitCode, 0);
    // Starts at 1 because the first frame has no step before it: line i reports frame i + 1,
    // reached by steps[i - 1].
    for (qsizetype i = 1; i < positions.size(); ++i)
        QVERIFY2(
            result.lines.value(i).contains(
                QStringLiteral(": kept, shift %1, page %2").arg(steps[i - 1]).arg(positions[i])),
            qPrintable(result.lines.value(i)));
    QCOMPARE(pixelDifference(QImage(target), page.truth(frameHeight, positions)), QString());
}

void TestStitchCommand::refusesBadInput_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Exit code 2 stands for wrong usage, 1 for a frame that cannot be read.
    QTest::newRow("no frames") << QStringList{} << 2 << "Usage:";
    QTest::newRow("unknown option") << QStringList{"--frobnicate", "a.png"} << 2 << "frobnicate";
    QTest::newRow("missing frame") << QStringList{"missing.png"} << 1 << "cannot read missing.png";
}

void TestStitchCommand::refusesBadInput() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.errors.contains(message), qPrintable(result.errors));
    // No row passes --out, and the other tests write under other names, so this file could only
    // come from a refused run.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("stitched.png"))));
}

QTEST_GUILESS_MAIN(TestStitchCommand)
#include "test_stitch_command.moc"
