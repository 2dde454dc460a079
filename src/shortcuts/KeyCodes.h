// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtCore/qnamespace.h>
#include <QtGlobal>

#include <optional>
#include <span>

class QKeyEvent;

// Keys are stored as macOS virtual key codes (the physical position on an ANSI
// keyboard) and modifiers as the Carbon mask, so that one settings format
// serves every platform. On Linux the command bit stands for Ctrl, option for
// Alt, control for Super; shift is Shift.
namespace CarbonModifier {
inline constexpr quint32 command = 256;
inline constexpr quint32 shift = 512;
inline constexpr quint32 option = 2048;
inline constexpr quint32 control = 4096;
} // namespace CarbonModifier

// The virtual key codes that code outside the tables refers to by name.
namespace VirtualKey {
inline constexpr quint32 a = 0;
inline constexpr quint32 s = 1;
inline constexpr quint32 z = 6;
inline constexpr quint32 c = 8;
inline constexpr quint32 digit1 = 18;
inline constexpr quint32 digit2 = 19;
inline constexpr quint32 digit3 = 20;
inline constexpr quint32 digit6 = 22;
inline constexpr quint32 returnKey = 36;
inline constexpr quint32 space = 49;
inline constexpr quint32 deleteKey = 51;
inline constexpr quint32 escape = 53;
inline constexpr quint32 keypadEnter = 76;
inline constexpr quint32 f5 = 96;
inline constexpr quint32 f12 = 111;
inline constexpr quint32 forwardDelete = 117;
} // namespace VirtualKey

// One physical key: its virtual key code, the X11 keycode that the evdev
// driver gives it (evdev code + 8), its XKB key name (which finds the keycode
// on any server and layout) and the Qt key it produces on a US layout.
struct PhysicalKey {
    quint32 virtualKeyCode;
    quint32 x11Keycode;
    const char* xkbName;
    int qtKey;
};

// Every key that can be part of a shortcut, plus the keys the editor binds.
std::span<const PhysicalKey> physicalKeys();
const PhysicalKey* physicalKeyForVirtualKeyCode(quint32 virtualKeyCode);
std::optional<quint32> virtualKeyCodeForX11Keycode(quint32 x11Keycode);

// The physical key of a key event. X11 reports the keycode as the native scan
// code; events without one (synthesised by tests, or from platforms that give
// no scan code) fall back to the Qt key as a US layout places it. Keypad keys
// are never confused with the main block.
std::optional<quint32> virtualKeyCode(const QKeyEvent& event);

// The letter of a command (Ctrl plus a letter), as the Qt key of that letter
// (Qt::Key_A to Qt::Key_Z): the letter the active layout puts on the key, as
// Qt and GTK applications match their shortcuts, so that Ctrl+Z undoes on the
// key labelled Z of a French keyboard and virtual keyboards with a keymap of
// their own are understood. Where the layout gives the key a letter of
// another script (Cyrillic, Greek, Arabic ...), the letter at that key's place
// on a US keyboard. Nothing for a key that is no letter (a digit, punctuation,
// an accented Latin letter).
std::optional<int> commandLetter(int layoutKey, std::optional<quint32> physicalKey);
std::optional<int> commandLetter(const QKeyEvent& event);

// Ctrl, Shift, Alt and Super of a Qt modifier set as the Carbon mask; Caps
// Lock, keypad and the other flags are not part of it.
quint32 carbonModifiers(Qt::KeyboardModifiers modifiers);
