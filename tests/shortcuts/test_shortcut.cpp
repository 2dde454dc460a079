// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/HotKeyAction.h"
#include "shortcuts/KeyCodes.h"
#include "shortcuts/Shortcut.h"

#include <QKeyEvent>
#include <QTest>

using OptionalShortcut = std::optional<Shortcut>;
Q_DECLARE_METATYPE(OptionalShortcut)
using OptionalSequence = std::optional<QKeySequence>;
// QTest keeps column values as metatypes, so the optional must be declared as one before it can be
// a data column.
Q_DECLARE_METATYPE(OptionalSequence)

namespace {
// The masks carry macOS names but stand for other keys here: command is shown as Ctrl, option as
// Alt and control as Super. So cmd is the Ctrl key in these tests, and ctrl is the Super key.
constexpr quint32 cmd = CarbonModifier::command;
constexpr quint32 shift = CarbonModifier::shift;
constexpr quint32 opt = CarbonModifier::option;
constexpr quint32 ctrl = CarbonModifier::control;

// X keeps the Caps Lock state in bit 1 of the native modifiers.
constexpr quint32 x11LockMask = 0x2;

// Builds a key press as the recorder would get it. The scan code is an X11 keycode, and 0 means
// that the event has none. With the default key, Qt::Key_unknown, only the scan code can identify
// the key.
QKeyEvent keyDown(quint32 scanCode, Qt::KeyboardModifiers modifiers, int key = Qt::Key_unknown,
                  quint32 nativeModifiers = 0) {
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, nativeModifiers);
}

// Returns 0 for a key without a physical position, the same value that marks an event without a
// scan code. A caller that needs the physical path has to check for 0 first.
quint32 scanCodeOf(quint32 virtualKeyCode) {
    const PhysicalKey* key = physicalKeyForVirtualKeyCode(virtualKeyCode);
    return key ? key->x11Keycode : 0;
}
} // namespace

// The tests follow a shortcut through its forms: a key press becomes a virtual key code and a
// modifier mask, and these become display text or a menu key sequence. The last tests cover the
// fixed values of the actions that own the shortcuts. Nothing here registers a hot key.
class TestShortcut : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyNamedKeyRoundTripsThroughAKeyPress_data() {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("name");
        // The rows below come from the table itself, so a key dropped from it would merely lose
        // its row. The fixed count makes such a loss fail, and must be changed together with the
        // table.
        QCOMPARE(keyNames().size(), 69);
        for (auto it = keyNames().cbegin(); it != keyNames().cend(); ++it)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(it.value()).arg(it.key())))
                << it.key() << it.value();
    }
    // Goes from the virtual key code to the scan code, and lets the key press find the way back. A
    // wrong entry in either direction gives another code or none.
    void everyNamedKeyRoundTripsThroughAKeyPress() {
        QFETCH(quint32, code);
        QFETCH(QString, name);
        const quint32 scanCode = scanCodeOf(code);
        QVERIFY2(scanCode != 0, "every recordable key has a physical position");
        const OptionalShortcut recorded =
            Shortcut::fromKeyEvent(keyDown(scanCode, Qt::ControlModifier));
        QVERIFY(recorded);
        QCOMPARE(recorded->keyCode, code);
        QCOMPARE(recorded->modifiers, cmd);
        // The name in the table is used unchanged in both styles; only the modifier in front of it
        // differs.
        QCOMPARE(recorded->displayString(KeyTextStyle::glyphs), QStringLiteral("\u2318") + name);
        QCOMPARE(recorded->displayString(), QStringLiteral("Ctrl+") + name);
    }

    // Both lookups depend on this table, so a duplicate in a column would make one key hide
    // another.
    void physicalKeysAreOneToOne() {
        QSet<quint32> virtualCodes, x11Codes;
        QSet<QByteArray> xkbNames;
        for (const PhysicalKey& key : physicalKeys()) {
            virtualCodes.insert(key.virtualKeyCode);
            x11Codes.insert(key.x11Keycode);
            xkbNames.insert(key.xkbName);
            QCOMPARE(virtualKeyCodeForX11Keycode(key.x11Keycode), key.virtualKeyCode);
        }
        // A set drops duplicates, so it is as large as the table only if no value occurs twice.
        QCOMPARE(virtualCodes.size(), qsizetype(physicalKeys().size()));
        QCOMPARE(x11Codes.size(), qsizetype(physicalKeys().size()));
        QCOMPARE(xkbNames.size(), qsizetype(physicalKeys().size()));
    }

    // A letter or Space needs Ctrl, Alt or Super, and Shift alone is not enough because that is
    // ordinary typing. Function keys such as F5 and F13 may stand alone. Escape, Delete, F16, Home
    // and the keypad keys are refused even with modifiers that would do for a letter.
    void combinationsAcceptedOrRefused_data() {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("A with Shift only") << 0u << shift << false;
        QTest::newRow("A alone") << 0u << 0u << false;
        QTest::newRow("A with Alt") << 0u << opt << true;
        QTest::newRow("A with Super") << 0u << ctrl << true;
        QTest::newRow("Space with Shift only") << 49u << shift << false;
        QTest::newRow("F5 alone") << 96u << 0u << true;
        QTest::newRow("F12 with Shift") << 111u << shift << true;
        QTest::newRow("F13 alone") << 105u << 0u << true;
        QTest::newRow("F1 alone") << 122u << 0u << true;
        QTest::newRow("Escape with Ctrl") << VirtualKey::escape << cmd << false;
        QTest::newRow("Escape alone") << VirtualKey::escape << 0u << false;
        QTest::newRow("Delete with Ctrl") << VirtualKey::deleteKey << cmd << false;
        QTest::newRow("Forward Delete with Ctrl") << VirtualKey::forwardDelete << cmd << false;
        QTest::newRow("keypad Enter with Ctrl") << VirtualKey::keypadEnter << cmd << false;
        QTest::newRow("keypad 1 with Ctrl") << 83u << cmd << false;
        QTest::newRow("F16 alone") << 106u << 0u << false;
        QTest::newRow("F16 with Ctrl+Alt+Super") << 106u << (cmd | opt | ctrl) << false;
        QTest::newRow("Home with Ctrl") << 115u << cmd << false;
    }
    void combinationsAcceptedOrRefused() {
        QFETCH(quint32, code);
        QFETCH(quint32, mask);
        QFETCH(bool, accepted);
        const OptionalShortcut result = Shortcut::fromKey(code, mask);
        // QCOMPARE leaves the function when it fails, so the result surely holds a value where it
        // is dereferenced below.
        QCOMPARE(result.has_value(), accepted);
        if (accepted)
            QCOMPARE(*result, (Shortcut{code, mask}));
    }

    void keyPressesOutsideTheTableAreRefused_data() {
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // With every modifier held, a refusal can only be due to the key, not to a missing
        // modifier.
        const Qt::KeyboardModifiers all =
            Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier;
        QTest::newRow("Escape") << 9u << int(Qt::Key_Escape) << all;
        QTest::newRow("keypad 1") << 87u << int(Qt::Key_1) << (all | Qt::KeypadModifier);
        QTest::newRow("keypad Enter") << 104u << int(Qt::Key_Enter) << all;
        QTest::newRow("F16") << 194u << int(Qt::Key_F16) << all;
        QTest::newRow("Page Up") << 112u << int(Qt::Key_PageUp) << all;
        QTest::newRow("Control itself") << 37u << int(Qt::Key_Control) << all;
        // Without a scan code, only the keypad flag separates this key from the 1 of the digit
        // row, which could be recorded.
        QTest::newRow("keypad 1 without scan code")
            << 0u << int(Qt::Key_1) << (all | Qt::KeypadModifier);
    }
    void keyPressesOutsideTheTableAreRefused() {
        QFETCH(quint32, scanCode);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QCOMPARE(Shortcut::fromKeyEvent(keyDown(scanCode, modifiers, key)), std::nullopt);
    }

    void capsLockIsIgnored() {
        // The A key is pressed twice with Ctrl, the second time with the native bits 0x2 and 0x4
        // set, together 6. The Caps Lock bit must not reach the recorded modifiers.
        const quint32 keyA = scanCodeOf(VirtualKey::a);
        const OptionalShortcut plain = Shortcut::fromKeyEvent(keyDown(keyA, Qt::ControlModifier));
        const OptionalShortcut locked = Shortcut::fromKeyEvent(
            keyDown(keyA, Qt::ControlModifier, Qt::Key_A, x11LockMask | 0x4));
        // Two empty results would compare equal as well, so the first has to be known to hold a
        // shortcut.
        QVERIFY(plain);
        QCOMPARE(locked, plain);
        QCOMPARE(plain->modifiers, cmd);
    }

    void thePhysicalKeyWinsOverTheCharacter() {
        // On an AZERTY layout the key in the A position types Q.
        const OptionalShortcut result = Shortcut::fromKeyEvent(
            keyDown(scanCodeOf(VirtualKey::a), Qt::ControlModifier, Qt::Key_Q));
        QVERIFY(result);
        // Had the character decided, the code of the Q key would be here.
        QCOMPARE(result->keyCode, VirtualKey::a);
    }

    // An event without a scan code leaves only the character, which is traced back to its key on a
    // US keyboard. With Shift, the 2 key types @, so @ has to give 19, the code of the 2 key.
    // Backtab likewise gives 48, the code of Tab.
    void keyPressesWithoutScanCodeUseTheUsLayout_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<quint32>("code");
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << 8u;
        QTest::newRow("Ctrl+Shift+2 as @")
            << int(Qt::Key_At) << (Qt::ControlModifier | Qt::ShiftModifier) << 19u;
        QTest::newRow("Shift+Tab as Backtab")
            << int(Qt::Key_Backtab) << (Qt::ControlModifier | Qt::ShiftModifier) << 48u;
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 36u;
        // Finding a key is separate from accepting it. Keypad Enter gets its code 76 here, apart
        // from Return with 36, although it is refused as a shortcut.
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 76u;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << 51u;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << 117u;
    }
    void keyPressesWithoutScanCodeUseTheUsLayout() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(quint32, code);
        QCOMPARE(virtualKeyCode(keyDown(0, modifiers, key)), code);
    }

    // The two styles order the modifiers differently. The glyphs run control, option, shift,
    // command, while the words run Ctrl, Alt, Shift, Super. As command is Ctrl, the same bit comes
    // last in one style and first in the other.
    void displayForms_data() {
        QTest::addColumn<Shortcut>("shortcut");
        QTest::addColumn<QString>("glyphs");
        QTest::addColumn<QString>("words");
        QTest::newRow("area default")
            << Shortcut{19, cmd | shift} << u"\u21E7\u23182"_qs << u"Ctrl+Shift+2"_qs;
        QTest::newRow("every modifier")
            << Shortcut{40, cmd | opt | ctrl | shift} << u"\u2303\u2325\u21E7\u2318K"_qs
            << u"Ctrl+Alt+Shift+Super+K"_qs;
        QTest::newRow("Ctrl+Alt+Super+K") << Shortcut{40, cmd | opt | ctrl}
                                          << u"\u2303\u2325\u2318K"_qs << u"Ctrl+Alt+Super+K"_qs;
        QTest::newRow("lone F5") << Shortcut{96, 0} << u"F5"_qs << u"F5"_qs;
        QTest::newRow("Shift+F12") << Shortcut{111, shift} << u"\u21E7F12"_qs << u"Shift+F12"_qs;
        // Return has no word of its own: its arrow glyph is used in both styles.
        QTest::newRow("Shift+Return")
            << Shortcut{36, shift} << u"\u21E7\u21A9"_qs << u"Shift+\u21A9"_qs;
        // A code without a name still gives readable text, with a question mark in the key's
        // place.
        QTest::newRow("unknown key") << Shortcut{200, cmd} << u"\u2318?"_qs << u"Ctrl+?"_qs;
        // A stored mask may hold bits beyond the four modifiers. They stay in the shortcut but do
        // not show in its text.
        QTest::newRow("other bits ignored")
            << Shortcut{0, cmd | 0x10000} << u"\u2318A"_qs << u"Ctrl+A"_qs;
    }
    void displayForms() {
        QFETCH(Shortcut, shortcut);
        QFETCH(QString, glyphs);
        QFETCH(QString, words);
        QCOMPARE(shortcut.displayString(KeyTextStyle::glyphs), glyphs);
        QCOMPARE(shortcut.displayString(KeyTextStyle::words), words);
        // Without an argument the style is words.
        QCOMPARE(shortcut.displayString(), words);
    }

    // Not every shortcut has a menu equivalent. F5 alone is a valid hot key, for example, yet
    // gives none, and neither do Space and Tab with Ctrl.
    void menuEquivalents_data() {
        QTest::addColumn<Shortcut>("shortcut");
        QTest::addColumn<OptionalSequence>("expected");
        QTest::newRow("Ctrl+Shift+2")
            << Shortcut{19, cmd | shift}
            << OptionalSequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_2));
        QTest::newRow("Ctrl+Space") << Shortcut{49, cmd} << OptionalSequence();
        QTest::newRow("Tab") << Shortcut{48, cmd} << OptionalSequence();
        QTest::newRow("F5") << Shortcut{96, 0} << OptionalSequence();
        QTest::newRow("unknown") << Shortcut{200, cmd} << OptionalSequence();
        QTest::newRow("Alt+A") << Shortcut{0, opt}
                               << OptionalSequence(QKeySequence(Qt::ALT | Qt::Key_A));
        // The control mask is the Super key, which Qt calls META.
        QTest::newRow("Super+Return")
            << Shortcut{36, ctrl} << OptionalSequence(QKeySequence(Qt::META | Qt::Key_Return));
        QTest::newRow("Ctrl+Left")
            << Shortcut{123, cmd} << OptionalSequence(QKeySequence(Qt::CTRL | Qt::Key_Left));
        QTest::newRow("Ctrl+grave")
            << Shortcut{50, cmd} << OptionalSequence(QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft));
    }
    void menuEquivalents() {
        QFETCH(Shortcut, shortcut);
        QFETCH(OptionalSequence, expected);
        // An absent sequence is not the same as an empty QKeySequence, so the optional itself is
        // compared.
        QCOMPARE(shortcut.menuKeyEquivalent(), expected);
    }

    void menuEquivalentTextMatchesTheDisplayText() {
        // The menu shows Qt's rendering; for single-character keys it must
        // read like the rest of the interface.
        const Shortcut area = defaultShortcut(HotKeyAction::captureArea);
        // The portable form has fixed English modifier names, whereas the native form depends on
        // platform and language. The dereference relies on the default having an equivalent, as
        // the Ctrl+Shift+2 row above requires.
        QCOMPARE(area.menuKeyEquivalent()->toString(QKeySequence::PortableText),
                 area.displayString());
    }

    // The raw value is also the end of the settings key, as in hotkey.captureArea, so a renamed
    // one would no longer find what users have stored. The id is the number under which the hot
    // key is registered.
    void actions_data() {
        QTest::addColumn<HotKeyAction>("action");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<Shortcut>("factory");
        QTest::newRow("area") << HotKeyAction::captureArea << u"captureArea"_qs
                              << u"Capture area"_qs << 1u << Shortcut{19, 768};
        QTest::newRow("full screen") << HotKeyAction::captureFullScreen << u"captureFullScreen"_qs
                                     << u"Capture full screen"_qs << 2u << Shortcut{18, 768};
        QTest::newRow("scrolling") << HotKeyAction::captureScrolling << u"captureScrolling"_qs
                                   << u"Scrolling capture"_qs << 3u << Shortcut{22, 768};
    }
    void actions() {
        QFETCH(HotKeyAction, action);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QFETCH(quint32, id);
        QFETCH(Shortcut, factory);
        QCOMPARE(rawValue(action), raw);
        QCOMPARE(hotKeyActionFromRawValue(raw), action);
        // The fetched variable hides the function of the same name, hence the leading colons.
        QCOMPARE(::title(action), title);
        QCOMPARE(hotKeyID(action), id);
        QCOMPARE(defaultShortcut(action), factory);
    }

    void unknownRawValuesMapToNoAction() {
        // The lookup is case-sensitive: one small letter in place of the capital A is enough for
        // no match.
        QCOMPARE(hotKeyActionFromRawValue(u"capturearea"_qs), std::nullopt);
        QCOMPARE(hotKeyActionFromRawValue(QString()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestShortcut)
#include "test_shortcut.moc"
