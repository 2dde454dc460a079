// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/Updater.h"
#include "installation/UpdaterWindows.h"
#include "platform/fake/FakeAppBundle.h"
#include "platform/fake/FakeClock.h"
#include "upload/UploadTestSupport.h"
#include "widgets/ToastCenter.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;
using Kind = UpdateCheckResult::Kind;

namespace {

// Runs an updater against a local TLS feed, with a fake clock and a fake program folder, and
// checks which notices come out. A typical test scripts a ScriptedResponder, passes its address to
// a Rig, then either asks with checkNow() or calls start() and moves the clock. The rig's recorder
// keeps scheduled reminders apart from answers to the user, so a test can also show that one of
// them stayed empty. The responder has to exist before the rig, because its address goes into the
// settings the updater is built with. The last tests use no network: they hand finished results to
// DesktopUpdateNotices and look at the dialog or toast.
class RecordingNotices final : public UpdateNotices {
public:
    void remind(const UpdateCheckResult& result) override { reminders.push_back(result); }
    void answer(const UpdateCheckResult& result) override { answers.push_back(result); }
    std::vector<UpdateCheckResult> reminders;
    std::vector<UpdateCheckResult> answers;
};

std::string feedJson(const char* version, const char* url = "https://tavik.example/download") {
    return std::string("{\"version\":\"") + version +
           "\",\"notes\":\"Sharper arrows.\",\"url\":\"" + url + "\"}";
}

// One updater as the program wires it, running copy 0.2.0, with its own
// settings file and a clock that moves only when told.
class Rig final {
public:
    Rig(const TestCertificate& certificate, const QString& feedUrl,
        QString folder = QStringLiteral("/home/user/Downloads/Tavik"),
        std::chrono::milliseconds timeout = 10s)
        : settings(m_dir.filePath(QStringLiteral("Tavik.conf")), QSettings::IniFormat),
          bundle(folder + QStringLiteral("/tavik-desktop"), QVersionNumber(0, 2, 0)) {
        // An empty address leaves the key out of the settings altogether, which is how
        // noFeedMeansNoChecks gets its updater without a feed.
        if (!feedUrl.isEmpty())
            settings.setValue(Updater::feedUrlKey, feedUrl);
        UpdaterOptions options;
        // The responder presents the test's own certificate, so it must be added to the roots.
        // Without it every check over TLS would end as failed, as untrustedCertificateFails shows.
        options.tls.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                                      QSslCertificate::fromPath(certificate.certFile()));
        options.timeout = timeout;
        makeUpdater(options);
    }

    // Also replaces the updater of a finished rig. The new one is built before the old one is
    // destroyed, and a spy set on the old one hears nothing from the new, so call this before any
    // check is started.
    void makeUpdater(UpdaterOptions options) {
        updater = std::make_unique<Updater>(network, settings, clock, bundle, notices, options);
    }

    // Runs what is due on the fake clock and waits for the check it starts.
    bool advanceAndWaitForCheck(std::chrono::milliseconds by) {
        // The spy must be in place before the clock moves, because the check may finish inside
        // advance(). wait() looks for a further signal, so it is entered only when none has come
        // yet. False means no check ended within 15 seconds of real time.
        QSignalSpy finished(updater.get(), &Updater::checkFinished);
        clock.advance(by);
        return !finished.isEmpty() || finished.wait(15000);
    }
    // Returns the newest recorded answer, or a default result if there is none. A missing answer
    // does not fail here, so the caller has to compare the kind.
    UpdateCheckResult checkNow() {
        QSignalSpy finished(updater.get(), &Updater::checkFinished);
        updater->checkNow();
        // An answer that needs no network can arrive before checkNow() returns; waiting then would
        // sit out the full 15 seconds for a second signal.
        if (finished.isEmpty())
            finished.wait(15000);
        return notices.answers.empty() ? UpdateCheckResult{} : notices.answers.back();
    }

private:
    // Must stay above settings: members are built in the order of declaration, and the settings
    // file's path comes from this folder. In reverse order, the settings are closed before the
    // folder is removed.
    QTemporaryDir m_dir;

public:
    QSettings settings;
    FakeClock clock;
    FakeAppBundle bundle;
    RecordingNotices notices;
    QNetworkAccessManager network;
    // Declared last so that it is destroyed first, while the network, settings, clock, bundle and
    // notices it was given still exist.
    std::unique_ptr<Updater> updater;
};

// Lets the system pick a free port, notes it and closes the server, so that a connection there is
// refused at once instead of timing out. The port must be read before close(), since a closed
// server reports 0.
QString refusedAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("https://127.0.0.1:%1/feed.json").arg(port);
}

} // namespace

class TestUpdater final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failure here makes Qt Test skip all the test functions, so none of them runs with an
    // unusable certificate.
    void initTestCase() { QVERIFY(m_certificate.isValid()); }

    // Each row is an HTTP status, a body and the kind of answer expected from a running copy at
    // 0.2.0.
    void userCheckAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::newRow("newer") << 200 << QByteArray::fromStdString(feedJson("0.3.0"))
                               << int(Kind::newer);
        // 0.2 and the running 0.2.0 differ only by a trailing zero, which does not make a version
        // newer or older.
        QTest::newRow("same") << 200 << QByteArray::fromStdString(feedJson("0.2"))
                              << int(Kind::upToDate);
        // The second part decides: 1 is below 2, so the 12 after it does not matter.
        QTest::newRow("older") << 200 << QByteArray::fromStdString(feedJson("0.1.12"))
                               << int(Kind::upToDate);
        // The object is cut off after its first member, so the version in it can be read by eye
        // but the text is not valid JSON.
        QTest::newRow("malformed")
            << 200 << QByteArray("{\"version\": \"0.3.0\",") << int(Kind::failed);
        QTest::newRow("download page not https")
            << 200 << QByteArray::fromStdString(feedJson("0.3.0", "http://tavik.example/dl"))
            << int(Kind::failed);
        QTest::newRow("not found") << 404 << QByteArray("{}") << int(Kind::failed);
        // Apart from its length this is a good feed offering 0.3.0 with an https address, so size
        // is the one reason left to refuse it. The notes alone are twice maxFeedBytes.
        QByteArray oversized =
            "{\"version\":\"0.3.0\",\"url\":\"https://tavik.example/\",\"notes\":\"";
        oversized += QByteArray(2 * maxFeedBytes, 'x') + "\"}";
        QTest::newRow("oversized") << 200 << oversized << int(Kind::failed);
    }
    void userCheckAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        ScriptedResponder responder(m_certificate);
        responder.script("/feed.json", {{status, body.toStdString()}});
        Rig rig(m_certificate, responder.baseUrl() + "/feed.json");

        const UpdateCheckResult answer = rig.checkNow();
        QCOMPARE(int(answer.kind), kind);
        QCOMPARE(answer.current, QVersionNumber(0, 2, 0));
        // A check the user asked for is reported through answer() alone, even when it finds a
        // newer version.
        QVERIFY(rig.notices.reminders.empty());
        // The release is optional and is looked into just for this kind; the other rows bring no
        // release to compare.
        if (answer.kind == Kind::newer) {
            QCOMPARE(answer.release->version, QVersionNumber(0, 3, 0));
            QCOMPARE(answer.release->url, QUrl("https://tavik.example/download"));
            QCOMPARE(answer.release->notes, QStringLiteral("Sharper arrows."));
        }
        if (answer.kind == Kind::failed)
            QVERIFY(!answer.detail.isEmpty());
        // Only a feed that was read counts as today's check.
        QCOMPARE(rig.settings.contains(Updater::lastCheckKey), answer.kind != Kind::failed);
    }

    void refusedConnectionFails() {
        Rig rig(m_certificate, refusedAddress());
        QCOMPARE(rig.checkNow().kind, Kind::failed);
    }

    // The feed is a good one at the right host and port, and just the scheme is changed. The check
    // must fail, and the responder must have seen no request for the feed.
    void feedAddressMustBeHttps() {
        ScriptedResponder responder(m_certificate);
        responder.script("/feed.json", {{200, feedJson("0.3.0")}});
        QString address = responder.baseUrl() + "/feed.json";
        address.replace(QStringLiteral("https:"), QStringLiteral("http:"));
        Rig rig(m_certificate, address);
        QCOMPARE(rig.checkNow().kind, Kind::failed);
        QVERIFY(responder.requests("/feed.json").empty());
    }

    void untrustedCertificateFails() {
        ScriptedResponder responder(m_certificate);
        responder.script("/feed.json", {{200, feedJson("0.3.0")}});
        Rig rig(m_certificate, responder.baseUrl() + "/feed.json");
        // Default options also drop the rig's 10 second timeout, not just the test certificate.
        rig.makeUpdater({}); // the system's roots only
        QCOMPARE(rig.checkNow().kind, Kind::failed);
    }

    void silentFeedTimesOut() {
        ScriptedResponder responder(m_certificate);
        responder.script("/feed.json", {{200, "", true}});
        // The folder is the default one, repeated to reach the last parameter. Half a second keeps
        // the timeout well inside the 15 seconds checkNow() waits, so the failure comes from the
        // updater.
        Rig rig(m_certificate, responder.baseUrl() + "/feed.json",
                QStringLiteral("/home/user/Downloads/Tavik"), 500ms);
        QCOMPARE(rig.checkNow().kind, Kind::failed);
    }

    void noFeedMeansNoChecks() {
        Rig rig(m_certificate, QString());
        rig.updater->start();
        // Three days would cover several daily checks, so a schedule that ignored the missing
        // address would have started one by now.
        rig.clock.advance(72h);
        QVERIFY(!rig.updater->isChecking());
        QCOMPARE(rig.checkNow().kind, Kind::noFeed);
    }

    void packagedCopyLeavesUpdatesToTheSystem() {
        ScriptedResponder responder(m_certificate);
        responder.script("/feed.json", {{200, feedJson("0.3.0")}});
        // The folder is what marks this copy as installed by a package. The feed offers a newer
        // version, yet neither the schedule nor the user's own check may request it.
        Rig rig(m_certificate, responder.baseUrl() + "/feed.json", QStringLiteral("/usr/bin"));
        rig.updater->start();
        rig.clock.advance(72h);
        QCOMPARE(rig.checkNow().kind, Kind::managedBySystem);
        QVERIFY(responder.requests("/feed.json").empty());
    }

    void scheduledCheckRemindsOnceADay() {
        ScriptedResponder responder(m_certificate);
        responder.script("/feed.json", {{200, feedJson("0.3.0")}});
        Rig rig(m_certificate, responder.baseUrl() + "/feed.json");

        rig.updater->start(); // never checked before: due now
        // Moving the clock by nothing still runs what is already due.
        QVERIFY(rig.advanceAndWaitForCheck(0ms));
        QCOMPARE(rig.notices.reminders.size(), size_t(1));
        QVERIFY(rig.notices.answers.empty());
        QCOMPARE(rig.notices.reminders[0].release->version, QVersionNumber(0, 3, 0));
        // The times can be compared exactly because the fake clock stands still while the real
        // network reply comes in.
        QCOMPARE(QDateTime::fromString(rig.settings.value(Updater::lastCheckKey).toString(),
                                       Qt::ISODateWithMs),
                 rig.clock.now());

        rig.clock.advance(23h);
        // Real time, not fake: it lets the event loop carry a request that was wrongly started to
        // the responder, where the count below would show it. 23 hours are too few; the one hour
        // added next makes 24 and brings the second check.
        QTest::qWait(50);
        QCOMPARE(responder.requests("/feed.json").size(), size_t(1));
        QVERIFY(rig.advanceAndWaitForCheck(1h));
        QCOMPARE(responder.requests("/feed.json").size(), size_t(2));
        QCOMPARE(rig.notices.reminders.size(), size_t(2));
    }

    void scheduledCheckIsQuietWhenNothingIsNew() {
        ScriptedResponder responder(m_certificate);
        // The first check reads the same version, the second gets a server error. Neither may
        // disturb a user who did not ask.
        responder.script("/feed.json", {{200, feedJson("0.2.0")}, {500, "oops"}});
        Rig rig(m_certificate, responder.baseUrl() + "/feed.json");
        rig.updater->start();
        QVERIFY(rig.advanceAndWaitForCheck(0ms));
        QVERIFY(rig.advanceAndWaitForCheck(24h)); // the failing one
        QVERIFY(rig.notices.reminders.empty());
        QVERIFY(rig.notices.answers.empty());
    }

    // A check that failed leaves no time behind, so the updater cannot count 24 hours from it. The
    // second attempt has to come within one hour of fake time.
    void unreachableFeedIsTriedAgainWithinTheHour() {
        Rig rig(m_certificate, refusedAddress());
        rig.updater->start();
        QVERIFY(rig.advanceAndWaitForCheck(0ms));
        QVERIFY(!rig.settings.contains(Updater::lastCheckKey));
        QVERIFY(rig.advanceAndWaitForCheck(1h));
    }

    void lastCheckSurvivesARestart() {
        ScriptedResponder responder(m_certificate);
        responder.script("/feed.json", {{200, feedJson("0.3.0")}});
        Rig rig(m_certificate, responder.baseUrl() + "/feed.json");
        // Stands for a check made two hours ago by an earlier run, written before start() so that
        // the schedule takes it into account. Of 24 hours 22 remain: nothing may happen after 21,
        // and the check comes with the next one.
        rig.settings.setValue(
            Updater::lastCheckKey,
            rig.clock.now().addSecs(-2 * 3600).toUTC().toString(Qt::ISODateWithMs));
        rig.updater->start();
        rig.clock.advance(21h);
        QTest::qWait(50);
        QVERIFY(responder.requests("/feed.json").empty());
        QVERIFY(rig.advanceAndWaitForCheck(1h));
        QCOMPARE(responder.requests("/feed.json").size(), size_t(1));
    }

    void userCheckPostponesTheScheduledOne() {
        ScriptedResponder responder(m_certificate);
        responder.script("/feed.json", {{200, feedJson("0.2.0")}});
        Rig rig(m_certificate, responder.baseUrl() + "/feed.json");
        // The stored check is 23 hours old, so the scheduled one is due in an hour. The user's
        // check sets the time anew, and two hours later the responder must still have seen one
        // request, the user's own.
        rig.settings.setValue(
            Updater::lastCheckKey,
            rig.clock.now().addSecs(-23 * 3600).toUTC().toString(Qt::ISODateWithMs));
        rig.updater->start();
        QCOMPARE(rig.checkNow().kind, Kind::upToDate);
        rig.clock.advance(2h); // the old schedule's time has passed
        QTest::qWait(50);
        QCOMPARE(responder.requests("/feed.json").size(), size_t(1));
    }

    // What the user sees.

    void newerVersionDialog() {
        UpdateCheckResult result;
        result.kind = Kind::newer;
        result.current = QVersionNumber(0, 2, 0);
        result.release = Release{QVersionNumber(0, 3, 0), QStringLiteral("<b>Bold</b> claims"),
                                 QUrl("https://tavik.example/download")};
        QList<QUrl> opened;
        // The function given here takes the place of opening a browser and records the address
        // instead.
        DesktopUpdateNotices notices([&opened](const QUrl& url) { opened << url; });
        notices.answer(result);
        UpdateDialog* dialog = notices.dialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->heading()->text(), QStringLiteral("Tavik 0.3.0 is available"));
        QVERIFY(dialog->detail()->text().contains(QStringLiteral("0.2.0")));
        // This shows the notes are not read as HTML: if they were, the tags would be gone and the
        // text would be "Bold claims".
        QCOMPARE(dialog->notes()->toPlainText(), QStringLiteral("<b>Bold</b> claims"));
        QCOMPARE(dialog->downloadButton()->text(), QStringLiteral("Open Download Page"));
        expectAccessibleNames(dialog);

        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl("https://tavik.example/download")});
        // The dialog may go away in a later turn of the event loop, so this polls instead of
        // looking once.
        QTRY_VERIFY(!notices.dialog());
    }

    void otherAnswers_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("heading");
        QTest::newRow("up to date") << int(Kind::upToDate) << "Tavik is up to date";
        QTest::newRow("failed") << int(Kind::failed) << "Couldn't check for updates";
        QTest::newRow("no feed") << int(Kind::noFeed) << "Update checks are off";
        QTest::newRow("package") << int(Kind::managedBySystem)
                                 << "Tavik is updated with your system";
    }
    void otherAnswers() {
        QFETCH(int, kind);
        QFETCH(QString, heading);
        UpdateCheckResult result;
        result.kind = Kind(kind);
        result.current = QVersionNumber(0, 2, 0);
        // None of these kinds has a page to open, so a call to this function is itself a failure.
        DesktopUpdateNotices notices([](const QUrl&) { QFAIL("nothing to open"); });
        notices.answer(result);
        UpdateDialog* dialog = notices.dialog();
        QCOMPARE(dialog->heading()->text(), heading);
        // Callers must expect null here: without a newer release the dialog has neither a download
        // button nor notes.
        QVERIFY(!dialog->downloadButton());
        QVERIFY(!dialog->notes());
        expectAccessibleNames(dialog);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!notices.dialog());
    }

    void reminderIsAToast() {
        UpdateCheckResult result;
        result.kind = Kind::newer;
        result.release = Release{QVersionNumber(0, 3, 0), {}, QUrl("https://tavik.example/")};
        DesktopUpdateNotices notices;
        notices.remind(result);
        QVERIFY(!notices.dialog());
        const QList<QWidget*> toasts = ToastCenter::shared().toasts();
        // The toast centre is shared by the whole process, so this also relies on no earlier test
        // leaving a toast behind.
        QCOMPARE(toasts.size(), 1);
        QStringList texts;
        for (const QLabel* label : toasts[0]->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral(
                     "Tavik 0.3.0 is available: Check for Updates… in the tray menu")),
                 qPrintable(texts.join('|')));
    }

private:
    // A failed check in here ends this helper but not its caller. The failure is still recorded
    // and the test counts as failed.
    static void expectAccessibleNames(QWidget* dialog) {
        QVERIFY(!dialog->accessibleName().isEmpty());
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            // Other widgets, such as plain containers, are let through without a name.
            if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                qobject_cast<QPlainTextEdit*>(widget))
                QVERIFY2(!widget->accessibleName().isEmpty(), widget->metaObject()->className());
        }
    }

    // Shared by all tests, since the responder presents it and the rig has to trust the same one.
    TestCertificate m_certificate;
};

// Dialogs and toasts need a full QApplication, so the variants for core or GUI-less programs would
// not do here.
QTEST_MAIN(TestUpdater)
#include "test_updater.moc"
