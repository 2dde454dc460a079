// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "app/AppDelegate.h"
#include "app/PinIcon.h"
#include "app/TrayMenu.h"
#include "capture/OverlayWindow.h"
#include "editor/EditorView.h"
#include "installation/MoveToApplicationsAlerts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

// Runs a real AppDelegate on the fixture's hot keys, capture and clock. Other windows and services
// are hooks that only write down that they were asked, so a test launches the delegate, moves the
// clock by hand and then compares the recorded events.
class TestAppDelegate final : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Built from the fixture's shortcuts, controller and clock, so the fixture has to outlive it.
    // Declared after m_app, it is destroyed first, and cleanup() keeps the same order.
    std::unique_ptr<AppDelegate> m_delegate;
    // Quitting is only counted here and adds nothing to m_events, so the test program runs on.
    int m_quits = 0;
    // What start-up and the requests asked of the other windows and
    // services, in order; a hot-key registration is "hot key N".
    QStringList m_events;
    // The hooks read these three answers when they are called, not when they are built, so a test
    // may change them after init() as long as it does so before launching.
    bool m_moveGoesOn = true;
    bool m_firstStart = true;
    bool m_hasTray = true;

    // Copies the hot-key calls made since the last note and then adds the event. From "register 1
    // 19 768 -> 0" it takes the second word, giving "hot key 1". An empty event only does the
    // copying, which a test needs before it looks at m_events for late registrations.
    void note(const QString& event) {
        // The hot keys registered so far, so the order across both shows.
        for (qsizetype i = m_registered; i < m_app->hotKeys.calls.size(); ++i)
            m_events
                << QStringLiteral("hot key %1").arg(m_app->hotKeys.calls[i].section(u' ', 1, 1));
        m_registered = m_app->hotKeys.calls.size();
        if (!event.isEmpty())
            m_events << event;
    }
    // How many of the fixture's hot-key calls are already in m_events, so that none is copied
    // twice.
    qsizetype m_registered = 0;

    // The first hooks are given by position, so their order must follow the members of AppHooks.
    // Several have the same shape, and two swapped ones would still compile but record the wrong
    // names.
    AppHooks hooks() {
        AppHooks hooks{
            [this] { note("settings"); },
            [this] { note("welcome"); },
            [this] {
                // The hook is noted only when it would really greet the user, and its result tells
                // the delegate whether it did.
                if (m_firstStart)
                    note("welcome on first launch");
                return m_firstStart;
            },
            [this] { note("updater"); },
            [this] { note("check for updates"); },
            [this] {
                note("move to applications");
                return m_moveGoesOn;
            },
            [this] { ++m_quits; },
        };
        hooks.hasTray = [this] { return m_hasTray; };
        return hooks;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so no events,
    // answers or windows carry over from one row to the next.
    void init() {
        m_app = std::make_unique<AppFixture>();
        m_quits = 0;
        m_events.clear();
        m_registered = 0;
        m_moveGoesOn = true;
        m_firstStart = true;
        m_hasTray = true;
        m_delegate = std::make_unique<AppDelegate>(m_app->shortcuts, m_app->controller,
                                                   m_app->clock, hooks());
    }
    void cleanup() {
        m_delegate.reset();
        m_app.reset();
    }

    void startUpRegistersTheHotKeysInOrder() {
        m_delegate->didFinishLaunching();
        // The ids follow the order of registration, not of the keys: area (19), full screen (18),
        // scrolling (22), window (20). The final 0 is the status of a successful registration.
        QCOMPARE(m_app->hotKeys.calls,
                 (QStringList{"register 1 19 768 -> 0", "register 2 18 768 -> 0",
                              "register 3 22 768 -> 0", "register 4 20 768 -> 0"}));
        QVERIFY(m_app->shortcuts.failed().isEmpty());
        QVERIFY(m_delegate->trayIcon());
        QVERIFY(m_delegate->trayIcon()->contextMenu() == m_delegate->trayMenu()->menu());
        QVERIFY(!m_delegate->trayIcon()->icon().isNull());
    }

    void aRefusedHotKeyDoesNotStopStartUp() {
        // The fake refuses key 18 with status 10, and that status must turn up in the log line.
        // The other three are still held afterwards, so one refusal does not undo or skip the
        // rest.
        m_app->hotKeys.refuse(18, 768, 10);
        m_delegate->didFinishLaunching();
        QCOMPARE(m_app->shortcuts.failed(), QList<HotKeyAction>{HotKeyAction::captureFullScreen});
        QCOMPARE(m_app->hotKeys.held.size(), 3);
        QCOMPARE(m_app->log.lines,
                 QStringList{"Tavik: failed to register hotkey Ctrl+Shift+1, status 10"});
        QVERIFY(m_delegate->trayIcon());
    }

    void aHotKeyCapturesAtOnce_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<bool>("selectedAll");
        QTest::addColumn<bool>("scrollOnSelect");
        QTest::newRow("Ctrl+Shift+2, area") << 19u << false << false;
        QTest::newRow("Ctrl+Shift+1, full screen") << 18u << true << false;
        QTest::newRow("Ctrl+Shift+6, scrolling") << 22u << false << true;
        // No window list here: the window capture opens as an area one.
        QTest::newRow("Ctrl+Shift+3, window") << 20u << false << false;
    }

    void aHotKeyCapturesAtOnce() {
        QFETCH(quint32, keyCode);
        QFETCH(bool, selectedAll);
        QFETCH(bool, scrollOnSelect);
        m_delegate->didFinishLaunching();
        m_app->clock.advance(1s); // past the welcome step
        QVERIFY(m_app->hotKeys.press(keyCode, 768));
        AppFixture::settle();
        // The clock was moved past the welcome step first, because its timer would otherwise be
        // counted here and hide whether the capture itself waits.
        QCOMPARE(m_app->clock.pendingCount(), 0); // no wait
        QCOMPARE(m_app->capture.calls.size(), 1);
        OverlayWindow* overlay = m_app->controller.overlay();
        QVERIFY(overlay);
        // Only the full-screen capture opens with a selection already made. The others leave it
        // empty for the user to draw.
        QCOMPARE(overlay->editor()->selection().has_value(), selectedAll);
        QCOMPARE(overlay->editor()->startsScrollOnSelect, scrollOnSelect);
    }

    void carriesOutCommandLineRequests() {
        m_delegate->didFinishLaunching();
        CommandLine area;
        area.command = CommandLine::Command::area;
        // The delay is in seconds: nothing may be captured at 1999 ms, and the overlay must be
        // there one millisecond later.
        area.delay = 2;
        m_delegate->handle(area);
        AppFixture::settle();
        m_app->clock.advance(1999ms);
        AppFixture::settle();
        QVERIFY(m_app->capture.calls.isEmpty());
        m_app->clock.advance(1ms);
        AppFixture::settle();
        QVERIFY(m_app->controller.overlay());

        CommandLine quit;
        quit.command = CommandLine::Command::quit;
        // The overlay is still open at this point, so this also shows that a quit request gets
        // through during a capture.
        m_delegate->handle(quit);
        QCOMPARE(m_quits, 1);
    }

    void startUpRunsInOrderAndWelcomesAfterAMoment() {
        m_delegate->didFinishLaunching();
        QVERIFY(m_delegate->trayIcon()->isVisible());
        // Picks up any hot key registered after the last event. Such a late one would land behind
        // "move to applications" and fail the comparison.
        note({});
        QCOMPARE(m_events, (QStringList{"hot key 1", "hot key 2", "hot key 3", "hot key 4",
                                        "updater", "move to applications"}));
        // The welcome step is due 800 ms after launch, so one millisecond earlier the list still
        // has its six entries.
        m_app->clock.advance(799ms);
        QCOMPARE(m_events.size(), 6);
        m_app->clock.advance(1ms);
        QCOMPARE(m_events.last(), QStringLiteral("welcome on first launch"));
        m_app->clock.advance(10s);
        // Six start-up entries and one welcome: ten more seconds must not bring a second one.
        QCOMPARE(m_events.size(), 7);
    }

    void aMovedCopyIsNotWelcomedHere() {
        // False from the move hook means another copy takes over. Start-up then ends with the
        // offer, and no welcome follows although this counts as a first start.
        m_moveGoesOn = false;
        m_delegate->didFinishLaunching();
        m_app->clock.advance(10s);
        QCOMPARE(m_events.last(), QStringLiteral("move to applications"));
        QVERIFY(!m_events.contains("welcome on first launch"));
    }

    // Without a tray, a start from the applications menu would show nothing
    // at all: once start-up is over it opens the settings window, unless the
    // welcome window greets a first start. The start at login shows nothing.
    void aStartWithoutATrayOpensTheSettings_data() {
        QTest::addColumn<CommandLine::Command>("command");
        QTest::addColumn<bool>("hasTray");
        QTest::addColumn<bool>("firstStart");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("menu, no tray")
            << CommandLine::Command::start << false << false << QStringList{"settings"};
        QTest::newRow("menu, no tray, first start") << CommandLine::Command::start << false << true
                                                    << QStringList{"welcome on first launch"};
        QTest::newRow("menu, tray")
            << CommandLine::Command::start << true << false << QStringList{};
        QTest::newRow("login, no tray")
            << CommandLine::Command::background << false << false << QStringList{};
    }
    void aStartWithoutATrayOpensTheSettings() {
        QFETCH(CommandLine::Command, command);
        QFETCH(bool, hasTray);
        QFETCH(bool, firstStart);
        QFETCH(QStringList, shown);
        // Both answers must be in place before launching, since start-up asks the hooks as it
        // goes.
        m_hasTray = hasTray;
        m_firstStart = firstStart;
        m_delegate->didFinishLaunching();
        CommandLine request;
        request.command = command;
        m_delegate->handleLaunchRequest(request);
        AppFixture::settle();
        // Recording the outstanding hot keys before clearing keeps them out of the list. Otherwise
        // the next event would bring them along and the comparison with the expected windows would
        // fail.
        note({});
        m_events.clear();
        m_app->clock.advance(10s);
        QCOMPARE(m_events, shown);
    }

    void aSecondPlainStartShowsTheSettings_data() {
        QTest::addColumn<CommandLine::Command>("command");
        QTest::newRow("tavik") << CommandLine::Command::start;
        QTest::newRow("tavik settings") << CommandLine::Command::settings;
    }

    // The request goes through handle(), as one from a second start does, and not through
    // handleLaunchRequest(). That is why a plain start opens the settings here even though there
    // is a tray.
    void aSecondPlainStartShowsTheSettings() {
        QFETCH(CommandLine::Command, command);
        m_delegate->didFinishLaunching();
        m_events.clear();
        CommandLine request;
        request.command = command;
        m_delegate->handle(request);
        AppFixture::settle();
        QCOMPARE(m_events, QStringList{"settings"});
        QVERIFY(!m_app->controller.isCapturing());
        QCOMPARE(m_quits, 0);
    }

    // The request the program itself was started with: `tavik settings` with
    // nothing running starts Tavik and opens the settings, plain `tavik` only
    // starts it.
    void carriesOutTheRequestItWasStartedWith_data() {
        QTest::addColumn<CommandLine::Command>("command");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("captures");
        QTest::newRow("tavik") << CommandLine::Command::start << QStringList{} << false;
        QTest::newRow("tavik settings")
            << CommandLine::Command::settings << QStringList{"settings"} << false;
        QTest::newRow("tavik area") << CommandLine::Command::area << QStringList{} << true;
    }

    void carriesOutTheRequestItWasStartedWith() {
        QFETCH(CommandLine::Command, command);
        QFETCH(QStringList, events);
        QFETCH(bool, captures);
        // The tray is present by default, so a plain start is expected to show nothing. The
        // settings row must open its window without the clock being moved.
        m_delegate->didFinishLaunching();
        m_events.clear();
        CommandLine request;
        request.command = command;
        m_delegate->handleLaunchRequest(request);
        AppFixture::settle();
        QCOMPARE(m_events, events);
        // A capture counts whether it is still under way or already has its overlay on screen.
        QCOMPARE(m_app->controller.isCapturing() || m_app->controller.overlay(), captures);
    }

    // A capture asked for while the offer to move is up does not wait behind
    // it: the offer closes as "Not Now" for this run, and the capture starts
    // once the box is off the screen, as after a menu. The welcome window
    // then waits for the capture to end.
    void aCaptureClosesTheOfferToMove_data() {
        QTest::addColumn<QString>("asker");
        QTest::newRow("hot key") << "hot key";
        QTest::newRow("tray menu") << "tray menu";
        QTest::newRow("tavik area") << "command line";
    }
    void aCaptureClosesTheOfferToMove() {
        QFETCH(QString, asker);
        DialogMoveAlerts alerts;
        std::optional<MoveAnswer> answer;
        // The delegate made by init() was never launched. It is replaced by one whose move hook
        // shows the real message box.
        AppHooks withOffer = hooks();
        // offerMove() returns only once the box is closed, so the answer is known before start-up
        // goes on. Returning true lets the welcome step follow.
        withOffer.moveToApplicationsIfNeeded = [&] {
            answer = alerts.offerMove();
            return true;
        };
        withOffer.dismissMoveOffer = [&] { return alerts.dismiss(); };
        m_delegate = std::make_unique<AppDelegate>(m_app->shortcuts, m_app->controller,
                                                   m_app->clock, withOffer);
        QString question;
        // A zero timer fires as soon as an event loop runs. The first to do so is the box's own
        // loop inside didFinishLaunching(), so the request arrives while the offer is up.
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                question = box->text();
            if (asker == "hot key") {
                QVERIFY(m_app->hotKeys.press(19, 768));
            } else if (asker == "tray menu") {
                m_delegate->trayMenu()->captureAction(HotKeyAction::captureArea)->trigger();
            } else {
                CommandLine area;
                area.command = CommandLine::Command::area;
                m_delegate->handle(area);
            }
        });
        // Should the capture leave the box up, the test fails rather than hangs.
        QTimer rescue;
        rescue.setSingleShot(true);
        connect(&rescue, &QTimer::timeout, this, [&] { alerts.dismiss(); });
        rescue.start(5000);
        // Blocks until the box is gone, closed either by the request or by the rescue timer.
        m_delegate->didFinishLaunching();
        // A single-shot timer is inactive once it has fired, so a running one proves that the
        // request closed the box and not the rescue.
        QVERIFY(rescue.isActive());
        QCOMPARE(question, QStringLiteral("Move Tavik to Applications?"));
        QCOMPARE(answer, std::optional(MoveAnswer::dismissed));
        QVERIFY(!QApplication::activeModalWidget());

        AppFixture::settle();
        // The capture starts 250 ms after the box closes: nothing at 249 ms, the overlay one
        // millisecond later.
        m_app->clock.advance(249ms);
        AppFixture::settle();
        QVERIFY(m_app->capture.calls.isEmpty());
        m_app->clock.advance(1ms);
        AppFixture::settle();
        QVERIFY(m_app->controller.overlay());
        QVERIFY(!m_app->controller.overlay()->editor()->selection().has_value());

        // Five seconds are far more than the 800 ms the welcome normally takes, so only the open
        // capture can be holding it back. Escape ends the capture, and the welcome must then come
        // within 800 ms.
        m_app->clock.advance(5s);
        QVERIFY(!m_events.contains("welcome on first launch"));
        QTest::keyClick(m_app->controller.overlay()->editor(), Qt::Key_Escape);
        AppFixture::settle();
        QVERIFY(!m_app->controller.overlay());
        m_app->clock.advance(800ms);
        QCOMPARE(m_events.last(), QStringLiteral("welcome on first launch"));
    }

    // An installed icon theme's symbolic icon is the tray's (without one, as
    // in every other test here, the pin is drawn).
    void theTrayIconComesFromTheIconTheme() {
        QTemporaryDir themes;
        QVERIFY(themes.isValid());
        QDir(themes.path()).mkpath(QStringLiteral("with-tavik/symbolic/apps"));
        QFile index(themes.filePath(QStringLiteral("with-tavik/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Qt looks only in directories the index lists. The wide size range lets the one scalable
        // file serve any tray size.
        index.write("[Icon Theme]\nName=with-tavik\nDirectories=symbolic/apps\n\n"
                    "[symbolic/apps]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        index.close();
        QFile svg(themes.filePath(
            QStringLiteral("with-tavik/symbolic/apps/app.tavik.Tavik-symbolic.svg")));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                  "<rect width='16' height='16' fill='#222'/></svg>");
        svg.close();

        // The theme settings belong to the whole process, so they are saved here and put back, or
        // later tests would find this theme.
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("with-tavik"));
        // Read while the theme is in force: a theme icon looks itself up again
        // once the theme changes.
        const QString name = themedTrayIcon().name();
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
        // Compared only after the settings are restored, because a failing QCOMPARE leaves the
        // function at once.
        QCOMPARE(name, QStringLiteral("app.tavik.Tavik-symbolic"));
    }

    void thePinIsDrawnAtEverySize() {
        for (int size : {16, 22, 32, 64}) {
            const QImage pin = pinImage(size);
            QCOMPARE(pin.size(), QSize(size, size));
            // Transparent corners, opaque red where the head is.
            QCOMPARE(pin.pixelColor(0, 0).alpha(), 0);
            // The drawing is laid out on a grid of 24 units, scaled with whole-number division: at
            // size 16 the head is sampled at (8, 2) and the hole at (8, 6).
            const QColor head = pin.pixelColor(size / 2, size * 4 / 24);
            QCOMPARE(head.alpha(), 255);
            QVERIFY(head.red() > 200 && head.green() < 100);
            // The hole in the head shows through.
            QCOMPARE(pin.pixelColor(size / 2, size * 9 / 24).alpha(), 0);
        }
    }
};

QTEST_MAIN(TestAppDelegate)
#include "test_app_delegate.moc"
