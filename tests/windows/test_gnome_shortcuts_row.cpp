#include "app/AppFixture.h"

#include "platform/fake/FakeLoginItem.h"
#include "platform/wayland/GnomeKeybindings.h"
#include "platform/wayland/GnomeShortcuts.h"
#include "platform/wayland/WaylandDesktop.h"
#include "windows/GnomeShortcutsRow.h"
#include "windows/SettingsShortcutsSection.h"
#include "windows/SettingsWindowController.h"

#include <QAccessible>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTest>

namespace {

// GNOME's custom shortcuts in memory.
class MemoryKeybindingStore final : public CustomKeybindingStore {
public:
    struct State {
        bool available = true;
        QStringList paths;
        QMap<QString, Entry> entries;
    };
    explicit MemoryKeybindingStore(State& state) : m_state(state) {}

    bool isAvailable() const override { return m_state.available; }
    QStringList paths() const override { return m_state.paths; }
    void setPaths(const QStringList& paths) override { m_state.paths = paths; }
    void write(const QString& path, const Entry& entry) override { m_state.entries[path] = entry; }
    void clear(const QString& path) override { m_state.entries.remove(path); }

private:
    State& m_state;
};

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

const QString userPath =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
const QString areaPath = gnome_keybindings::entryPath(HotKeyAction::captureArea);

} // namespace

class TestGnomeShortcutsRow final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> app;
    FakeLoginItem loginItem;
    MemoryKeybindingStore::State gnomeState;
    std::unique_ptr<GnomeShortcuts> gnome;
    std::unique_ptr<SettingsWindowController> controller;

    SettingsShortcutsSection* shortcuts() const { return controller->window()->shortcutsSection(); }
    GnomeShortcutsRow* row() const { return controller->window()->findChild<GnomeShortcutsRow*>(); }

    void showWindow(WaylandDesktop desktop) {
        controller = std::make_unique<SettingsWindowController>(SettingsServices{
            app->shortcuts, loginItem, app->capture, app->clock, app->settings, [] {},
            desktop == WaylandDesktop::gnome ? gnome.get() : nullptr,
            [desktop](HotKeyAction action) { return hotKeyFailureText(desktop, action); }});
        controller->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    }

private Q_SLOTS:
    void init() {
        app = std::make_unique<AppFixture>();
        // As in a Wayland session with no shortcuts of its own: nothing is taken.
        for (HotKeyAction action : allHotKeyActions) {
            const Shortcut shortcut = defaultShortcut(action);
            app->hotKeys.refuse(shortcut.keyCode, shortcut.modifiers, -100);
        }
        app->shortcuts.registerAll();
        gnomeState = {};
        gnomeState.paths = {userPath};
        gnomeState.entries[userPath] = {QStringLiteral("Terminal"),
                                        QStringLiteral("gnome-terminal"),
                                        QStringLiteral("<Super>t")};
        gnome = std::make_unique<GnomeShortcuts>(
            std::make_unique<MemoryKeybindingStore>(gnomeState), QStringLiteral("/usr/bin/tavik"));
    }
    void cleanup() {
        controller.reset();
        gnome.reset();
        app.reset();
    }

    void gnomeAddsAndRemovesItsShortcuts() {
        showWindow(WaylandDesktop::gnome);
        QLabel* failure = shortcuts()->failureCaption(HotKeyAction::captureArea);
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->text(),
                 hotKeyFailureText(WaylandDesktop::gnome, HotKeyAction::captureArea));

        QVERIFY(row());
        QVERIFY(row()->isVisible());
        QCOMPARE(row()->explanation()->text(), GnomeShortcutsRow::notAddedExplanation);
        QPushButton* button = row()->button();
        QCOMPARE(accessibleName(button), QStringLiteral("Add to GNOME Shortcuts"));

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(gnomeState.paths.size(), 4);
        QCOMPARE(gnomeState.entries.value(areaPath).binding, QStringLiteral("<Control><Shift>2"));
        QCOMPARE(gnomeState.entries.value(areaPath).command,
                 QStringLiteral("'/usr/bin/tavik' area"));
        QCOMPARE(row()->explanation()->text(), GnomeShortcutsRow::addedExplanation);
        QCOMPARE(accessibleName(button), QStringLiteral("Remove from GNOME Shortcuts"));

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(gnomeState.paths, QStringList{userPath});
        QVERIFY(!gnomeState.entries.contains(areaPath));
        QCOMPARE(gnomeState.entries.value(userPath).command, QStringLiteral("gnome-terminal"));
        QCOMPARE(accessibleName(button), QStringLiteral("Add to GNOME Shortcuts"));
    }

    void addedShortcutsFollowTheSettings() {
        showWindow(WaylandDesktop::gnome);
        QTest::mouseClick(row()->button(), Qt::LeftButton);
        QVERIFY(app->shortcuts.setShortcut(
            {VirtualKey::a, CarbonModifier::command | CarbonModifier::shift},
            HotKeyAction::captureArea));
        QCOMPARE(gnomeState.entries.value(areaPath).binding, QStringLiteral("<Control><Shift>a"));
        app->shortcuts.reset(HotKeyAction::captureArea);
        QCOMPARE(gnomeState.entries.value(areaPath).binding, QStringLiteral("<Control><Shift>2"));
    }

    void gnomeWithoutItsSettingsSaysSo() {
        gnomeState.available = false;
        showWindow(WaylandDesktop::gnome);
        QCOMPARE(row()->explanation()->text(), GnomeShortcutsRow::unavailableExplanation);
        QVERIFY(!row()->button()->isVisible());
    }

    void otherDesktopsShowTheReasonAndNoButton() {
        showWindow(WaylandDesktop::other);
        QVERIFY(!row());
        QLabel* failure = shortcuts()->failureCaption(HotKeyAction::captureScrolling);
        QVERIFY(failure->isVisible());
        QVERIFY(failure->text().contains(QStringLiteral("\u201Ctavik scrolling\u201D")));
    }
};

QTEST_MAIN(TestGnomeShortcutsRow)
#include "test_gnome_shortcuts_row.moc"
