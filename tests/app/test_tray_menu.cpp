// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "app/TrayMenu.h"
#include "capture/OverlayWindow.h"
#include "editor/EditorView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// In the menu's text command reads as Ctrl, shift as Shift, option as Alt and control as Super;
// the rows of showsEachCurrentShortcut_data pin that mapping.
constexpr quint32 command = CarbonModifier::command;
constexpr quint32 shift = CarbonModifier::shift;
constexpr quint32 option = CarbonModifier::option;
constexpr quint32 control = CarbonModifier::control;
// Zero is a real key code here, the one shown as A, so it must not be taken for a missing key.
constexpr quint32 keyA = 0, keyK = 40, keyF5 = 96;

// A capture item's text holds its title and its keys with a tab between them. Text without a tab
// comes back whole.
QString shownTitle(const QAction* action) {
    return action->text().section(u'\t', 0, 0);
}
// Takes what follows the first tab, and an empty string where there is none, so an item without
// keys compares equal to "".
QString shownKeys(const QAction* action) {
    return action->text().section(u'\t', 1);
}
} // namespace

// Drives the menu over a fixture's shortcuts and capture controller. init() builds both anew for
// each test and fills the hooks with lambdas that write to m_asked and m_quits, so a test acts on
// an item and then reads there which request came out. Capture items go to the controller instead,
// and the fixture's clock decides when their wait is over.
class TestTrayMenu final : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Built on m_app's shortcuts and controller, so it is declared after it and goes first, both
    // in cleanup() and when members are destroyed.
    std::unique_ptr<TrayMenu> m_menu;
    int m_quits = 0;
    QStringList m_asked;
    // Read through the hasPins hook at the moment the menu asks, so a test can change it after the
    // menu is built.
    bool m_pinsUp = true;

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppFixture>();
        m_quits = 0;
        m_asked.clear();
        AppHooks hooks;
        hooks.showSettings = [this] { m_asked << "settings"; };
        hooks.showWelcome = [this] { m_asked << "welcome"; };
        // Recorded like startUpdater although no row expects either: an item that called one would
        // fail the exact comparison of m_asked.
        hooks.showWelcomeOnFirstLaunch = [this] {
            m_asked << "welcome on first launch";
            return true;
        };
        hooks.checkForUpdates = [this] { m_asked << "check for updates"; };
        hooks.startUpdater = [this] { m_asked << "start updater"; };
        hooks.quit = [this] { ++m_quits; };
        hooks.closeAllPins = [this] { m_asked << "close all pins"; };
        hooks.hasPins = [this] { return m_pinsUp; };
        // closeAllPinsFollowsThePins leaves this false, and a click on Close All Pins needs the
        // item enabled.
        m_pinsUp = true;
        m_menu = std::make_unique<TrayMenu>(m_app->shortcuts, m_app->controller, hooks);
    }
    void cleanup() {
        m_menu.reset();
        m_app.reset();
    }

    void listsTheItemsInOrderWithOneSeparator() {
        const QList<QAction*> items = m_menu->menu()->actions();
        QStringList titles;
        for (const QAction* item : items)
            titles << (item->isSeparator() ? QStringLiteral("---") : shownTitle(item));
        QCOMPARE(titles, (QStringList{"Capture Area", "Capture Full Screen", "Scrolling Capture",
                                      "Capture Window", "Close All Pins", "---", "Getting Started…",
                                      "Check for Updates…", "Settings…", "Quit Tavik"}));
        // Every item can be read out.
        for (const QAction* item : items)
            QVERIFY(item->isSeparator() || !shownTitle(item).isEmpty());
    }

    // What does not work in this session leads the menu, greyed out, and
    // leaves the items below it as they were.
    void aNoticeLeadsTheMenuDisabled() {
        m_menu->showNotice(QStringLiteral("Wayland: no capture"), QStringLiteral("Because."));
        const QList<QAction*> items = m_menu->menu()->actions();
        QCOMPARE(items.value(0), m_menu->noticeAction());
        QCOMPARE(items.value(0)->text(), QStringLiteral("Wayland: no capture"));
        QCOMPARE(items.value(0)->toolTip(), QStringLiteral("Because."));
        QVERIFY(!items.value(0)->isEnabled());
        QVERIFY(items.value(1)->isSeparator());
        QCOMPARE(items.value(2), m_menu->captureAction(HotKeyAction::captureArea));
        QVERIFY(items.value(2)->isEnabled());

        // A second notice rewrites the first one's item: the count stays the same, so no further
        // item or separator is added.
        m_menu->showNotice(QStringLiteral("Second"), QString());
        QCOMPARE(m_menu->menu()->actions().size(), items.size());
        QCOMPARE(m_menu->menu()->actions().value(0)->text(), QStringLiteral("Second"));
    }

    // Chosen the way a user does: the menu open, a click on the item.
    void eachItemAsksForItsWindow_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("Getting Started…") << "Getting Started…" << QStringList{"welcome"};
        QTest::newRow("Check for Updates…")
            << "Check for Updates…" << QStringList{"check for updates"};
        QTest::newRow("Settings…") << "Settings…" << QStringList{"settings"};
        QTest::newRow("Close All Pins") << "Close All Pins" << QStringList{"close all pins"};
    }

    void eachItemAsksForItsWindow() {
        QFETCH(QString, title);
        QFETCH(QStringList, asked);
        QMenu* menu = m_menu->menu();
        // popup() returns at once where exec() would block, and the menu has to be laid out before
        // actionGeometry() gives a rectangle to click.
        menu->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (shownTitle(action) == title)
                item = action;
        QVERIFY(item);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QCOMPARE(m_asked, asked);
        QVERIFY(!menu->isVisible());
        QVERIFY(!m_app->controller.isCapturing());
        QCOMPARE(m_quits, 0);
    }

    // Offered only while a pin is up, as the menu opens.
    void closeAllPinsFollowsThePins() {
        QMenu* menu = m_menu->menu();
        // Both changes are covered, off to on and on to off. The flag changes while the menu is
        // closed, and hiding it each time makes the next popup() a fresh opening that asks again.
        for (const bool up : {false, true, false}) {
            m_pinsUp = up;
            menu->popup(QPoint(10, 10));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            QCOMPARE(m_menu->closeAllPinsAction()->isEnabled(), up);
            menu->hide();
        }
    }

    void settingsIsCtrlComma() {
        QCOMPARE(m_menu->settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(m_menu->gettingStartedAction()->shortcut(), QKeySequence());
        QCOMPARE(m_menu->checkForUpdatesAction()->shortcut(), QKeySequence());
    }

    void showsEachCurrentShortcut_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("shown");
        QTest::newRow("factory shortcut") << 19u << (command | shift) << "Ctrl+Shift+2";
        QTest::newRow("Ctrl+Alt+K") << keyK << (command | option) << "Ctrl+Alt+K";
        QTest::newRow("Ctrl+Super+A") << keyA << (command | control) << "Ctrl+Super+A";
        // Accepted as a shortcut but shown without keys, so the item's text has nothing after its
        // title.
        QTest::newRow("function key: none") << keyF5 << (command | option) << "";
    }

    void showsEachCurrentShortcut() {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, shown);
        // The menu already exists, built in init() with the earlier shortcut, so the text checked
        // below is right if the menu follows the change.
        QVERIFY(m_app->shortcuts.setShortcut({keyCode, modifiers}, HotKeyAction::captureArea));
        const QAction* area = m_menu->captureAction(HotKeyAction::captureArea);
        QCOMPARE(shownTitle(area), QStringLiteral("Capture Area"));
        QCOMPARE(shownKeys(area), shown);
        // The others keep their factory shortcuts.
        QCOMPARE(shownKeys(m_menu->captureAction(HotKeyAction::captureFullScreen)),
                 QStringLiteral("Ctrl+Shift+1"));
        QCOMPARE(shownKeys(m_menu->captureAction(HotKeyAction::captureScrolling)),
                 QStringLiteral("Ctrl+Shift+6"));
    }

    void quitIsCtrlQ() {
        QCOMPARE(m_menu->quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        m_menu->quitAction()->trigger();
        QCOMPARE(m_quits, 1);
    }

    void aCaptureItemCapturesAQuarterSecondLater_data() {
        QTest::addColumn<HotKeyAction>("action");
        QTest::addColumn<bool>("selectedAll");
        QTest::addColumn<bool>("scrollOnSelect");
        QTest::newRow("area") << HotKeyAction::captureArea << false << false;
        QTest::newRow("full screen") << HotKeyAction::captureFullScreen << true << false;
        QTest::newRow("scrolling") << HotKeyAction::captureScrolling << false << true;
    }

    void aCaptureItemCapturesAQuarterSecondLater() {
        QFETCH(HotKeyAction, action);
        QFETCH(bool, selectedAll);
        QFETCH(bool, scrollOnSelect);
        m_menu->captureAction(action)->trigger();
        QVERIFY(m_app->controller.isCapturing());
        // Gives the triggered capture its chance to start waiting on the fake clock before that
        // clock moves. At 249 ms nothing may be taken yet; one more millisecond completes the
        // quarter second.
        AppFixture::settle();
        m_app->clock.advance(249ms);
        AppFixture::settle();
        QVERIFY(m_app->capture.calls.isEmpty());
        m_app->clock.advance(1ms);
        AppFixture::settle();
        QCOMPARE(m_app->capture.calls.size(), 1);
        OverlayWindow* overlay = m_app->controller.overlay();
        QVERIFY(overlay);
        // Full screen opens with a selection; area and scrolling open without one, and scrolling
        // differs from area in the flag that starts the scroll once a selection is made.
        QCOMPARE(overlay->editor()->selection().has_value(), selectedAll);
        QCOMPARE(overlay->editor()->startsScrollOnSelect, scrollOnSelect);
    }
};

QTEST_MAIN(TestTrayMenu)
#include "test_tray_menu.moc"
