// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

struct xkb_keymap;

// The key that types `qtLetter` (Qt::Key_A to Qt::Key_Z, as a lower-case
// letter without Shift) in `layout` of `keymap`: where a command such as
// Ctrl+C is taken by the letter the user sees on the key rather than by a
// place on a US keyboard. Nothing when no key of that layout types the
// letter (a Cyrillic or Greek layout), so the caller keeps the US place.
std::optional<std::uint32_t> keycodeTypingLetter(xkb_keymap* keymap, std::uint32_t layout,
                                                 int qtLetter);
