// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/LetterKeys.h"

#include <QtCore/qnamespace.h>

#include <xkbcommon/xkbcommon.h>

// Walks the keycodes upward and returns the first whose unshifted symbols in the layout include
// the wanted letter, or nothing for a null keymap or a key outside A to Z.
std::optional<std::uint32_t> keycodeTypingLetter(xkb_keymap* keymap, std::uint32_t layout,
                                                 int qtLetter) {
    if (!keymap || qtLetter < Qt::Key_A || qtLetter > Qt::Key_Z)
        return std::nullopt;
    // Both ranges are alphabetical: Qt::Key_C, two past Qt::Key_A, becomes XKB_KEY_a + 2.
    const xkb_keysym_t wanted = XKB_KEY_a + xkb_keysym_t(qtLetter - Qt::Key_A);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
         ++key) {
        if (key > 255) // beyond what the core protocol can grab
            break;
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &symbols);
        for (int i = 0; i < count; ++i)
            if (symbols[i] == wanted)
                return key;
    }
    return std::nullopt;
}
