// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/Relaunch.h"
#include "capture/ScreenRecordingDenied.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeScreenCapture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// A refused capture on Wayland: the portal's consent is the whole permission,
// so the user only reads what the desktop will do next.
class TestWaylandScreenshotRefused final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected toast depends on `remembered` alone. `allowedBefore` varies beside it to show
    // that it changes nothing: both rows of each pair expect the same text and the same time.
    void saysWhatTheDesktopDoesNext_data() {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<bool>("allowedBefore"); // what the X11 flow would restart on
        QTest::addColumn<QString>("toast");
        QTest::addColumn<double>("seconds");
        const QString asksAgain = QStringLiteral(
            "Screenshots were refused. Allow Tavik when your desktop asks, then try again");
        const QString refusesAlways =
            QStringLiteral("Your desktop is set to refuse Tavik's screenshots. Allow them in "
                           "Tavik's Settings, then try again");
        QTest::newRow("the desktop asks again") << false << false << asksAgain << 4.0;
        QTest::newRow("after a capture that worked") << false << true << asksAgain << 4.0;
        QTest::newRow("a stored refusal") << true << false << refusesAlways << 5.0;
        QTest::newRow("a stored refusal, allowed before") << true << true << refusesAlways << 5.0;
    }

    void saysWhatTheDesktopDoesNext() {
        QFETCH(bool, remembered);
        QFETCH(bool, allowedBefore);
        QFETCH(QString, toast);
        QFETCH(double, seconds);

        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("Tavik.conf")), QSettings::IniFormat);
        FakeClock clock;
        FakeScreenCapture capture;
        // With true and no restart stored, the flow without the last service below would restart
        // the program.
        capture.allowed = allowedBefore;
        int restarts = 0;
        // The comma expression counts the call and then returns true, as a start that worked
        // would. The quit callback does nothing, since no restart is expected.
        Relauncher relauncher(
            clock, [&restarts](const QString&, const QStringList&) { return ++restarts, true; },
            [] {});
        // These are declared before `denied`, whose callbacks hold references to them, so they
        // outlive it.
        QStringList shown;
        QList<double> durations;
        QList<QScreen*> screens;
        QList<QUrl> opened;
        // The last service, which the other tests of this flow leave out, answers whether the
        // desktop has stored a refusal. Supplying it is what selects the Wayland reaction.
        ScreenRecordingDenied denied(
            capture, settings, clock, relauncher,
            ScreenRecordingDeniedServices{
                [] { return QGuiApplication::screens().last(); },
                [&](const QString& message, QScreen* screen, double duration) {
                    shown << message;
                    screens << screen;
                    durations << duration;
                },
                [&opened](const QUrl& url) { opened << url; },
                QUrl(QStringLiteral("test-settings:screen-recording")),
                QStringLiteral("/bin/tavik"), [remembered] { return remembered; }});

        // Twice: the second refusal is told the same, never turned into a restart.
        denied.handle();
        denied.handle();

        // Exactly two equal entries: each refusal shows one toast, and the first leaves nothing
        // behind that changes the second.
        QCOMPARE(shown, QStringList({toast, toast}));
        QCOMPARE(durations.first(), seconds);
        QCOMPARE(screens.first(), QGuiApplication::screens().last());
        QCOMPARE(restarts, 0);
        // A settings page is supplied, so the list is empty because the flow does not open it, not
        // because there is none.
        QVERIFY(opened.isEmpty());
        // Neither the asked flag nor a restart time may be written, because this flow does not
        // depend on either.
        QVERIFY(settings.allKeys().isEmpty());
    }
};

QTEST_MAIN(TestWaylandScreenshotRefused)
#include "test_wayland_screenshot_refused.moc"
