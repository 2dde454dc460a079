// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/KeyCodes.h"

#include <QHash>
#include <QKeySequence>
#include <QSet>
#include <QString>

#include <optional>

class QKeyEvent;

// How a shortcut is written for the user: the macOS glyphs (⇧⌘2) or the
// modifier words of Linux desktops (Ctrl+Shift+2).
enum class KeyTextStyle { glyphs, words };

// A key combination: a virtual key code and a Carbon modifier mask.
struct Shortcut {
    quint32 keyCode = 0;
    quint32 modifiers = 0;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;

    // The text shown for the shortcut everywhere in the interface; a key code
    // without a name reads "?".
    QString displayString(KeyTextStyle style = KeyTextStyle::words) const;

    // The menu's key equivalent, or none for keys whose name is not a single
    // character (Space, Tab, function keys) and for unknown keys.
    std::optional<QKeySequence> menuKeyEquivalent() const;

    // The shortcut a key press would record, or none when the key is not in
    // keyNames or the combination is not allowed (a plain or Shift-only key
    // other than F1-F15).
    static std::optional<Shortcut> fromKey(quint32 virtualKeyCode, quint32 carbonMask);
    static std::optional<Shortcut> fromKeyEvent(const QKeyEvent& event);
};

// The keys that may be recorded, with their display names (69 entries).
const QHash<quint32, QString>& keyNames();
// F1 to F15: these may form a shortcut without Ctrl, Alt or Super.
const QSet<quint32>& functionKeyCodes();
