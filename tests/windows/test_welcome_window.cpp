// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "capture/OverlayWindow.h"
#include "editor/EditorView.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeSystemTray.h"
#include "platform/wayland/portal/ScreenshotPermission.h"
#include "windows/ScreenRecordingRow.h"
#include "windows/WelcomeView.h"
#include "windows/WelcomeWindowController.h"
#include "windows/WindowRoles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The screenshot that is looked at by eye, beside the test binary.
constexpr char pictureFile[] = "welcome_window.png";

// A Wayland desktop's store of the screenshot consent, answered as set.
class SetScreenshotPermission final : public ScreenshotPermissionStore {
public:
    // Empty until a test sets it.
    std::optional<ScreenshotConsent> answer;
    std::optional<ScreenshotConsent> consent() override { return answer; }
    // Leaves the answer alone, so a refusal set by a test stays in force.
    bool forgetRefusal() override { return false; }
};

// Where a tray in the top-right corner of the primary screen holds the icon.
QRect topRightIcon() {
    // right() is the last pixel column, so on a screen 1920 wide starting at 0 the icon spans x
    // 1889 to 1910. The screen is looked up on each call, which needs a running QGuiApplication.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QRect(screen.right() - 30, screen.top() + 2, 22, 22);
}

// One welcome window controller with its own fake login item and tray, and everything else taken
// from the test's AppFixture. The fakes are declared before the controller because its constructor
// is given them, and so they also outlive it. A Welcome must be gone before its fixture is.
struct Welcome {
    explicit Welcome(AppFixture& app, std::optional<QRect> icon = topRightIcon(),
                     ScreenshotPermissionStore* permission = nullptr)
        : controller(WelcomeServices{app.shortcuts, app.settings, login, app.controller,
                                     app.capture, app.clock, tray, permission}) {
        // The icon is set once the controller exists, so its place has to be read later, when the
        // window is shown. No value means a tray that does not tell where its icon is.
        tray.icon = icon;
    }
    FakeLoginItem login;
    FakeSystemTray tray;
    WelcomeWindowController controller;

    // There is no view or window before the first show, so tests call one of the show methods
    // before using either.
    WelcomeView* view() const { return controller.view(); }
    QWidget* window() const { return controller.window(); }
    // A closed window still exists, so both its presence and its visibility count.
    bool isShowing() const { return window() && window()->isVisible(); }
};

// Whether the arrow's red shows anywhere in the window.
bool showsThePinRed(QWidget* window) {
    // grab() renders the widget itself, so other windows on top cannot spoil the result.
    const QImage picture = window->grab().toImage();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Strong red with little green and blue. A pale edge pixel such as (240, 150, 150)
            // does not count, but one clear pixel is enough.
            if (c.red() > 230 && c.green() < 110 && c.blue() < 110)
                return true;
        }
    return false;
}

// Repeats the centring rule with the window's real size: a window 460 wide on an available width
// of 1920 starts 730 from the left edge. Any space taken by panels is left out.
QPoint centredOrigin(QWidget* window) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    return available.topLeft() + QPoint((available.width() - window->width()) / 2,
                                        (available.height() - window->height()) / 2);
}

// Waits for activation so that the key presses and clicks that follow reach an active window. A
// failed QVERIFY returns from this helper only; the calling test is marked as failed but carries
// on.
void showAndActivate(Welcome& welcome) {
    welcome.controller.show();
    QVERIFY(QTest::qWaitForWindowActive(welcome.window()));
}

} // namespace

// Each test, and each data row, runs between init() and cleanup() and gets a fresh AppFixture.
// That matters because using a button records that the login question was asked, which would
// change how the switch starts in the next row. A Welcome is local to its test and so is destroyed
// before cleanup() resets the fixture.
class TestWelcomeWindow final : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

private Q_SLOTS:
    // Runs once, before any window is made. The roles are needed by the accessibility check in
    // readsAsAWindow().
    void initTestCase() { installWindowRoles(); }
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup() { m_app.reset(); }

    // Two controllers sharing one fixture stand for two starts of the program with the same
    // settings.
    void showsOnTheFirstStartOnly() {
        {
            Welcome first(*m_app);
            first.controller.showOnFirstLaunch();
            QVERIFY(first.isShowing());
            // Recorded as soon as the window is shown, not when it is closed.
            QVERIFY(m_app->settings.value(onboardingShownKey).toBool());
            // Closed with the title bar's button, not one of its own.
            first.window()->close();
            QVERIFY(!first.isShowing());
            // The title bar's button is no answer to the login question, so nothing is recorded
            // and the switch would still start on next time.
            QVERIFY(!m_app->settings.contains(onboardingLoginAskedKey));
        }
        Welcome second(*m_app);
        second.controller.showOnFirstLaunch();
        // On a later start the window is not merely hidden, it is never created.
        QVERIFY(!second.window());
        // "Getting Started…" shows it all the same.
        second.controller.show();
        QVERIFY(second.isShowing());
    }

    // Four ways to leave, two switch positions and two earlier login states make 16 rows.
    void theButtonsApplyTheLoginSwitch_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<bool>("captures");
        for (const QString how : {"click Close", "Escape", "click Take a screenshot", "Return"}) {
            // Return presses the default button, which is the screenshot one, so it captures too.
            // Escape does the same as Close.
            const bool captures = how.contains("screenshot") || how == "Return";
            for (bool on : {true, false}) {
                for (bool enabled : {false, true}) {
                    QTest::addRow("%s, switch %s, login item %s", qPrintable(how),
                                  on ? "on" : "off", enabled ? "enabled" : "disabled")
                        << how << on << enabled << captures;
                }
            }
        }
    }

    void theButtonsApplyTheLoginSwitch() {
        QFETCH(QString, how);
        QFETCH(bool, switchOn);
        QFETCH(bool, enabledBefore);
        QFETCH(bool, captures);
        Welcome welcome(*m_app);
        // Set before the window is shown. With the question not asked yet, the switch must start
        // on even when the login item is disabled.
        welcome.login.enabled = enabledBefore;
        showAndActivate(welcome);
        QCheckBox* toggle = welcome.view()->loginSwitch();
        QVERIFY(toggle->isChecked()); // on until a button was used once
        // Clicks near the left edge, where the check box has its indicator. The default is the
        // middle of the widget, which may lie past the label when the box is stretched wide.
        if (!switchOn)
            QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
        QCOMPARE(toggle->isChecked(), switchOn);
        QCOMPARE(welcome.login.changes, 0); // the switch alone changes nothing

        if (how == "Escape")
            QTest::keyClick(welcome.window(), Qt::Key_Escape);
        else if (how == "Return")
            QTest::keyClick(welcome.window(), Qt::Key_Return);
        else if (how == "click Close")
            QTest::mouseClick(welcome.view()->closeButton(), Qt::LeftButton);
        else
            QTest::mouseClick(welcome.view()->screenshotButton(), Qt::LeftButton);

        QVERIFY(!welcome.isShowing());
        QCOMPARE(welcome.login.enabled, switchOn);
        // The login item is written only when its state differs: switch on with the item already
        // enabled gives 0 changes, switch on with it disabled gives 1.
        QCOMPARE(welcome.login.changes, switchOn == enabledBefore ? 0 : 1);
        // All four ways count as an answer, even when the login item needed no change.
        QVERIFY(m_app->settings.value(onboardingLoginAskedKey).toBool());

        // The controller counts as capturing at once, although the screenshot itself is taken only
        // after the delay checked below.
        QCOMPARE(m_app->controller.isCapturing(), captures);
        AppFixture::settle();
        // Time moves only by hand here. At 349 ms nothing may have been captured; the last
        // millisecond makes 350 and lets out exactly one call, or none after Close or Escape.
        m_app->clock.advance(349ms);
        AppFixture::settle();
        QVERIFY(m_app->capture.calls.isEmpty());
        m_app->clock.advance(1ms);
        AppFixture::settle();
        QCOMPARE(m_app->capture.calls.size(), captures ? 1 : 0);
        if (captures) {
            QVERIFY(m_app->controller.overlay());
            // The overlay opens without a selection, leaving the area to the user.
            QVERIFY(!m_app->controller.overlay()->editor()->selection().has_value());
        }
    }

    // With the switch on and the login item disabled, leaving the window tries to enable it and is
    // refused. The window must close regardless.
    void aRefusedLoginItemIsIgnored() {
        Welcome welcome(*m_app);
        welcome.login.refusal = QStringLiteral("cannot write the autostart file");
        showAndActivate(welcome);
        QTest::keyClick(welcome.window(), Qt::Key_Escape);
        // The fake counts the attempt even though it was refused, which proves that it was made.
        QCOMPARE(welcome.login.changes, 1);
        QVERIFY(!welcome.isShowing());
        // topLevelWidgets() includes hidden ones. The single widget is the closed welcome window,
        // so any message box would make it two.
        QCOMPARE(QApplication::topLevelWidgets().size(), 1); // no message box
    }

    // Until the question was asked the switch starts on. Afterwards it shows the real state of the
    // login item, so a user who declined is not signed up again by pressing Close.
    void theSwitchStartsAsTheUserLeftIt_data() {
        QTest::addColumn<bool>("askedBefore");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("startsOn");
        QTest::newRow("never asked") << false << false << true;
        QTest::newRow("asked, left off") << true << false << false;
        QTest::newRow("asked, enabled") << true << true << true;
    }

    void theSwitchStartsAsTheUserLeftIt() {
        QFETCH(bool, askedBefore);
        QFETCH(bool, enabled);
        QFETCH(bool, startsOn);
        // Only the answered case writes the key. The other leaves it absent, as on a first start.
        if (askedBefore)
            m_app->settings.setValue(onboardingLoginAskedKey, true);
        Welcome welcome(*m_app);
        welcome.login.enabled = enabled;
        welcome.controller.show();
        QCOMPARE(welcome.view()->loginSwitch()->isChecked(), startsOn);
    }

    // Closing hides the window and keeps it, so the next show finds the switch as it was left but
    // works out the position afresh.
    void aLaterShowBringsBackTheSameWindowAsItWasLeft() {
        Welcome welcome(*m_app);
        showAndActivate(welcome);
        QWidget* first = welcome.window();
        QCheckBox* toggle = welcome.view()->loginSwitch();
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
        welcome.window()->close();
        // Moves the closed window out of its corner, so that the position check below passes only
        // if show() places it again.
        welcome.window()->move(0, 300);
        welcome.controller.show();
        QCOMPARE(welcome.window(), first);
        // The switch was turned off and the window closed without a button. Were the view rebuilt
        // or reset, the switch would be on again, since the question still counts as not asked.
        QVERIFY(!welcome.view()->loginSwitch()->isChecked());
        // Placed again in the corner.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // right() is one less than the true edge, hence the + 1. An available area 1920 wide and a
        // window 460 wide give x = 1919 + 1 - 460 - 24 = 1436.
        QCOMPARE(
            welcome.window()->pos(),
            QPoint(available.right() + 1 - welcome.window()->width() - 24, available.top() + 10));
    }

    void sitsInTheTraysCorner() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // An icon near the bottom-left corner, the opposite of the default, so a fixed top-right
        // position cannot pass.
        Welcome welcome(*m_app, QRect(screen.left() + 4, screen.bottom() - 20, 16, 16));
        welcome.controller.show();
        QCOMPARE(welcome.view()->trayPlace(), TrayPlace::bottomLeft);
        QVERIFY(welcome.view()->lookLine()->text().startsWith(
            "Look for the pin in the tray at the bottom of your screen."));
        // The same margins as at the top, measured from the other edges: 24 from the left and 10
        // from the bottom of the available area. The window's real height is used, as it depends
        // on its contents.
        QCOMPARE(welcome.window()->pos(),
                 QPoint(available.left() + 24,
                        available.bottom() + 1 - welcome.window()->height() - 10));
    }

    void saysWhereTavikLives_data() {
        QTest::addColumn<bool>("trayThere");
        QTest::addColumn<std::optional<QRect>>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("arrow");
        QTest::addColumn<QString>("picture");
        // With a tray this sentence comes after the hint where to look. Without one it comes first
        // and is followed by how to open the settings.
        const QString away = "There's no main window: Tavik is always one shortcut away.";
        QTest::newRow("a tray in the top-right corner")
            << true << std::optional(topRightIcon()) << "Tavik lives in your system tray"
            << "Look for the pin in the tray at the top of your screen. " + away << true
            << "welcome_tray_at_the_top.png";
        // KDE Plasma's and GNOME's status-notifier trays never say where.
        QTest::newRow("a tray that keeps the icon's place to itself")
            << true << std::optional<QRect>() << "Tavik lives in your system tray"
            << "Look for the pin in your system tray. " + away << false
            << "welcome_tray_somewhere.png";
        const QString open = " Open Tavik from your applications to change its settings.";
        // An icon place is given on purpose. Without a tray it must not bring back the arrow or
        // the corner.
        QTest::newRow("no tray") << false << std::optional(topRightIcon())
                                 << "Tavik runs in the background" << away + open << false
                                 << "welcome_no_tray.png";
    }

    void saysWhereTavikLives() {
        QFETCH(bool, trayThere);
        QFETCH(std::optional<QRect>, icon);
        QFETCH(QString, title);
        QFETCH(QString, where);
        QFETCH(bool, arrow);
        QFETCH(QString, picture);
        Welcome welcome(*m_app, icon);
        // Set before the window is shown, so this covers the first layout. A change while the
        // window is open is covered by followsATrayHostThatComesOrGoes().
        welcome.tray.setAvailable(trayThere);
        showAndActivate(welcome);
        QCOMPARE(welcome.view()->title()->text(), title);
        QCOMPARE(welcome.view()->lookLine()->text(), where);
        QCOMPARE(welcome.view()->arrow()->isVisible(), arrow);
        // Checks the drawn pixels as well as the widget's visibility. This works only while
        // nothing else in the window uses such a red, or the rows without an arrow would fail.
        QCOMPARE(showsThePinRed(welcome.window()), arrow);
        // Nothing to point at: the middle of the screen, not a corner.
        if (!arrow)
            QCOMPARE(welcome.window()->pos(), centredOrigin(welcome.window()));
        // Each row has its own file name, so the pictures do not overwrite one another. The names
        // are relative to the working directory.
        QVERIFY(welcome.window()->grab().save(picture));
    }

    // The tray changes while the window is open, and the window must follow without another
    // show().
    void followsATrayHostThatComesOrGoes() {
        Welcome welcome(*m_app);
        showAndActivate(welcome);
        QCOMPARE(welcome.view()->trayPlace(), TrayPlace::topRight);
        // Only the availability changes; the fake keeps its icon. That is why the old corner can
        // be found again when the tray returns.
        welcome.tray.setAvailable(false);
        QCOMPARE(welcome.view()->trayPlace(), TrayPlace::none);
        QVERIFY(!welcome.view()->arrow()->isVisible());
        QCOMPARE(welcome.window()->pos(), centredOrigin(welcome.window()));
        welcome.tray.setAvailable(true);
        QCOMPARE(welcome.view()->trayPlace(), TrayPlace::topRight);
        QVERIFY(welcome.view()->arrow()->isVisible());
        QVERIFY(showsThePinRed(welcome.window()));
    }

    // A screen reader announces the window as one, not as a blank area.
    void readsAsAWindow() {
        Welcome welcome(*m_app);
        showAndActivate(welcome);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(welcome.window());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Welcome to Tavik"));
        // The view inside is still a plain area.
        QCOMPARE(QAccessible::queryAccessibleInterface(welcome.view())->role(),
                 QAccessible::Client);
    }

    // The window is shown once and stays open while shortcuts change, so the badges have to update
    // by themselves.
    void theBadgesFollowTheStore() {
        Welcome welcome(*m_app);
        welcome.controller.show();
        // Reads the label again on each call, so every check sees the current text.
        const auto badge = [&](HotKeyAction action) {
            return welcome.view()->badge(action)->text();
        };
        QCOMPARE(badge(HotKeyAction::captureArea), QStringLiteral("Ctrl+Shift+2"));
        QCOMPARE(badge(HotKeyAction::captureFullScreen), QStringLiteral("Ctrl+Shift+1"));
        QCOMPARE(badge(HotKeyAction::captureScrolling), QStringLiteral("Ctrl+Shift+6"));
        // control + option + A: Super and Alt on Linux.
        QVERIFY(m_app->shortcuts.setShortcut({0, CarbonModifier::control | CarbonModifier::option},
                                             HotKeyAction::captureArea));
        QCOMPARE(badge(HotKeyAction::captureArea), QStringLiteral("Alt+Super+A"));
        // A key without modifiers is accepted, and its badge is the key's name alone, with no "+"
        // in front.
        QVERIFY(m_app->shortcuts.setShortcut({96, 0}, HotKeyAction::captureScrolling));
        QCOMPARE(badge(HotKeyAction::captureScrolling), QStringLiteral("F5"));
        // The spoken name joins what the shortcut does with its keys, and it has to follow the
        // change as well.
        QCOMPARE(welcome.view()->badge(HotKeyAction::captureScrolling)->accessibleName(),
                 QStringLiteral("Capture a long page: F5"));
    }

    // On Wayland the row speaks of the desktop's screenshot permission, never
    // of an X11 one.
    void onWaylandShowsTheScreenshotPermission() {
        // Declared before the Welcome that is given its address, so it is destroyed after it.
        SetScreenshotPermission permission;
        // The refusal is in place before the window is shown, which makes the row offer its button
        // for asking again.
        permission.answer = ScreenshotConsent::refused;
        Welcome welcome(*m_app, std::nullopt, &permission);
        showAndActivate(welcome);
        QStringList texts;
        // Searches all levels of the window. Hidden labels are skipped, so a text counts only if
        // the user can see it.
        for (const QLabel* label : welcome.window()->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        // On failure the message lists every text that was found.
        QVERIFY2(texts.contains(QStringLiteral("Screenshot permission")),
                 qPrintable(texts.join('|')));
        QVERIFY(!texts.contains(QStringLiteral("Screen Recording permission")));
        const ScreenRecordingRow* row = welcome.window()->findChild<ScreenRecordingRow*>();
        QVERIFY(row);
        QVERIFY(row->askAgainButton() && row->askAgainButton()->isVisible());
    }

    // No permission store is passed here, so the row speaks of Screen Recording, unlike in the
    // Wayland test.
    void showsTheTextsAndNamesEveryControl() {
        Welcome welcome(*m_app);
        showAndActivate(welcome);
        QCOMPARE(welcome.window()->windowTitle(), QStringLiteral("Welcome to Tavik"));
        QStringList texts;
        for (const QLabel* label : welcome.window()->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        // Each entry must equal the full text of one visible label; a part of a longer text does
        // not count.
        for (const QString expected :
             {"Tavik lives in your system tray",
              "Look for the pin in the tray at the top of your screen. There's no main window: "
              "Tavik is always one shortcut away.",
              "Select an area and share", "Capture the full screen", "Capture a long page",
              "Mark it up, then press Return. The link is already in your clipboard.",
              "Screen Recording permission", "Allowed"})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        QVERIFY(welcome.window()->findChild<ScreenRecordingRow*>());
        // The placement tests work out their corners with this width.
        QCOMPARE(welcome.view()->width(), 460);
        // Being the default button is what lets Return start a capture in
        // theButtonsApplyTheLoginSwitch().
        QVERIFY(welcome.view()->screenshotButton()->isDefault());
        // The login switch is a QAbstractButton too, so it needs a name just like the push
        // buttons.
        for (const QAbstractButton* button : welcome.window()->findChildren<QAbstractButton*>())
            if (button->isVisible())
                QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->text()));

        const QImage picture = welcome.window()->grab().toImage();
        // Saved before the colour check, so there is a picture to look at even if that check
        // fails.
        QVERIFY(picture.save(pictureFile));
        // The arrow is drawn in the pin's red near the top-right corner.
        bool red = false;
        // Looks only at the 80 by 80 pixels in the top-right corner, where showsThePinRed() would
        // accept the colour anywhere. Both loops stop at the first match.
        for (int y = 0; y < 80 && !red; ++y)
            for (int x = picture.width() - 80; x < picture.width() && !red; ++x) {
                const QColor c = picture.pixelColor(x, y);
                red = c.red() > 230 && c.green() < 110 && c.blue() < 110;
            }
        QVERIFY(red);
    }
};

// Creates the QApplication that the widgets, screens and key events in these tests need.
QTEST_MAIN(TestWelcomeWindow)
#include "test_welcome_window.moc"
