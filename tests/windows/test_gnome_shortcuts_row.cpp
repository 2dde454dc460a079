// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "platform/fake/FakeLoginItem.h"
#include "platform/wayland/gnome/GnomeKeybindings.h"
#include "platform/wayland/gnome/GnomeShortcuts.h"
#include "platform/wayland/WaylandDesktop.h"
#include "windows/GnomeShortcutsRow.h"
#include "windows/SettingsShortcutsSection.h"
#include "windows/SettingsWindowController.h"
#include "windows/ShortcutRecorder.h"

#include <QAccessible>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTest>

namespace {

// GNOME's custom shortcuts in memory.
class MemoryKeybindingStore final : public CustomKeybindingStore {
public:
    // The data lives outside the store because GnomeShortcuts takes the store by unique_ptr. The
    // test keeps this struct, so it can still set the scene and read the result after the store is
    // handed over.
    struct State {
        bool available = true;
        QStringList paths;
        QMap<QString, Entry> entries;
    };
    // Holds a reference and owns nothing, so the State must outlive the store.
    explicit MemoryKeybindingStore(State& state) : m_state(state) {}

    bool isAvailable() const override { return m_state.available; }
    QStringList paths() const override { return m_state.paths; }
    void setPaths(const QStringList& paths) override { m_state.paths = paths; }
    // Replaces the whole entry but does not list its path. Paths and entries are separate, as a
    // real store keeps a list of paths beside the entries, so the tests check both.
    void write(const QString& path, const Entry& entry) override { m_state.entries[path] = entry; }
    void clear(const QString& path) override { m_state.entries.remove(path); }

private:
    State& m_state;
};

QString accessibleName(QWidget* widget) {
    // Qt returns null for a widget without an accessible interface; the name is then empty and the
    // comparison fails instead of crashing.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// An entry the user made before Tavik added any. It must survive both adding and removing.
const QString userPath =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
// Taken from the same function the program uses, so the test looks where the entry is written.
const QString areaPath = gnome_keybindings::entryPath(HotKeyAction::captureArea);
// The value Ctrl+Alt is stored as: command stands for Ctrl here and option for Alt.
const quint32 ctrlAlt = CarbonModifier::command | CarbonModifier::option;

} // namespace

// The fake hot keys refuse the default shortcuts, so the window opens with its failure captions
// showing. Clicks on the row then pass through GnomeShortcuts into the memory store, and the tests
// compare gnomeState with what the window says.
class TestGnomeShortcutsRow final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> app;
    FakeLoginItem loginItem;
    MemoryKeybindingStore::State gnomeState;
    std::unique_ptr<GnomeShortcuts> gnome;
    std::unique_ptr<SettingsWindowController> controller;

    SettingsShortcutsSection* shortcuts() const { return controller->window()->shortcutsSection(); }
    // Searches the window's children by type and gives null where the window has no such row,
    // which the test for other desktops relies on.
    GnomeShortcutsRow* row() const { return controller->window()->findChild<GnomeShortcutsRow*>(); }

    // Reads gnomeState.available, so a test that changes it must do so before this call. With
    // GNOME and available false, the desktop does not count as binding the keys, though the window
    // still gets its GnomeShortcuts.
    void showWindow(WaylandDesktop desktop) {
        // As start-up does where GNOME runs the keys.
        app->shortcuts.setDesktopBindsKeys(desktop == WaylandDesktop::gnome &&
                                           gnomeState.available);
        // The GnomeShortcuts pointer decides whether the window has the row: null on other
        // desktops. The last function picks the failure text for the desktop under test.
        controller = std::make_unique<SettingsWindowController>(SettingsServices{
            app->shortcuts, loginItem, app->capture, app->clock, app->settings, [] {},
            desktop == WaylandDesktop::gnome ? gnome.get() : nullptr,
            [desktop](HotKeyAction action) { return hotKeyFailureText(desktop, action); }});
        controller->show();
        // A failing QVERIFY leaves this helper but not its caller, so the test goes on after a
        // failure here.
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    }

    // GNOME refuses every key to Tavik, the new ones too.
    void recordCtrlAltA() {
        // The refusal has to be in place before the keys are pressed, as the recording is meant to
        // meet it.
        app->hotKeys.refuse(VirtualKey::a, ctrlAlt, -100);
        ShortcutRecorder* area = shortcuts()->recorder(HotKeyAction::captureArea);
        // The click starts recording; the key press that follows is then taken as the new
        // shortcut.
        QTest::mouseClick(area, Qt::LeftButton);
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    }

private Q_SLOTS:
    void init() {
        app = std::make_unique<AppFixture>();
        // As in a Wayland session with no shortcuts of its own: nothing is taken.
        for (HotKeyAction action : allHotKeyActions) {
            const Shortcut shortcut = defaultShortcut(action);
            app->hotKeys.refuse(shortcut.keyCode, shortcut.modifiers, -100);
        }
        // Must come after the refusals. Registered before them, the defaults would be held and no
        // failure caption would show.
        app->shortcuts.registerAll();
        // One test object serves all test functions, so this also turns available on again after a
        // test that switched it off.
        gnomeState = {};
        gnomeState.paths = {userPath};
        gnomeState.entries[userPath] = {QStringLiteral("Terminal"),
                                        QStringLiteral("gnome-terminal"),
                                        QStringLiteral("<Super>t")};
        // The path given here comes back in single quotes at the start of each entry's command.
        gnome = std::make_unique<GnomeShortcuts>(
            std::make_unique<MemoryKeybindingStore>(gnomeState), QStringLiteral("/usr/bin/tavik"));
    }
    void cleanup() {
        // The window was given a plain pointer to gnome and is built on app's parts, so it goes
        // first.
        controller.reset();
        gnome.reset();
        app.reset();
    }

    void gnomeAddsAndRemovesItsShortcuts() {
        showWindow(WaylandDesktop::gnome);
        QLabel* failure = shortcuts()->failureCaption(HotKeyAction::captureArea);
        // Nothing is registered and nothing is added to GNOME yet, so the keys do not work and the
        // row says so.
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->text(),
                 hotKeyFailureText(WaylandDesktop::gnome, HotKeyAction::captureArea));

        QVERIFY(row());
        QVERIFY(row()->isVisible());
        QCOMPARE(row()->explanation()->text(), GnomeShortcutsRow::notAddedExplanation);
        QPushButton* button = row()->button();
        QCOMPARE(accessibleName(button), QStringLiteral("Add to GNOME Shortcuts"));

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(gnomeState.paths.size(), 5); // the user's own and Tavik's four
        QCOMPARE(gnomeState.entries.value(areaPath).binding, QStringLiteral("<Control><Shift>2"));
        // The command is the quoted program path followed by the word for the action, here area.
        QCOMPARE(gnomeState.entries.value(areaPath).command,
                 QStringLiteral("'/usr/bin/tavik' area"));
        QCOMPARE(row()->explanation()->text(), GnomeShortcutsRow::addedExplanation);
        QCOMPARE(accessibleName(button), QStringLiteral("Remove from GNOME Shortcuts"));

        // The same button now removes; its action and its name change with the state.
        QTest::mouseClick(button, Qt::LeftButton);
        // The whole list is compared: of the five paths the user's own is left. The area entry
        // must be gone from the entries too, not merely unlisted.
        QCOMPARE(gnomeState.paths, QStringList{userPath});
        QVERIFY(!gnomeState.entries.contains(areaPath));
        QCOMPARE(gnomeState.entries.value(userPath).command, QStringLiteral("gnome-terminal"));
        QCOMPARE(accessibleName(button), QStringLiteral("Add to GNOME Shortcuts"));
    }

    void addedShortcutsFollowTheSettings() {
        showWindow(WaylandDesktop::gnome);
        QTest::mouseClick(row()->button(), Qt::LeftButton);
        // Changed in the settings directly, not through the window or the row. Once added, the
        // entry must follow without another click.
        QVERIFY(app->shortcuts.setShortcut(
            {VirtualKey::a, CarbonModifier::command | CarbonModifier::shift},
            HotKeyAction::captureArea));
        QCOMPARE(gnomeState.entries.value(areaPath).binding, QStringLiteral("<Control><Shift>a"));
        app->shortcuts.reset(HotKeyAction::captureArea);
        QCOMPARE(gnomeState.entries.value(areaPath).binding, QStringLiteral("<Control><Shift>2"));
    }

    // Where GNOME binds the keys, a refusal by the hot keys does not undo a recording. The keys
    // are stored and wait for the entry that will run them.
    void gnomeKeepsARecordedShortcutBeforeItsAdded() {
        showWindow(WaylandDesktop::gnome);
        recordCtrlAltA();
        QCOMPARE(shortcuts()->recorder(HotKeyAction::captureArea)->text(),
                 QStringLiteral("Ctrl+Alt+A"));
        // No message, since the recording was accepted, but the caption stays: until the entries
        // are added nothing answers to the keys.
        QVERIFY(!shortcuts()->messageCaption()->isVisible());
        QVERIFY(shortcuts()->failureCaption(HotKeyAction::captureArea)->isVisible());
        // Stored: the next start reads it.
        ShortcutSettings reread(app->settings, app->center);
        // The inner parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(reread.shortcut(HotKeyAction::captureArea), (Shortcut{VirtualKey::a, ctrlAlt}));

        // Adding later writes the recorded keys, Ctrl+Alt+A, and not the default Ctrl+Shift+2.
        QTest::mouseClick(row()->button(), Qt::LeftButton);
        QCOMPARE(gnomeState.entries.value(areaPath).binding, QStringLiteral("<Control><Alt>a"));
    }

    void gnomeWritesARecordedShortcutIntoItsEntries() {
        showWindow(WaylandDesktop::gnome);
        QTest::mouseClick(row()->button(), Qt::LeftButton);
        // Adding the entries clears the captions of all actions at once, though the hot keys are
        // still refused.
        for (HotKeyAction action : allHotKeyActions)
            QVERIFY(!shortcuts()->failureCaption(action)->isVisible());
        recordCtrlAltA();
        QCOMPARE(shortcuts()->recorder(HotKeyAction::captureArea)->text(),
                 QStringLiteral("Ctrl+Alt+A"));
        QVERIFY(!shortcuts()->messageCaption()->isVisible());
        QVERIFY(!shortcuts()->failureCaption(HotKeyAction::captureArea)->isVisible());
        QCOMPARE(gnomeState.entries.value(areaPath).binding, QStringLiteral("<Control><Alt>a"));

        // Removed again, Tavik has no keys of its own here.
        QTest::mouseClick(row()->button(), Qt::LeftButton);
        QVERIFY(shortcuts()->failureCaption(HotKeyAction::captureArea)->isVisible());
    }

    // Two actions may not share keys on GNOME either. Ctrl+Shift+6 belongs to scrolling capture,
    // so area goes back to Ctrl+Shift+2 and the message names the holder.
    void gnomeStillRefusesAShortcutOfAnotherCapture() {
        showWindow(WaylandDesktop::gnome);
        ShortcutRecorder* area = shortcuts()->recorder(HotKeyAction::captureArea);
        QTest::mouseClick(area, Qt::LeftButton);
        QTest::keyClick(area, Qt::Key_6, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(area->text(), QStringLiteral("Ctrl+Shift+2"));
        QCOMPARE(shortcuts()->messageCaption()->text(),
                 QStringLiteral("Ctrl+Shift+6 is already used for \u201CScrolling capture\u201D."));
    }

    void gnomeWithoutItsSettingsSaysSo() {
        // Set before showWindow, which reads it. The row is still there, but with an explanation
        // in place of its button.
        gnomeState.available = false;
        showWindow(WaylandDesktop::gnome);
        QCOMPARE(row()->explanation()->text(), GnomeShortcutsRow::unavailableExplanation);
        QVERIFY(!row()->button()->isVisible());
    }

    void otherDesktopsShowTheReasonAndNoButton() {
        showWindow(WaylandDesktop::other);
        QVERIFY(!row());
        // Without a row to add the shortcuts, the caption names the command that the user can bind
        // in the desktop's own settings.
        QLabel* failure = shortcuts()->failureCaption(HotKeyAction::captureScrolling);
        QVERIFY(failure->isVisible());
        QVERIFY(failure->text().contains(QStringLiteral("\u201Ctavik scrolling\u201D")));
    }
};

QTEST_MAIN(TestGnomeShortcutsRow)
#include "test_gnome_shortcuts_row.moc"
