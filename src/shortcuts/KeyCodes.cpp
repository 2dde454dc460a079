// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/KeyCodes.h"

#include <QChar>

#include <QHash>
#include <QKeyEvent>

#include <array>

namespace {

// Row order means nothing to the lookups, which go through indexes(). The virtual codes, X11
// keycodes and Qt keys must each stay unique, because a later row with the same value would
// replace the earlier one there. The array size must follow the rows: one row too few leaves a
// zeroed entry at the end, which would take over virtual code 0, the A key.
constexpr std::array<PhysicalKey, 75> table{{
    {0, 38, "AC01", Qt::Key_A},
    {1, 39, "AC02", Qt::Key_S},
    {2, 40, "AC03", Qt::Key_D},
    {3, 41, "AC04", Qt::Key_F},
    {4, 43, "AC06", Qt::Key_H},
    {5, 42, "AC05", Qt::Key_G},
    {6, 52, "AB01", Qt::Key_Z},
    {7, 53, "AB02", Qt::Key_X},
    {8, 54, "AB03", Qt::Key_C},
    {9, 55, "AB04", Qt::Key_V},
    {11, 56, "AB05", Qt::Key_B},
    {12, 24, "AD01", Qt::Key_Q},
    {13, 25, "AD02", Qt::Key_W},
    {14, 26, "AD03", Qt::Key_E},
    {15, 27, "AD04", Qt::Key_R},
    {16, 29, "AD06", Qt::Key_Y},
    {17, 28, "AD05", Qt::Key_T},
    {18, 10, "AE01", Qt::Key_1},
    {19, 11, "AE02", Qt::Key_2},
    {20, 12, "AE03", Qt::Key_3},
    {21, 13, "AE04", Qt::Key_4},
    {22, 15, "AE06", Qt::Key_6},
    {23, 14, "AE05", Qt::Key_5},
    {24, 21, "AE12", Qt::Key_Equal},
    {25, 18, "AE09", Qt::Key_9},
    {26, 16, "AE07", Qt::Key_7},
    {27, 20, "AE11", Qt::Key_Minus},
    {28, 17, "AE08", Qt::Key_8},
    {29, 19, "AE10", Qt::Key_0},
    {30, 35, "AD12", Qt::Key_BracketRight},
    {31, 32, "AD09", Qt::Key_O},
    {32, 30, "AD07", Qt::Key_U},
    {33, 34, "AD11", Qt::Key_BracketLeft},
    {34, 31, "AD08", Qt::Key_I},
    {35, 33, "AD10", Qt::Key_P},
    {36, 36, "RTRN", Qt::Key_Return},
    {37, 46, "AC09", Qt::Key_L},
    {38, 44, "AC07", Qt::Key_J},
    {39, 48, "AC11", Qt::Key_Apostrophe},
    {40, 45, "AC08", Qt::Key_K},
    {41, 47, "AC10", Qt::Key_Semicolon},
    {42, 51, "BKSL", Qt::Key_Backslash},
    {43, 59, "AB08", Qt::Key_Comma},
    {44, 61, "AB10", Qt::Key_Slash},
    {45, 57, "AB06", Qt::Key_N},
    {46, 58, "AB07", Qt::Key_M},
    {47, 60, "AB09", Qt::Key_Period},
    {48, 23, "TAB", Qt::Key_Tab},
    {49, 65, "SPCE", Qt::Key_Space},
    {50, 49, "TLDE", Qt::Key_QuoteLeft},
    {51, 22, "BKSP", Qt::Key_Backspace},
    {53, 9, "ESC", Qt::Key_Escape},
    {76, 104, "KPEN", Qt::Key_Enter},
    {96, 71, "FK05", Qt::Key_F5},
    {97, 72, "FK06", Qt::Key_F6},
    {98, 73, "FK07", Qt::Key_F7},
    {99, 69, "FK03", Qt::Key_F3},
    {100, 74, "FK08", Qt::Key_F8},
    {101, 75, "FK09", Qt::Key_F9},
    {103, 95, "FK11", Qt::Key_F11},
    {105, 191, "FK13", Qt::Key_F13},
    {107, 192, "FK14", Qt::Key_F14},
    {109, 76, "FK10", Qt::Key_F10},
    {111, 96, "FK12", Qt::Key_F12},
    {113, 193, "FK15", Qt::Key_F15},
    {117, 119, "DELE", Qt::Key_Delete},
    {118, 70, "FK04", Qt::Key_F4},
    {120, 68, "FK02", Qt::Key_F2},
    {122, 67, "FK01", Qt::Key_F1},
    {123, 113, "LEFT", Qt::Key_Left},
    {124, 114, "RGHT", Qt::Key_Right},
    {125, 116, "DOWN", Qt::Key_Down},
    {126, 111, "UP", Qt::Key_Up},
    // Keys the editor does not bind and shortcuts may not use; listed so that
    // a press of them is recognised rather than mistaken for another key.
    {115, 110, "HOME", Qt::Key_Home},
    {119, 115, "END", Qt::Key_End},
}};

// What Shift turns the keys of the US layout into, so that a synthesised
// Shift+2 (reported as Qt::Key_At) still names the 2 key.
constexpr std::array<std::pair<int, int>, 21> shiftedUsKeys{{
    {Qt::Key_Exclam, Qt::Key_1},
    {Qt::Key_At, Qt::Key_2},
    {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},
    {Qt::Key_Percent, Qt::Key_5},
    {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},
    {Qt::Key_Asterisk, Qt::Key_8},
    {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0},
    {Qt::Key_Underscore, Qt::Key_Minus},
    {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
    {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_Bar, Qt::Key_Backslash},
    {Qt::Key_Colon, Qt::Key_Semicolon},
    {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
    {Qt::Key_Less, Qt::Key_Comma},
    {Qt::Key_Greater, Qt::Key_Period},
    {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
}};

// Hashes over the table for each direction a lookup takes. The pointers lead to rows of the table
// itself, which lasts as long as the program, so they never dangle.
struct Indexes {
    QHash<quint32, const PhysicalKey*> byVirtual;
    QHash<quint32, quint32> virtualByX11;
    QHash<int, quint32> virtualByQtKey;
};

// Built on the first call and only read afterwards; the language makes the initialisation of a
// local static safe against two threads arriving together.
const Indexes& indexes() {
    static const Indexes built = [] {
        Indexes result;
        for (const PhysicalKey& key : table) {
            result.byVirtual.insert(key.virtualKeyCode, &key);
            result.virtualByX11.insert(key.x11Keycode, key.virtualKeyCode);
            result.virtualByQtKey.insert(key.qtKey, key.virtualKeyCode);
        }
        // Runs after the loop above because it reads what that loop inserted: Key_At looks up
        // Key_2 and gets 19. A plain key missing from the table would yield 0, which is the code
        // of A, so each right-hand key needs a row there.
        for (const auto& [shifted, plain] : shiftedUsKeys)
            result.virtualByQtKey.insert(shifted, result.virtualByQtKey.value(plain));
        // Shift+Tab arrives as Backtab.
        result.virtualByQtKey.insert(Qt::Key_Backtab, result.virtualByQtKey.value(Qt::Key_Tab));
        return result;
    }();
    return built;
}

} // namespace

std::span<const PhysicalKey> physicalKeys() {
    return table;
}

// Null for a code the table does not list, such as 10; callers have to check. The row is owned by
// the table.
const PhysicalKey* physicalKeyForVirtualKeyCode(quint32 virtualKeyCode) {
    return indexes().byVirtual.value(virtualKeyCode, nullptr);
}

// Searches instead of asking for a default value, since 0 is a real answer: keycode 38 gives 0,
// the A key, while an unlisted keycode gives none.
std::optional<quint32> virtualKeyCodeForX11Keycode(quint32 x11Keycode) {
    const auto& byX11 = indexes().virtualByX11;
    const auto found = byX11.constFind(x11Keycode);
    if (found == byX11.constEnd())
        return std::nullopt;
    return *found;
}

// A scan code decides alone. If its keycode is not in the table the answer is none, with no second
// try by Qt key; a keypad 1 would otherwise pass for the 1 of the main block, as both report
// Key_1.
std::optional<quint32> virtualKeyCode(const QKeyEvent& event) {
    if (event.nativeScanCode() != 0)
        return virtualKeyCodeForX11Keycode(event.nativeScanCode());
    // Without a scan code the keypad flag is all that tells keypad digits and
    // operators apart from the main block; only keypad Enter has a code here.
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    // Keypad digits and operators share their Qt keys with the main block, so the hash below would
    // name the wrong key for them.
    if (keypad && event.key() != Qt::Key_Enter)
        return std::nullopt;
    // Qt reports the main Return key as Key_Return, so Key_Enter without the keypad flag matches
    // no listed key.
    if (!keypad && event.key() == Qt::Key_Enter)
        return std::nullopt;
    // Also holds the shifted US characters and Backtab: Key_At gives 19, and Backtab gives 48 like
    // Tab.
    const auto& byQt = indexes().virtualByQtKey;
    const auto found = byQt.constFind(event.key());
    if (found == byQt.constEnd())
        return std::nullopt;
    return *found;
}

// The layout's own letter wins, and the physical key is consulted only for a letter of another
// script. With a Russian layout, the key at the place of Z reports U+042F; that is a Cyrillic
// letter, so physical code 6 leads to Key_Z.
std::optional<int> commandLetter(int layoutKey, std::optional<quint32> physicalKey) {
    if (layoutKey >= Qt::Key_A && layoutKey <= Qt::Key_Z)
        return layoutKey;
    // Qt keys of printable characters are their code points.
    if (layoutKey <= 0 || layoutKey > 0xffff)
        return std::nullopt;
    // The range check above keeps this cast from cutting off bits; Qt's special keys, such as the
    // arrows, lie above 0xffff and have already been turned away.
    const QChar character{char16_t(layoutKey)};
    // Digits and punctuation fail the letter test. An accented Latin letter such as U+00C9 fails
    // the script test, so it does not borrow the US letter at its place.
    if (!character.isLetter() || character.script() == QChar::Script_Latin || !physicalKey)
        return std::nullopt;
    const PhysicalKey* key = physicalKeyForVirtualKeyCode(*physicalKey);
    // Some scripts put letters where a US keyboard has punctuation. A Cyrillic letter on the key
    // of code 33 finds Key_BracketLeft here, which is no command letter.
    if (!key || key->qtKey < Qt::Key_A || key->qtKey > Qt::Key_Z)
        return std::nullopt;
    return key->qtKey;
}

std::optional<int> commandLetter(const QKeyEvent& event) {
    return commandLetter(event.key(), virtualKeyCode(event));
}

// Translates flag by flag, because Qt's bits have other values than the Carbon ones. Ctrl+Shift
// becomes 256 + 512 = 768, and a press without any of the four gives 0.
quint32 carbonModifiers(Qt::KeyboardModifiers modifiers) {
    quint32 mask = 0;
    if (modifiers.testFlag(Qt::ControlModifier))
        mask |= CarbonModifier::command;
    if (modifiers.testFlag(Qt::ShiftModifier))
        mask |= CarbonModifier::shift;
    if (modifiers.testFlag(Qt::AltModifier))
        mask |= CarbonModifier::option;
    if (modifiers.testFlag(Qt::MetaModifier))
        mask |= CarbonModifier::control;
    return mask;
}
