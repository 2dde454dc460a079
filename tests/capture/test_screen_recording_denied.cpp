// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/Relaunch.h"
#include "capture/ScreenRecordingDenied.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeScreenCapture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The settings URL a test hands in: the X11 build has none of its own.
const QUrl permissionPage(QStringLiteral("test-settings:screen-recording"));

// One toast as the flow asked for it. The screen is only pointed to, not owned, and stays null
// where a test records just the message.
struct Shown {
    QString message;
    QScreen* screen = nullptr;
    double seconds = 0;
};

// One flow over fakes, recording everything it does to the world outside.
struct Flow {
    // The lambdas below capture `this`, so a Flow has to stay where it was built.
    explicit Flow(QString programPath = QStringLiteral("/opt/Tavik/tavik-desktop"))
        : path(std::move(programPath)) {}

    void handle() { denied.handle(); }
    // A key that was never stored reads as 0.0, the same value the tests use for "never
    // restarted".
    double storedRelaunch() const { return settings.value(lastRelaunchKey, 0.0).toDouble(); }
    // Seconds since the epoch as a double, keeping the milliseconds: 1500 ms becomes 1.5.
    static double seconds(const QDateTime& time) { return time.toMSecsSinceEpoch() / 1000.0; }

    // Members are initialized in the order they are declared, and later ones use earlier ones:
    // `settings` needs `dir`, `relauncher` needs `clock`, and `denied` needs nearly all of them,
    // `path` included. Reordering them would hand out objects that do not exist yet.
    QString path;
    QTemporaryDir dir;
    // An INI file in a temporary directory keeps the tests away from the user's real settings and
    // starts each Flow with nothing stored.
    QSettings settings{dir.filePath(QStringLiteral("Tavik.conf")), QSettings::IniFormat};
    FakeClock clock;
    FakeScreenCapture capture;
    QList<QStringList> started; // program, then its arguments
    int quits = 0;
    QList<Shown> toasts;
    QList<QUrl> opened;
    Relauncher relauncher{clock,
                          [this](const QString& program, const QStringList& arguments) {
                              // Program and arguments are joined into one list and added as one
                              // entry, so `started.size()` counts starts, not words.
                              started << (QStringList{program} + arguments);
                              return true;
                          },
                          [this] { ++quits; }};
    ScreenRecordingDenied denied{
        capture, settings, clock, relauncher,
        ScreenRecordingDeniedServices{
            [] { return QGuiApplication::screens().last(); },
            [this](const QString& message, QScreen* screen, double seconds) {
                toasts << Shown{message, screen, seconds};
            },
            [this](const QUrl& url) { opened << url; }, permissionPage, path}};
};

const QString switchOnText = QStringLiteral("Switch Tavik on in Screen Recording, then try again");
const QString restartingText = QStringLiteral("Restarting Tavik to finish setup…");
const QString removeInstruction =
    QStringLiteral("Remove Tavik from the list with “−”, then take a screenshot again");

} // namespace

// Each test sets what the system allows and what is stored, calls `handle` and then reads the
// effects from the Flow. There are three visible reactions: open the settings page with a toast,
// restart with a toast, or, on the first refusal without access, only remember that the user was
// asked.
class TestScreenRecordingDenied final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachSituationHasItsReaction_data() {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QVariant>("asked");       // invalid: never stored
        QTest::addColumn<qint64>("sinceRelaunch"); // seconds; < 0: never restarted
        QTest::addColumn<QString>("toast");
        QTest::addColumn<double>("toastSeconds");
        QTest::addColumn<bool>("opensSettings");
        QTest::addColumn<bool>("relaunches");
        QTest::addColumn<bool>("askedAfter");

        QTest::newRow("no access, fresh install")
            << false << QVariant() << qint64(-1) << "" << 0.0 << false << false << true;
        // A stored false counts as never asked. The restart 10 s ago makes no difference, because
        // without access the restart time is not what decides.
        QTest::newRow("no access, asked stored false")
            << false << QVariant(false) << qint64(10) << "" << 0.0 << false << false << true;
        QTest::newRow("no access, asked before") << false << QVariant(true) << qint64(-1)
                                                 << switchOnText << 4.0 << true << false << true;
        QTest::newRow("no access, asked, just restarted")
            << false << QVariant(true) << qint64(5) << switchOnText << 4.0 << true << false << true;
        // Access is granted and the capture still failed, so a restart is tried. The asked flag is
        // left alone on this path and stays false.
        QTest::newRow("granted, never restarted")
            << true << QVariant() << qint64(-1) << restartingText << 1.5 << false << true << false;
        // One second past the limit of 120, so a restart is allowed again.
        QTest::newRow("granted, asked, restarted 121 s ago")
            << true << QVariant(true) << qint64(121) << restartingText << 1.5 << false << true
            << true;
        QTest::newRow("granted, restarted 30 s ago")
            << true << QVariant() << qint64(30) << removeInstruction << 5.0 << true << false
            << false;
        // The limit itself still counts as recent: exactly 120 s gives the instruction, and only a
        // longer gap gives a restart.
        QTest::newRow("granted, restarted exactly 120 s ago")
            << true << QVariant() << qint64(120) << removeInstruction << 5.0 << true << false
            << false;
    }

    void eachSituationHasItsReaction() {
        QFETCH(bool, granted);
        QFETCH(QVariant, asked);
        QFETCH(qint64, sinceRelaunch);
        QFETCH(QString, toast);
        QFETCH(double, toastSeconds);
        QFETCH(bool, opensSettings);
        QFETCH(bool, relaunches);
        QFETCH(bool, askedAfter);

        Flow flow;
        flow.capture.allowed = granted;
        // An invalid QVariant leaves the key out of the file altogether, which is a different case
        // from a stored false.
        if (asked.isValid())
            flow.settings.setValue(screenRecordingAskedKey, asked);
        const double now = Flow::seconds(flow.clock.now());
        // 0.0 for "never" matches what `storedRelaunch` returns for a missing key, so the check
        // that nothing was stored works for both kinds of row.
        const double before = sinceRelaunch < 0 ? 0.0 : now - double(sinceRelaunch);
        if (sinceRelaunch >= 0)
            flow.settings.setValue(lastRelaunchKey, before);

        flow.handle();

        if (toast.isEmpty()) {
            QVERIFY(flow.toasts.isEmpty());
        } else {
            QCOMPARE(flow.toasts.size(), 1);
            QCOMPARE(flow.toasts[0].message, toast);
            QCOMPARE(flow.toasts[0].seconds, toastSeconds);
            QCOMPARE(flow.toasts[0].screen, QGuiApplication::screens().last());
        }
        QCOMPARE(flow.opened, opensSettings ? QList<QUrl>{permissionPage} : QList<QUrl>{});
        QCOMPARE(flow.settings.value(screenRecordingAskedKey, false).toBool(), askedAfter);
        if (relaunches) {
            QCOMPARE(flow.started.size(), 1);
            QCOMPARE(flow.storedRelaunch(), now);
        } else {
            QVERIFY(flow.started.isEmpty());
            QCOMPARE(flow.storedRelaunch(), before);
        }
        // Quitting waits on the fake clock, so nothing happens until the clock is moved. One
        // second is well past the delay of 300 ms, and in the other rows it shows that no quit is
        // pending.
        flow.clock.advance(1s);
        QCOMPARE(flow.quits, relaunches ? 1 : 0);
    }

    void aRestartStartsADetachedShellAndQuitsLater() {
        Flow flow;
        flow.handle();
        // The shell's sleep of one second is longer than the 300 ms until the old copy quits, so
        // the two copies do not overlap. `exec` then replaces the shell with the program.
        QCOMPARE(flow.started, (QList<QStringList>{
                                   {"/bin/sh", "-c", "sleep 1; exec '/opt/Tavik/tavik-desktop'"}}));
        // 299 ms and then 1 ms pin the delay to exactly 300 ms.
        flow.clock.advance(299ms);
        QCOMPARE(flow.quits, 0);
        flow.clock.advance(1ms);
        QCOMPARE(flow.quits, 1);
    }

    void aRefusalSoonAfterARestartDoesNotRestartAgain() {
        Flow flow;
        flow.handle();
        QCOMPARE(flow.started.size(), 1);
        // The new copy reads what the old one stored.
        flow.clock.advance(30s);
        flow.handle();
        QCOMPARE(flow.started.size(), 1);
        QCOMPARE(flow.toasts.last().message, removeInstruction);
        // 30 + 91 = 121, counted from the first restart. The refusal at 30 s must not store a new
        // time: counted from there only 91 s would have passed, and no restart would follow.
        flow.clock.advance(91s); // 121 s after the restart
        flow.handle();
        QCOMPARE(flow.started.size(), 2);
        QCOMPARE(flow.toasts.last().message, restartingText);
    }

    void aClockThatWentBackDoesNotRestart() {
        Flow flow;
        // The stored time is an hour ahead, so the time since the restart comes out as -3600 s.
        // That has to count as recent; otherwise a wrong clock could cause one restart after
        // another.
        flow.settings.setValue(lastRelaunchKey, Flow::seconds(flow.clock.now()) + 3600);
        flow.handle();
        QVERIFY(flow.started.isEmpty());
        QCOMPARE(flow.toasts.last().message, removeInstruction);
        QCOMPARE(flow.opened, QList<QUrl>{permissionPage});
    }

    void withoutASettingsPageOnlyTheToastShows() {
        // The X11 build: no permission page exists.
        QVERIFY(!screenRecordingSettingsURL());
        Flow flow;
        // A second object over the same fakes, this time with the service that picks a screen left
        // empty and no page to open. Its toasts and opened pages still land in `flow`.
        ScreenRecordingDenied denied(
            flow.capture, flow.settings, flow.clock, flow.relauncher,
            {{},
             [&](const QString& message, QScreen*, double) { flow.toasts << Shown{message}; },
             [&](const QUrl& url) { flow.opened << url; },
             screenRecordingSettingsURL(),
             flow.path});
        flow.capture.allowed = false;
        // No access and asked before is the case that opens the page in the table above, so here
        // only the missing page can keep `opened` empty.
        flow.settings.setValue(screenRecordingAskedKey, true);
        denied.handle();
        QCOMPARE(flow.toasts.size(), 1);
        QVERIFY(flow.opened.isEmpty());
    }

    // The start callback returns false, and the quit still comes after the same 300 ms.
    void aShellThatCannotStartStillQuits() {
        FakeClock clock;
        int quits = 0;
        Relauncher relauncher(
            clock, [](const QString&, const QStringList&) { return false; }, [&] { ++quits; });
        relauncher.relaunch(QStringLiteral("/nowhere"));
        clock.advance(300ms);
        QCOMPARE(quits, 1);
    }

    void quotesThePathForTheShell_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/opt/Tavik/tavik-desktop"
                               << "'/opt/Tavik/tavik-desktop'";
        // Nothing can be escaped inside single quotes in a shell. So each quote in the path closes
        // the string, adds an escaped quote and opens the string again: It's becomes 'It'\''s'.
        QTest::newRow("single quote") << "/home/a/It's/tavik"
                                      << "'/home/a/It'\\''s/tavik'";
        // Inside single quotes the shell leaves the dollar sign and the space as they are, so
        // $HOME is not expanded.
        QTest::newRow("spaces and dollar") << "/home/a/My $HOME/t"
                                           << "'/home/a/My $HOME/t'";
        // Each of the two quotes becomes the four characters '\'' and one quote goes around the
        // whole at each end, ten characters in all.
        QTest::newRow("two quotes") << "''"
                                    << "''\\'''\\'''";
    }

    void quotesThePathForTheShell() {
        QFETCH(QString, path);
        QFETCH(QString, quoted);
        QCOMPARE(Relauncher::quoted(path), quoted);
        QCOMPARE(Relauncher::command(path), "sleep 1; exec " + quoted);
    }

    // Shares the rows above. The test fetches only `path`, because the shell's output is compared
    // with the path itself.
    void theShellReadsTheQuotedPathBack_data() { quotesThePathForTheShell_data(); }

    // What the shell makes of the word is what matters: ask a real one.
    void theShellReadsTheQuotedPathBack() {
        QFETCH(QString, path);
        QProcess shell;
        // `printf %s` prints the word without a newline and without reading backslashes in it, so
        // the output can be compared with the path as it is.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), "printf %s " + Relauncher::quoted(path)});
        QVERIFY(shell.waitForFinished(5000));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), path);
    }
};

QTEST_MAIN(TestScreenRecordingDenied)
#include "test_screen_recording_denied.moc"
