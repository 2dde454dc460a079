// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "capture/PinSettings.h"
#include "output/RecentCaptures.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeSystemTray.h"
#include "upload/Uploader.h"
#include "windows/ScreenRecordingRow.h"
#include "windows/SettingsGeneralSection.h"
#include "windows/SettingsShortcutsSection.h"
#include "windows/SettingsWindowController.h"
#include "windows/ShortcutRecorder.h"
#include "windows/TrayMenuFooter.h"
#include "windows/UploadSettingsSection.h"
#include "windows/WindowRoles.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
constexpr quint32 ctrlShift = CarbonModifier::command | CarbonModifier::shift;
// Key codes as the settings and the hot keys hold them, which are not Qt::Key values. A's code is
// 0, so 0 is a key like the others and does not mean that none is set.
constexpr quint32 key1 = 18, key2 = 19, key6 = 22, keyA = 0;

// What a screen reader says the control is called, and what it says after.
QString accessibleName(QWidget* widget) {
    // Null for a widget without an accessible interface; the empty name then fails the comparison.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}
QString accessibleDescription(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Description) : QString();
}
} // namespace

// Each test gets a fresh fixture and a window already on screen. Clicks and keys go in through the
// widgets, and the results are read from the fakes: the keys held, the stored settings, the beeps
// and the chosen menu items. Rows of four actions share one ShortcutSettings, so many tests also
// check that the other rows did not change.
class TestSettingsWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> app;
    FakeLoginItem loginItem;
    // Counts the calls of the beep function that showWindow gives to the window.
    int beeps = 0;
    // The window gets a plain pointer to this tray, so the tray must stay until the controller is
    // gone.
    std::unique_ptr<FakeSystemTray> tray;
    // The tray menu's items chosen in the window, in order.
    QStringList chosen;
    std::unique_ptr<SettingsWindowController> controller;

    // Needs a controller, so it can be used after showWindow and not between a reset and the next
    // one.
    SettingsWindow* window() const { return controller->window(); }
    SettingsShortcutsSection* shortcuts() const { return window()->shortcutsSection(); }
    ShortcutRecorder* recorder(HotKeyAction action) const { return shortcuts()->recorder(action); }
    QToolButton* resetButton(HotKeyAction action) const { return shortcuts()->resetButton(action); }
    QCheckBox* loginSwitch() const { return window()->generalSection()->launchAtLoginSwitch(); }
    // On the box itself: a click right of the text misses a check box.
    void clickLoginSwitch() const {
        QTest::mouseClick(loginSwitch(), Qt::LeftButton, {},
                          QPoint(8, loginSwitch()->height() / 2));
    }

    // The raw value in the settings, invalid when nothing is stored and the default applies. The
    // text on a recorder cannot tell these two apart.
    QVariant stored(HotKeyAction action) const {
        return app->settings.value(ShortcutSettings::settingsKey(action));
    }
    // The ids 1 to 4 belong to the four actions. This shows that no hot key was left released
    // after a recording, but not which keys they have; tests compare those on their own.
    bool allHeld() const { return app->hotKeys.held.keys() == QList<quint32>{1, 2, 3, 4}; }

    void showWindow() {
        SettingsServices services{app->shortcuts, loginItem,     app->capture,
                                  app->clock,     app->settings, [this] { ++beeps; }};
        // Set after the list above, which fills the services by position.
        services.tray = tray.get();
        // The order is that of the footer's buttons: getting started, updates, quit. Each function
        // leaves a word in chosen, so a test sees which one ran and how often.
        services.trayMenuItems = {[this] { chosen << "getting started"; },
                                  [this] { chosen << "check for updates"; },
                                  [this] { chosen << "quit"; }};
        controller = std::make_unique<SettingsWindowController>(services);
        controller->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    TrayMenuFooter* footer() const { return window()->trayMenuFooter(); }

private Q_SLOTS:
    // Done once, before the first window is made.
    void initTestCase() { installWindowRoles(); }
    void init() {
        app = std::make_unique<AppFixture>();
        // The hot keys are held before the window opens. Tests that end a recording compare
        // against this state with allHeld.
        app->shortcuts.registerAll();
        loginItem = FakeLoginItem{};
        beeps = 0;
        // Made before showWindow, which passes the pointer on. This tray starts out available, so
        // the footer is hidden at first.
        tray = std::make_unique<FakeSystemTray>();
        chosen.clear();
        showWindow();
    }
    void cleanup() {
        // The window goes first, because it was given the tray and parts of app.
        controller.reset();
        tray.reset();
        app.reset();
    }

    // The recorder.

    void escapeCancelsAndRegistersAgain() {
        ShortcutRecorder* area = recorder(HotKeyAction::captureArea);
        QTest::mouseClick(area, Qt::LeftButton);
        QCOMPARE(area->text(), ShortcutRecorder::recordingText);
        // All four hot keys are released while recording. Otherwise a combination already in use
        // would start a capture and not reach the recorder.
        QVERIFY(app->hotKeys.held.isEmpty());
        QTest::keyClick(area, Qt::Key_Escape);
        QCOMPARE(area->text(), QStringLiteral("Ctrl+Shift+2"));
        QVERIFY(!area->isRecording());
        QVERIFY(allHeld());
        // Cancelling is no mistake: no message, no beep, and the old keys are back.
        QCOMPARE(app->shortcuts.message(), QString());
        QCOMPARE(beeps, 0);
    }

    // The second click ends the recording as Escape does; it does not start a new one.
    void aSecondClickCancels() {
        ShortcutRecorder* area = recorder(HotKeyAction::captureArea);
        QTest::mouseClick(area, Qt::LeftButton);
        QTest::mouseClick(area, Qt::LeftButton);
        QVERIFY(!area->isRecording());
        QVERIFY(allHeld());
    }

    void aKeyThatCannotFormAShortcutBeepsAndRecordingGoesOn() {
        ShortcutRecorder* area = recorder(HotKeyAction::captureArea);
        QTest::mouseClick(area, Qt::LeftButton);
        // A without a modifier cannot be a shortcut. The recorder beeps once and keeps listening,
        // so the next combination still counts.
        QTest::keyClick(area, Qt::Key_A);
        QCOMPARE(beeps, 1);
        QCOMPARE(area->text(), ShortcutRecorder::recordingText);
        // A modifier on its own is the start of a combination: no beep.
        QTest::keyPress(area, Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(beeps, 1);
        // Ctrl+A is complete, so this ends the recording, stores the keys and registers them under
        // id 1, the id of the area action.
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(area->text(), QStringLiteral("Ctrl+A"));
        // toUInt also gives 0, A's code, for a missing value, so the held combination is compared
        // as well.
        QCOMPARE(stored(HotKeyAction::captureArea).toMap().value("keyCode").toUInt(), keyA);
        QCOMPARE(app->hotKeys.held.value(1),
                 (FakeHotKeys::Combination{keyA, CarbonModifier::command}));
        QVERIFY(allHeld());
    }

    void anotherActionsShortcutIsRefusedWithTheMessage() {
        ShortcutRecorder* area = recorder(HotKeyAction::captureArea);
        QTest::mouseClick(area, Qt::LeftButton);
        // Ctrl+Shift+1 belongs to the full screen action. The recording ends, area keeps
        // Ctrl+Shift+2, and the message names the action that has the keys.
        QTest::keyClick(area, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(area->text(), QStringLiteral("Ctrl+Shift+2"));
        QLabel* message = shortcuts()->messageCaption();
        QVERIFY(message->isVisible());
        QCOMPARE(
            message->text(),
            QStringLiteral("Ctrl+Shift+1 is already used for \u201CCapture full screen\u201D."));
        QVERIFY(allHeld());
        // A new recording starts afresh.
        QTest::mouseClick(area, Qt::LeftButton);
        QVERIFY(!message->isVisible());
    }

    // Recording an action's present keys is not a clash with itself.
    void theActionsOwnShortcutIsStoredAgain() {
        ShortcutRecorder* area = recorder(HotKeyAction::captureArea);
        // At the start nothing is stored, as the default applies without an entry.
        QVERIFY(!stored(HotKeyAction::captureArea).isValid());
        QTest::mouseClick(area, Qt::LeftButton);
        QTest::keyClick(area, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(area->text(), QStringLiteral("Ctrl+Shift+2"));
        QCOMPARE(stored(HotKeyAction::captureArea).toMap().value("modifiers").toUInt(), ctrlShift);
        // The entry now exists but equals the default, so there is nothing to reset. The button
        // goes by the value and not by whether one is stored.
        QVERIFY(!resetButton(HotKeyAction::captureArea)->isVisible());
    }

    void aCombinationTheSystemRefusesKeepsTheOldOne() {
        // No other action has these keys; the refusal comes from the system, so the message is a
        // different one.
        app->hotKeys.refuse(keyA, CarbonModifier::command | CarbonModifier::option, 10);
        ShortcutRecorder* scrolling = recorder(HotKeyAction::captureScrolling);
        QTest::mouseClick(scrolling, Qt::LeftButton);
        QTest::keyClick(scrolling, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(scrolling->text(), QStringLiteral("Ctrl+Shift+6"));
        QCOMPARE(shortcuts()->messageCaption()->text(),
                 QStringLiteral("Ctrl+Alt+A is taken by the system or another app. "
                                "Try another one."));
        // Id 3 is the scrolling action. The refused attempt must end with its former combination
        // registered again, not just shown.
        QCOMPARE(app->hotKeys.held.value(3), (FakeHotKeys::Combination{key6, ctrlShift}));
    }

    void whileRecordingNoHotKeyStartsACapture() {
        QList<HotKeyAction> started;
        connect(&app->shortcuts, &ShortcutSettings::hotKeyPressed, this,
                [&](HotKeyAction action) { started << action; });
        ShortcutRecorder* full = recorder(HotKeyAction::captureFullScreen);
        QTest::mouseClick(full, Qt::LeftButton);
        // The press finds no holder because recording has released the hot keys, so it returns
        // false and no signal is sent.
        QVERIFY(!app->hotKeys.press(key2, ctrlShift));
        // The keys reach the recorder instead, and nothing else in the window.
        QTest::keyClick(window(), Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(started.isEmpty());
        // The message proves that the keys arrived: Ctrl+Shift+2 was tried for full screen and
        // found to belong to area.
        QCOMPARE(shortcuts()->messageCaption()->text(),
                 QStringLiteral("Ctrl+Shift+2 is already used for \u201CCapture area\u201D."));
    }

    void closingTheWindowEndsRecordingAndRegistersAgain() {
        ShortcutRecorder* area = recorder(HotKeyAction::captureArea);
        QTest::mouseClick(area, Qt::LeftButton);
        // Closing must not leave the recorder listening, or the hot keys would stay released with
        // no window in sight.
        window()->close();
        QVERIFY(!area->isRecording());
        QVERIFY(allHeld());
        // A key press after closing goes nowhere near the store.
        QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(app->shortcuts.shortcut(HotKeyAction::captureArea),
                 defaultShortcut(HotKeyAction::captureArea));
    }

    // One recorder listens at a time. Clicking another cancels the first without changing its
    // keys.
    void startingASecondRecorderEndsTheFirst() {
        ShortcutRecorder* area = recorder(HotKeyAction::captureArea);
        ShortcutRecorder* full = recorder(HotKeyAction::captureFullScreen);
        QTest::mouseClick(area, Qt::LeftButton);
        QTest::mouseClick(full, Qt::LeftButton);
        QVERIFY(!area->isRecording());
        QVERIFY(full->isRecording());
        // Ending the first recording must not leave the hot keys registered while the second one
        // listens.
        QVERIFY(app->hotKeys.held.isEmpty());
        QTest::keyClick(full, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(full->text(), QStringLiteral("Ctrl+K"));
        QCOMPARE(area->text(), QStringLiteral("Ctrl+Shift+2"));
        QVERIFY(allHeld());
    }

    // What the button says beside its name: the keys, that it listens, and
    // why the keys do not work when they do not.
    void theRecorderTellsAScreenReaderWhatItHolds() {
        // The name stays that of the action, while the description changes with the state: the
        // keys, the prompt while listening, or the keys followed by the reason they fail.
        ShortcutRecorder* area = recorder(HotKeyAction::captureArea);
        QCOMPARE(accessibleName(area), QStringLiteral("Capture area"));
        QCOMPARE(accessibleDescription(area), QStringLiteral("Ctrl+Shift+2"));
        QTest::mouseClick(area, Qt::LeftButton);
        QCOMPARE(accessibleDescription(area), QStringLiteral("Press keys…"));
        QTest::keyClick(area, Qt::Key_Escape);
        QCOMPARE(accessibleDescription(area), QStringLiteral("Ctrl+Shift+2"));

        // Keys that another action holds.
        QTest::mouseClick(area, Qt::LeftButton);
        QTest::keyClick(area, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
        // The keys that still hold come first, then the message. It belongs to the row where the
        // attempt was made, so the row that owns Ctrl+Shift+1 keeps its plain description.
        QCOMPARE(accessibleDescription(area),
                 QStringLiteral("Ctrl+Shift+2. Ctrl+Shift+1 is already used for "
                                "\u201CCapture full screen\u201D."));
        QCOMPARE(accessibleDescription(recorder(HotKeyAction::captureFullScreen)),
                 QStringLiteral("Ctrl+Shift+1"));
        // A new recording starts afresh, here or in another row.
        QTest::mouseClick(recorder(HotKeyAction::captureScrolling), Qt::LeftButton);
        QCOMPARE(accessibleDescription(area), QStringLiteral("Ctrl+Shift+2"));
        // Ends the recording in the scrolling row, so that the next step starts with the hot keys
        // registered.
        QTest::keyClick(window(), Qt::Key_Escape);

        // A hot key the system refused, with the caption under its row.
        app->hotKeys.refuse(key1, ctrlShift, 10);
        // Registering again is what makes the refusal set above take effect, as these keys were
        // already held.
        app->shortcuts.registerAll();
        QCOMPARE(accessibleDescription(recorder(HotKeyAction::captureFullScreen)),
                 "Ctrl+Shift+1. " + SettingsShortcutsSection::failureText);
        QCOMPARE(accessibleDescription(area), QStringLiteral("Ctrl+Shift+2"));
        // While it listens, it says only that.
        QTest::mouseClick(recorder(HotKeyAction::captureFullScreen), Qt::LeftButton);
        QCOMPARE(accessibleDescription(recorder(HotKeyAction::captureFullScreen)),
                 QStringLiteral("Press keys…"));
    }

    // The tray menu's other items, where no tray shows the menu.

    void theTrayMenuItemsAreOfferedOnlyWithoutATray_data() {
        QTest::addColumn<bool>("trayThere");
        QTest::newRow("a tray") << true;
        QTest::newRow("no tray") << false;
    }

    void theTrayMenuItemsAreOfferedOnlyWithoutATray() {
        QFETCH(bool, trayThere);
        // The old window goes before the tray changes and before showWindow. Without this, the new
        // window would be built while the old one is still there.
        controller.reset();
        tray->setAvailable(trayThere);
        showWindow();
        QVERIFY(footer());
        QCOMPARE(footer()->isVisible(), !trayThere);
        const QList<QPushButton*> items{footer()->gettingStartedButton(),
                                        footer()->checkForUpdatesButton(), footer()->quitButton()};
        QStringList names;
        for (QPushButton* item : items) {
            QCOMPARE(item->isVisible(), !trayThere);
            // The names are collected whether or not the buttons are shown, so both cases check
            // the same three in the same order.
            names << accessibleName(item);
        }
        QCOMPARE(names, (QStringList{"Getting Started…", "Check for Updates…", "Quit Tavik"}));
        // Below everything else, and not cut off.
        if (!trayThere) {
            // Checked only when shown, as a hidden footer is given no place in the layout.
            QVERIFY(footer()->geometry().top() > window()->uploadsSection()->geometry().bottom());
            QVERIFY(footer()->geometry().bottom() < window()->height());
        }
    }

    void theTrayMenuItemsFollowATrayHostThatComesOrGoes() {
        // Measured with the tray there, to compare with after the footer has come and gone.
        const int withTray = window()->height();
        QVERIFY(!footer()->isVisible());
        tray->setAvailable(false);
        QVERIFY(footer()->isVisible());
        // The footer shows at once, but the window's new size comes with later events, so wait for
        // it.
        QTRY_VERIFY(window()->height() > withTray);
        QVERIFY(footer()->geometry().bottom() < window()->height());
        tray->setAvailable(true);
        QVERIFY(!footer()->isVisible());
        // Back to exactly the former height: no empty space may remain where the footer was.
        QTRY_COMPARE(window()->height(), withTray);
    }

    // The tag of each case is the button's text, by which the test finds it. The column is the
    // word its function leaves in chosen.
    void eachTrayMenuItemDoesWhatTheMenuDoes_data() {
        QTest::addColumn<QString>("item");
        QTest::newRow("Getting Started…") << "getting started";
        QTest::newRow("Check for Updates…") << "check for updates";
        QTest::newRow("Quit Tavik") << "quit";
    }

    void eachTrayMenuItemDoesWhatTheMenuDoes() {
        QFETCH(QString, item);
        tray->setAvailable(false);
        // Stays null if no button has that text, and the check after the loop then fails before
        // the click.
        QPushButton* button = nullptr;
        for (QPushButton* candidate : footer()->findChildren<QPushButton*>())
            if (candidate->text() == QString::fromUtf8(QTest::currentDataTag()))
                button = candidate;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // The list holds exactly one word, so the click ran the right function once and no other.
        QCOMPARE(chosen, QStringList{item});
    }

    // The window and its rows.

    // A screen reader announces the window as one, not as a blank area.
    void readsAsAWindow() {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Window);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Tavik Settings"));
    }

    // Closing hides the window and does not delete it, so the same pointer must come back on the
    // second show.
    void oneWindowForTwoShows() {
        SettingsWindow* first = window();
        first->close();
        controller->show();
        QCOMPARE(window(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Tavik Settings"));
        QCOMPARE(first->width(), 460);
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Qt's list of top-level widgets includes hidden ones, so a second settings window would
        // be counted even if it were not shown. The cast gives null for other kinds of window,
        // which counts as false.
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return qobject_cast<SettingsWindow*>(w); }),
                 1);
    }

    void onlyAChangedRowShowsItsResetButton() {
        for (HotKeyAction action : allHotKeyActions)
            QVERIFY(!resetButton(action)->isVisible());
        QTest::mouseClick(recorder(HotKeyAction::captureArea), Qt::LeftButton);
        // Goes to the window while area is recording, so the shortcut becomes Ctrl+Alt+K.
        QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QToolButton* reset = resetButton(HotKeyAction::captureArea);
        QVERIFY(reset->isVisible());
        // The tip names the default that a click brings back, not the keys in use.
        QCOMPARE(reset->toolTip(), QStringLiteral("Reset to Ctrl+Shift+2"));
        QVERIFY(!resetButton(HotKeyAction::captureFullScreen)->isVisible());
        QVERIFY(!resetButton(HotKeyAction::captureScrolling)->isVisible());

        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(recorder(HotKeyAction::captureArea)->text(), QStringLiteral("Ctrl+Shift+2"));
        // Resetting removes the entry and does not store the default's value.
        QVERIFY(!stored(HotKeyAction::captureArea).isValid());
        QVERIFY(!reset->isVisible());
    }

    void aRefusedHotKeyShowsTheFailureUnderItsRow() {
        QLabel* caption = shortcuts()->failureCaption(HotKeyAction::captureFullScreen);
        QVERIFY(!caption->isVisible());
        // Measured before the caption appears, to see that the window grows.
        const int height = window()->height();
        app->hotKeys.refuse(key1, ctrlShift, 10);
        // The refusal alone changes nothing on screen; registering again is what turns it into a
        // caption under the row.
        app->shortcuts.registerAll();
        QVERIFY(caption->isVisible());
        QCOMPARE(caption->text(), QStringLiteral("This shortcut doesn't work \u2014 another app "
                                                 "is using it. Click and choose a new one."));
        QVERIFY(!shortcuts()->failureCaption(HotKeyAction::captureArea)->isVisible());
        // The window grows to show it, and nothing is cut off.
        QTRY_VERIFY(window()->height() > height);
        // The text wraps, so the height it needs depends on its width. Less than that would cut
        // off its last line.
        QVERIFY(caption->height() >= caption->heightForWidth(caption->width()));
        const QRect uploads = window()->uploadsSection()->geometry();
        QVERIFY(uploads.bottom() < window()->height());
        // The last section must not pay for the caption by being squeezed below the size it asks
        // for.
        QVERIFY(uploads.height() >= window()->uploadsSection()->sizeHint().height());
    }

    void aMessageOutlivesClosingTheWindow() {
        QTest::mouseClick(recorder(HotKeyAction::captureArea), Qt::LeftButton);
        // Ctrl+Shift+6 belongs to the scrolling action, so the attempt ends in a message and the
        // recording is over before the window closes.
        QTest::keyClick(window(), Qt::Key_6, Qt::ControlModifier | Qt::ShiftModifier);
        window()->close();
        controller->show();
        // Closing and showing again is not a new recording, and that is what clears a message.
        QVERIFY(shortcuts()->messageCaption()->isVisible());
        QVERIFY(shortcuts()->messageCaption()->text().endsWith("\u201CScrolling capture\u201D."));
    }

    void everyControlHasAnAccessibleName() {
        QCOMPARE(accessibleName(recorder(HotKeyAction::captureArea)),
                 QStringLiteral("Capture area"));
        QCOMPARE(accessibleName(recorder(HotKeyAction::captureScrolling)),
                 QStringLiteral("Scrolling capture"));
        QCOMPARE(accessibleName(resetButton(HotKeyAction::captureFullScreen)),
                 QStringLiteral("Reset to Ctrl+Shift+1"));
        QCOMPARE(accessibleName(loginSwitch()), QStringLiteral("Launch Tavik at login"));
        // Goes through all the window's child widgets, so a control added later is covered without
        // a change here.
        for (QWidget* control : window()->findChildren<QWidget*>()) {
            // Widgets that cannot take the focus, such as plain captions, need no name of their
            // own here.
            if (control->focusPolicy() == Qt::NoFocus)
                continue;
            // The class name in the output tells which control lacks a name.
            QVERIFY2(!accessibleName(control).isEmpty(), control->metaObject()->className());
        }
    }

    // General.

    void theLoginSwitchTurnsTheItemOnAndOff() {
        clickLoginSwitch();
        // Both sides are compared, the login item itself and the box, since either could change
        // without the other.
        QVERIFY(loginItem.enabled);
        QVERIFY(loginSwitch()->isChecked());
        clickLoginSwitch();
        QVERIFY(!loginItem.enabled);
        QVERIFY(!window()->generalSection()->loginErrorCaption()->isVisible());
    }

    void aRefusedLoginItemLeavesTheSwitchOffWithTheReason() {
        // With a refusal set, the fake login item turns the change down and gives this text as the
        // reason, which the caption repeats after its own words.
        loginItem.refusal = QStringLiteral("the folder /x/autostart can't be created.");
        clickLoginSwitch();
        QVERIFY(!loginSwitch()->isChecked());
        QLabel* error = window()->generalSection()->loginErrorCaption();
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(),
                 QStringLiteral("Couldn't change this: the folder /x/autostart can't be created."));
        // One click makes one attempt. Putting the switch back off must not count as a change by
        // the user and call the login item again.
        QCOMPARE(loginItem.changes, 1);
    }

    // Keeping recent captures: on at first, and turning it off deletes them
    // at once. A window made without a history has no such switch.
    void turningRecentCapturesOffClearsThem() {
        // The window of this fixture is made without a history, which is why the rest of the test
        // builds a section of its own.
        QCOMPARE(window()->generalSection()->keepRecentSwitch(), nullptr);
        FakeSystemLog log;
        RecentCaptures recent(app->dir.filePath(QStringLiteral("recent")), log);
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::green);
        recent.keep(image, 1, {}, app->clock.now());
        // The history writes in the background, so wait before counting the entries.
        recent.waitForWrites();
        QCOMPARE(recent.entries().size(), 1);

        // Uses the fixture's settings, so the stored value can be read back below.
        SettingsGeneralSection section(loginItem, &recent, app->settings);
        QCheckBox* keep = section.keepRecentSwitch();
        QVERIFY(keep);
        QVERIFY(keep->isChecked());
        QCOMPARE(accessibleName(keep), QStringLiteral("Keep recent captures"));
        keep->click();
        // Wait again, as the clearing must be finished before the entries are looked at.
        recent.waitForWrites();
        QVERIFY(recent.entries().isEmpty());
        QVERIFY(!recent.isKeeping());
        // Turning it off is stored as false and not by removing the key.
        QCOMPARE(app->settings.value(QLatin1String(keepRecentCapturesKey)), QVariant(false));
        keep->click();
        QVERIFY(recent.isKeeping());
        QCOMPARE(app->settings.value(QLatin1String(keepRecentCapturesKey)), QVariant(true));
    }

    // Pins are part of what a capture shows until the user says otherwise,
    // and the switch says what the settings file holds.
    void theHidePinsSwitchIsOffUntilTurnedOn() {
        QCheckBox* hide = window()->generalSection()->hidePinsSwitch();
        QCOMPARE(accessibleName(hide), QStringLiteral("Hide pins in captures"));
        QVERIFY(!hide->isChecked());
        // The setting is read through the function that the rest of the program can use, so the
        // switch and its readers must agree.
        QVERIFY(!hidesPinsInCaptures(app->settings));
        // The click is placed near the left edge, on the box, as in clickLoginSwitch.
        QTest::mouseClick(hide, Qt::LeftButton, {}, QPoint(8, hide->height() / 2));
        QVERIFY(hide->isChecked());
        QVERIFY(hidesPinsInCaptures(app->settings));
        QTest::mouseClick(hide, Qt::LeftButton, {}, QPoint(8, hide->height() / 2));
        QVERIFY(!hidesPinsInCaptures(app->settings));
    }

    // Uploads.

    void uploadAddresses_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://shots.example.org/tavik/" << true;
        QTest::newRow("http elsewhere") << "http://shots.example.org/" << false;
        // Plain http is accepted for the computer itself, by name or by address, in IPv4 and IPv6.
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8080/" << true;
        QTest::newRow("http on localhost") << "http://localhost:8080/" << true;
        QTest::newRow("http on ::1") << "http://[::1]:8080/" << true;
        // The host begins with localhost but is another one, so comparing the beginning of the
        // name would not be enough.
        QTest::newRow("http on a look-alike") << "http://localhost.example.org/" << false;
        QTest::newRow("no scheme") << "shots.example.org" << false;
        QTest::newRow("ftp") << "ftp://shots.example.org/" << false;
        // An empty address is valid: it takes the setting away.
        QTest::newRow("empty") << "" << true;
    }
    void uploadAddresses() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // An address is already stored, so a refused one can be seen to leave it alone.
        app->settings.setValue(Uploader::baseUrlKey, QStringLiteral("https://before.example.org/"));
        UploadSettingsSection* uploads = window()->uploadsSection();
        QLineEdit* field = uploads->baseUrlField();
        field->setFocus();
        // Typing must replace what is in the field, not add to it.
        field->selectAll();
        QTest::keyClicks(field, typed);
        // Return is what hands the typed address over for checking and storing.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(uploads->baseUrlProblemCaption()->isVisible(), !accepted);
        // Three outcomes: a refused address leaves the former one stored, an empty one removes the
        // key, and an accepted one is stored exactly as typed.
        if (!accepted)
            QCOMPARE(app->settings.value(Uploader::baseUrlKey).toString(),
                     QStringLiteral("https://before.example.org/"));
        else if (typed.isEmpty())
            QVERIFY(!app->settings.contains(Uploader::baseUrlKey));
        else
            QCOMPARE(app->settings.value(Uploader::baseUrlKey).toString(), typed);
    }

    void aPlainHttpAddressSaysWhy() {
        UploadSettingsSection* uploads = window()->uploadsSection();
        uploads->baseUrlField()->setFocus();
        QTest::keyClicks(uploads->baseUrlField(), QStringLiteral("http://shots.example.org/"));
        QTest::keyClick(uploads->baseUrlField(), Qt::Key_Return);
        // Only the beginning is compared; the rest of the wording may change.
        QVERIFY(uploads->baseUrlProblemCaption()->text().startsWith("Use an https:// address"));
    }

    void aCaFileMustHoldACertificate() {
        UploadSettingsSection* uploads = window()->uploadsSection();
        // The file exists and can be read, so the refusal must come from its content and not from
        // a missing file.
        QFile notPem(app->dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notPem.open(QIODevice::WriteOnly));
        notPem.write("not a certificate\n");
        // Closed before its name is typed, so that the text is on disk when the file is read.
        notPem.close();
        QLineEdit* field = uploads->caFileField();
        field->setFocus();
        QTest::keyClicks(field, notPem.fileName());
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(uploads->caFileProblemCaption()->isVisible());
        // A file that is turned down leaves no trace in the settings, and the caption beside the
        // field tells the user.
        QVERIFY(!app->settings.contains(Uploader::caCertificatesKey));
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
