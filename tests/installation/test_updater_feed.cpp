// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/UpdaterFeed.h"

#include <QTest>

using namespace std::chrono_literals;

// Checks the updater's plain functions, with no network, settings or running clock: comparing
// versions, reading version text, parsing a release feed and working out when the next check is
// due. Each area is a table of rows fed to one short test, apart from the cut of long notes, which
// stands alone. The functions do not depend on each other's results here, except that comparisons
// take versions read by parseVersion.
class TestUpdaterFeed final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versions_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch") << "0.2.1"
                               << "0.2.0" << true;
        QTest::newRow("same") << "0.2.0"
                              << "0.2.0" << false;
        QTest::newRow("older") << "0.1.9"
                               << "0.2.0" << false;
        // Compared as numbers, 10 is above 9. Compared as text, "0.10.0" would sort before "0.9.0"
        // and the update would be missed.
        QTest::newRow("numeric, not text") << "0.10.0"
                                           << "0.9.0" << true;
        // Missing parts count as zero, so 0.2 and 0.2.0 are equal whichever side is the longer
        // one. The next rows try the other order and a fourth part that is not zero, where 1 beats
        // the missing 0.
        QTest::newRow("trailing zero is the same") << "0.2"
                                                   << "0.2.0" << false;
        QTest::newRow("trailing zero, other way") << "0.2.0"
                                                  << "0.2" << false;
        QTest::newRow("longer and newer") << "0.2.0.1"
                                          << "0.2" << true;
        QTest::newRow("major") << "1"
                               << "0.99.99" << true;
    }
    void versions() {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(parseVersion(candidate), parseVersion(current)), newer);
    }

    // Refused text gives a null version. QVersionNumber::fromString alone would not do: it reads
    // the leading numbers of "1.2.3-beta" and ignores the rest.
    void versionText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("three parts") << "1.2.3" << true;
        QTest::newRow("one part") << "7" << true;
        QTest::newRow("suffix") << "1.2.3-beta" << false;
        QTest::newRow("leading v") << "v1.2" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space") << " 1.2" << false;
        QTest::newRow("empty part") << "1..2" << false;
        QTest::newRow("sign") << "-1.2" << false;
    }
    void versionText() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(!parseVersion(text).isNull(), valid);
    }

    void feed_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("version"); // empty: refused
        QTest::newRow("full") << QByteArray("{\"version\":\"0.3.0\",\"notes\":\"Faster.\",\"url\":"
                                            "\"https://tavik.example/dl\"}")
                              << "0.3.0";
        // Notes are optional and members the parser does not know are passed over, so a feed can
        // gain fields without breaking older copies.
        QTest::newRow("no notes, unknown member")
            << QByteArray("{\"version\":\"1.0\",\"url\":\"https://tavik.example/\",\"build\":12}")
            << "1.0";
        QTest::newRow("not json") << QByteArray("<html>") << "";
        QTest::newRow("array") << QByteArray("[{\"version\":\"1.0\"}]") << "";
        // The version must be a JSON string. As a number, 1.0 could not be told from 1.
        QTest::newRow("version a number")
            << QByteArray("{\"version\":1.0,\"url\":\"https://a.example/\"}") << "";
        QTest::newRow("bad version")
            << QByteArray("{\"version\":\"1.0-rc1\",\"url\":\"https://a.example/\"}") << "";
        QTest::newRow("no url") << QByteArray("{\"version\":\"1.0\"}") << "";
        // The address ends up being opened for the user, so https is the one scheme accepted; this
        // row and the next two try others.
        QTest::newRow("http url") << QByteArray(
                                         "{\"version\":\"1.0\",\"url\":\"http://a.example/\"}")
                                  << "";
        QTest::newRow("file url") << QByteArray(
                                         "{\"version\":\"1.0\",\"url\":\"file:///etc/passwd\"}")
                                  << "";
        QTest::newRow("javascript url")
            << QByteArray("{\"version\":\"1.0\",\"url\":\"javascript:alert(1)\"}") << "";
        QTest::newRow("notes not text")
            << QByteArray("{\"version\":\"1.0\",\"url\":\"https://a.example/\",\"notes\":[1]}")
            << "";
        // The notes alone fill maxFeedBytes, so the members around them push the body just over
        // the limit. The rest would be accepted.
        QByteArray large = "{\"version\":\"1.0\",\"url\":\"https://a.example/\",\"notes\":\"";
        large += QByteArray(maxFeedBytes, 'x') + "\"}";
        QTest::newRow("oversized") << large << "";
    }
    void feed() {
        QFETCH(QByteArray, json);
        QFETCH(QString, version);
        const FeedParse parsed = parseReleaseFeed(json);
        // A feed gives either a release or an error text, and an empty version in the row stands
        // for the second.
        QCOMPARE(parsed.release.has_value(), !version.isEmpty());
        if (parsed.release)
            QCOMPARE(parsed.release->version, QVersionNumber::fromString(version));
        else
            QVERIFY(!parsed.error.isEmpty());
    }

    void longNotesAreCut() {
        QByteArray json = "{\"version\":\"1.0\",\"url\":\"https://a.example/\",\"notes\":\"";
        // Too long for the notes but meant to stay below maxFeedBytes, since a larger body would
        // be refused whole instead of having its notes cut.
        json += QByteArray(maxNotesChars + 500, 'n') + "\"}";
        const FeedParse parsed = parseReleaseFeed(json);
        QVERIFY(parsed.release);
        QCOMPARE(parsed.release->notes.size(), maxNotesChars);
    }

    // The wait is 24 hours less the age of the last check, and zero once that is used up: 1 hour
    // ago leaves 23, a week ago leaves none.
    void nextCheck_data() {
        QTest::addColumn<qint64>("hoursAgo"); // -1: never checked
        QTest::addColumn<qint64>("dueInHours");
        QTest::newRow("never") << qint64(-1) << qint64(0);
        QTest::newRow("just now") << qint64(0) << qint64(24);
        QTest::newRow("an hour ago") << qint64(1) << qint64(23);
        QTest::newRow("a day ago") << qint64(24) << qint64(0);
        QTest::newRow("a week ago") << qint64(24 * 7) << qint64(0);
        // The last check lies 30 hours in the future. Plain subtraction would give a wait of 54
        // hours, so such a time counts as due now.
        QTest::newRow("clock set back") << qint64(-30) << qint64(0);
    }
    void nextCheck() {
        QFETCH(qint64, hoursAgo);
        QFETCH(qint64, dueInHours);
        // A fixed moment, so the results do not depend on the machine's clock.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        std::optional<QDateTime> last;
        // Without a value, last stays empty, which is what an updater that has never checked
        // passes in.
        if (hoursAgo != -1)
            last = now.addSecs(-hoursAgo * 3600);
        QCOMPARE(timeUntilNextCheck(last, now),
                 std::chrono::milliseconds(std::chrono::hours(dueInHours)));
    }
};

QTEST_GUILESS_MAIN(TestUpdaterFeed)
#include "test_updater_feed.moc"
