// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeSystemLog.h"
#include "shortcuts/HotKeyCenter.h"
#include "shortcuts/ShortcutSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {
// The mask 256 + 512 = 768, which the stored entries and call strings below spell out as a number.
constexpr quint32 cmdShift = CarbonModifier::command | CarbonModifier::shift;

// Builds a stored entry in the form the settings use. An invalid QVariant leaves its key out
// altogether, so entry(20, QVariant()) has a key code but no modifiers, which is how the
// incomplete entries are made.
QVariantMap entry(const QVariant& keyCode, const QVariant& modifiers) {
    QVariantMap map;
    if (keyCode.isValid())
        map.insert(QStringLiteral("keyCode"), keyCode);
    if (modifiers.isValid())
        map.insert(QStringLiteral("modifiers"), modifiers);
    return map;
}
} // namespace

// The store works on a real INI file in a temporary directory, but registers its keys with a fake
// platform. A test can therefore check one change in each place it should reach: the store's own
// answer, the held combination and the entry on disk. Refusals are scripted on the fake, and a
// restart is played by opening the file again.
class TestShortcutSettings : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<FakeHotKeys> hotKeys;
    std::unique_ptr<FakeSystemLog> log;
    std::unique_ptr<HotKeyCenter> center;

    QString settingsPath() const { return dir->filePath(QStringLiteral("Tavik.conf")); }

    // Tests that need an existing entry write it to the settings before they call this, as it
    // would be there when the program starts.
    std::unique_ptr<ShortcutSettings> makeStore() {
        return std::make_unique<ShortcutSettings>(*settings, *center);
    }

    // What a later run of the program would read.
    QVariant storedOnDisk(HotKeyAction action) {
        // Pending changes have to be in the file before a second QSettings opens it. A missing
        // entry comes back as an invalid QVariant, which the tests take to mean that nothing is
        // stored.
        settings->sync();
        QSettings reread(settingsPath(), QSettings::IniFormat);
        return reread.value(ShortcutSettings::settingsKey(action));
    }

private Q_SLOTS:
    void init() {
        // The directory comes first because the path of the settings file is made from it.
        dir = std::make_unique<QTemporaryDir>();
        settings = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        hotKeys = std::make_unique<FakeHotKeys>();
        log = std::make_unique<FakeSystemLog>();
        center = std::make_unique<HotKeyCenter>(*hotKeys, *log);
    }
    void cleanup() {
        // The reverse of the order in init. The center goes before the fakes it was built on.
        // QSettings writes unsaved changes when it is destroyed, so it has to go while its
        // directory still exists.
        center.reset();
        log.reset();
        hotKeys.reset();
        settings.reset();
        dir.reset();
    }

    void aFreshInstallationUsesTheFactoryShortcutsAndWritesNothing() {
        auto store = makeStore();
        store->registerAll();
        QCOMPARE(store->shortcut(HotKeyAction::captureArea), (Shortcut{19, cmdShift}));
        QCOMPARE(store->shortcut(HotKeyAction::captureFullScreen), (Shortcut{18, cmdShift}));
        QCOMPARE(store->shortcut(HotKeyAction::captureScrolling), (Shortcut{22, cmdShift}));
        QCOMPARE(store->shortcut(HotKeyAction::captureWindow), (Shortcut{20, cmdShift}));
        // The ids follow the order of the actions: area 1, full screen 2, scrolling 3 and window
        // 4.
        QCOMPARE(hotKeys->calls, (QStringList{"register 1 19 768 -> 0", "register 2 18 768 -> 0",
                                              "register 3 22 768 -> 0", "register 4 20 768 -> 0"}));
        QVERIFY(store->failed().isEmpty());
        settings->sync();
        // Using a factory shortcut must not store it. With nothing to write, even the file is not
        // created.
        QVERIFY(settings->allKeys().isEmpty());
        QVERIFY(!QFileInfo::exists(settingsPath()));
    }

    // An entry counts only as a whole: it needs both numbers, each an integer that fits into 32
    // unsigned bits. If one is unusable, the other is not kept either, and the factory shortcut
    // stands in for both.
    void storedEntries_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Shortcut>("expected");
        const Shortcut factory{19, cmdShift};
        const quint32 max = std::numeric_limits<quint32>::max();
        // Key code 0 is a real key, A, and must not be taken for a missing value. The mask is 4096
        // for Super plus 256 for Ctrl, 4352.
        QTest::newRow("Ctrl+Super+A") << QVariant(entry(0, 4096 + 256)) << Shortcut{0, 4352};
        QTest::newRow("unsigned and 64-bit integers")
            << QVariant(entry(QVariant::fromValue(20u), QVariant::fromValue(qlonglong(768))))
            << Shortcut{20, 768};
        // Loading checks type and range only. No key has the code 4294967295, yet the entry is
        // taken as it stands.
        QTest::newRow("largest unsigned 32-bit")
            << QVariant(entry(QVariant::fromValue(qlonglong(max)), 256)) << Shortcut{max, 256};
        QTest::newRow("other keys ignored")
            << QVariant(QVariantMap{{"keyCode", 21}, {"modifiers", 768}, {"extra", "x"}})
            << Shortcut{21, 768};
        QTest::newRow("not a dictionary") << QVariant(QStringLiteral("19")) << factory;
        QTest::newRow("integer, not a dictionary") << QVariant(19) << factory;
        QTest::newRow("no modifiers") << QVariant(entry(20, QVariant())) << factory;
        QTest::newRow("no key code") << QVariant(entry(QVariant(), 768)) << factory;
        // QVariant would readily turn the text 20 into a number, so the type of the value has to
        // be checked before it is converted. The same goes for the fraction and the boolean below.
        QTest::newRow("key code as text") << QVariant(entry(QStringLiteral("20"), 768)) << factory;
        QTest::newRow("key code fractional") << QVariant(entry(20.5, 768)) << factory;
        QTest::newRow("modifiers boolean") << QVariant(entry(20, true)) << factory;
        QTest::newRow("negative key code") << QVariant(entry(-1, 768)) << factory;
        // The value is 4294967296, one too many for 32 bits. Cut down to quint32 it would become
        // 0, a mask without modifiers.
        QTest::newRow("modifiers above 32 bits")
            << QVariant(entry(20, QVariant::fromValue(qlonglong(max) + 1))) << factory;
    }
    void storedEntries() {
        QFETCH(QVariant, stored);
        QFETCH(Shortcut, expected);
        // The key is spelled out rather than taken from settingsKey, so the test also holds the
        // name under which users' entries are found.
        settings->setValue(QStringLiteral("hotkey.captureArea"), stored);
        settings->sync();
        // Read back through a fresh QSettings, as the next start would.
        settings = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        auto store = makeStore();
        QCOMPARE(store->shortcut(HotKeyAction::captureArea), expected);
        // An unusable entry is left in place.
        QCOMPARE(settings->value(QStringLiteral("hotkey.captureArea")), stored);
    }

    void anAcceptedShortcutIsRegisteredAndStored() {
        auto store = makeStore();
        store->registerAll();
        // The spy starts after registerAll, so it counts only what setShortcut emits.
        QSignalSpy changed(store.get(), &ShortcutSettings::shortcutsChanged);
        // Ctrl+Super+A, with the mask 4096 + 256 = 4352 that is expected below.
        const Shortcut next{0, CarbonModifier::control | CarbonModifier::command};
        QVERIFY(store->setShortcut(next, HotKeyAction::captureArea));
        QCOMPARE(store->shortcut(HotKeyAction::captureArea), next);
        QCOMPARE(hotKeys->held.value(1), (FakeHotKeys::Combination{0, 4352}));
        QCOMPARE(changed.count(), 1);
        QVERIFY(store->message().isEmpty());
        QCOMPARE(storedOnDisk(HotKeyAction::captureArea),
                 QVariant(QVariantMap{{"keyCode", 0}, {"modifiers", 4352}}));
        // The next start reads it back.
        settings = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        // A new store on the reopened file has nothing but the entry to go by.
        QCOMPARE(makeStore()->shortcut(HotKeyAction::captureArea), next);
    }

    // An action does not conflict with itself. The shortcut is written although it equals the
    // factory one, so from then on the action has an entry of its own.
    void settingTheOwnCurrentShortcutSucceedsAndStoresIt() {
        auto store = makeStore();
        QVERIFY(store->setShortcut({18, cmdShift}, HotKeyAction::captureFullScreen));
        QCOMPARE(storedOnDisk(HotKeyAction::captureFullScreen),
                 QVariant(QVariantMap{{"keyCode", 18}, {"modifiers", 768}}));
    }

    // A shortcut in use by another action is refused with a message that names this action. The
    // last column, if valid, is stored for full screen beforehand, to set up two actions with the
    // same shortcut.
    void conflicts_data() {
        QTest::addColumn<HotKeyAction>("action");
        QTest::addColumn<Shortcut>("shortcut");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("fullScreenEntry");
        QTest::newRow("area takes full screen's")
            << HotKeyAction::captureArea << Shortcut{18, cmdShift}
            << QStringLiteral("Ctrl+Shift+1 is already used for \u201CCapture full screen\u201D.")
            << QVariant();
        // Full screen shares area's shortcut, so only the action order decides.
        QTest::newRow("scrolling finds area first")
            << HotKeyAction::captureScrolling << Shortcut{19, cmdShift}
            << QStringLiteral("Ctrl+Shift+2 is already used for \u201CCapture area\u201D.")
            << QVariant(entry(19, 768));
        QTest::newRow("full screen takes scrolling's")
            << HotKeyAction::captureFullScreen << Shortcut{22, cmdShift}
            << QStringLiteral("Ctrl+Shift+6 is already used for \u201CScrolling capture\u201D.")
            << QVariant();
    }
    void conflicts() {
        QFETCH(HotKeyAction, action);
        QFETCH(Shortcut, shortcut);
        QFETCH(QString, message);
        QFETCH(QVariant, fullScreenEntry);
        // An invalid value means no entry at all, so full screen then keeps its factory shortcut.
        if (fullScreenEntry.isValid())
            settings->setValue(QStringLiteral("hotkey.captureFullScreen"), fullScreenEntry);
        const QVariant storedBefore = storedOnDisk(action);
        auto store = makeStore();
        const Shortcut before = store->shortcut(action);
        // Taken just before the attempt, to compare with afterwards.
        const QStringList callsBefore = hotKeys->calls;
        QSignalSpy messageChanged(store.get(), &ShortcutSettings::messageChanged);
        QVERIFY(!store->setShortcut(shortcut, action));
        QCOMPARE(store->message(), message);
        QCOMPARE(messageChanged.count(), 1);
        QCOMPARE(store->shortcut(action), before);
        // The conflict is found before the platform is asked: nothing was released or registered,
        // so the current hot key has no gap.
        QCOMPARE(hotKeys->calls, callsBefore);
        QCOMPARE(storedOnDisk(action), storedBefore);
        // The log is for refusals by the platform; a conflict between actions only gives the
        // message.
        QVERIFY(log->lines.isEmpty());
    }

    void aRefusedShortcutRollsBack() {
        // The entry differs from the factory shortcut, key code 19, so the test can tell a return
        // to the previous shortcut from a return to the default.
        settings->setValue(QStringLiteral("hotkey.captureArea"), entry(21, 768));
        auto store = makeStore();
        store->registerAll();
        hotKeys->refuse(0, CarbonModifier::command, 10);
        QVERIFY(!store->setShortcut({0, CarbonModifier::command}, HotKeyAction::captureArea));
        QCOMPARE(store->message(),
                 QStringLiteral("Ctrl+A is taken by the system or another app. Try another one."));
        QCOMPARE(store->shortcut(HotKeyAction::captureArea), (Shortcut{21, 768}));
        // A refused registration drops the old combination in the center, so the store has to
        // register 21 again for it to be held here.
        QCOMPARE(hotKeys->held.value(1), (FakeHotKeys::Combination{21, 768}));
        // The action works again with its old shortcut, so it does not count as failed.
        QVERIFY(!store->hasFailed(HotKeyAction::captureArea));
        QCOMPARE(storedOnDisk(HotKeyAction::captureArea), QVariant(entry(21, 768)));
        QCOMPARE(log->lines, QStringList{"Tavik: failed to register hotkey Ctrl+A, status 10"});
    }

    // With setDesktopBindsKeys on, a refusal by the platform no longer decides. setShortcut
    // returns true, stores the shortcut and gives no message, where it would otherwise roll back.
    void whereTheDesktopBindsTheKeysARefusedShortcutIsKept() {
        auto store = makeStore();
        store->setDesktopBindsKeys(true);
        store->registerAll();
        hotKeys->refuse(0, CarbonModifier::command, -100);
        QVERIFY(store->setShortcut({0, CarbonModifier::command}, HotKeyAction::captureArea));
        QVERIFY(store->message().isEmpty());
        QCOMPARE(store->shortcut(HotKeyAction::captureArea),
                 (Shortcut{0, CarbonModifier::command}));
        // The refusal is not forgotten, though: the action is still listed as failed.
        QVERIFY(store->hasFailed(HotKeyAction::captureArea));
        QCOMPARE(storedOnDisk(HotKeyAction::captureArea),
                 QVariant(entry(0, CarbonModifier::command)));
    }

    void aRefusalAtStartMarksTheActionFailed() {
        hotKeys->refuse(18, cmdShift, 10);
        auto store = makeStore();
        QSignalSpy failedChanged(store.get(), &ShortcutSettings::failedChanged);
        store->registerAll();
        QCOMPARE(store->failed(), QList<HotKeyAction>{HotKeyAction::captureFullScreen});
        // How often the signal comes while all actions are registered is left open; it only has to
        // come.
        QVERIFY(failedChanged.count() >= 1);
        // The store does not give up the shortcut on its own.
        QCOMPARE(store->shortcut(HotKeyAction::captureFullScreen), (Shortcut{18, cmdShift}));
        store->unregisterAll();
        // Unregistering releases the keys but does not clear the failure. Only the successful
        // registration below does that.
        QCOMPARE(store->failed(), QList<HotKeyAction>{HotKeyAction::captureFullScreen});
        QVERIFY(hotKeys->held.isEmpty());
        hotKeys->allow(18, cmdShift);
        QVERIFY(store->registerHotKey(HotKeyAction::captureFullScreen));
        QVERIFY(store->failed().isEmpty());
    }

    void resetRemovesTheEntryAndRegistersTheFactoryShortcut() {
        auto store = makeStore();
        QVERIFY(store->setShortcut({21, cmdShift}, HotKeyAction::captureScrolling));
        QVERIFY(storedOnDisk(HotKeyAction::captureScrolling).isValid());
        // Key code 19 belongs to the area capture, so this attempt fails and leaves a message,
        // which the reset then has to clear.
        QVERIFY(!store->setShortcut({19, cmdShift}, HotKeyAction::captureScrolling));
        QVERIFY(!store->message().isEmpty());
        QVERIFY(store->reset(HotKeyAction::captureScrolling));
        QVERIFY(store->message().isEmpty());
        QCOMPARE(store->shortcut(HotKeyAction::captureScrolling), (Shortcut{22, cmdShift}));
        QCOMPARE(hotKeys->held.value(3), (FakeHotKeys::Combination{22, cmdShift}));
        // Reset removes the entry instead of writing the factory values into it, so the file is as
        // if the user had never chosen.
        QVERIFY(!storedOnDisk(HotKeyAction::captureScrolling).isValid());
    }

    // Area has been given 22, which is the factory key of scrolling, so resetting scrolling makes
    // both want the same combination. The reset goes ahead nonetheless and leaves it to the
    // platform, which refuses here.
    void resetIsNotCheckedForConflicts() {
        settings->setValue(QStringLiteral("hotkey.captureArea"), entry(22, 768));
        settings->setValue(QStringLiteral("hotkey.captureScrolling"), entry(20, 768));
        auto store = makeStore();
        hotKeys->refuse(22, cmdShift, 10);
        QVERIFY(!store->reset(HotKeyAction::captureScrolling));
        // Unlike setShortcut, reset does not go back to the previous shortcut, 20. The factory one
        // stays, marked as failed, and without a message.
        QCOMPARE(store->shortcut(HotKeyAction::captureScrolling), (Shortcut{22, cmdShift}));
        QCOMPARE(store->failed(), QList<HotKeyAction>{HotKeyAction::captureScrolling});
        QVERIFY(store->message().isEmpty());
    }

    void aPressStartsTheCaptureOfItsAction() {
        auto store = makeStore();
        store->registerAll();
        QSignalSpy pressed(store.get(), &ShortcutSettings::hotKeyPressed);
        // Scrolling moves from its factory shortcut to F5 alone, so the press below also shows
        // that a changed shortcut still leads to its own action.
        QVERIFY(store->setShortcut({96, 0}, HotKeyAction::captureScrolling));
        hotKeys->press(96, 0);
        hotKeys->press(18, cmdShift);
        // Presses are delivered later through the event loop, so both signals have to be waited
        // for.
        QTRY_COMPARE(pressed.count(), 2);
        // The first index picks the signal, the second its argument. The signals come in the order
        // of the presses.
        QCOMPARE(pressed.at(0).at(0).value<HotKeyAction>(), HotKeyAction::captureScrolling);
        QCOMPARE(pressed.at(1).at(0).value<HotKeyAction>(), HotKeyAction::captureFullScreen);
    }
};

QTEST_GUILESS_MAIN(TestShortcutSettings)
#include "test_shortcut_settings.moc"
