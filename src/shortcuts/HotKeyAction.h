// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/Shortcut.h"

#include <QString>

#include <array>
#include <optional>

// The captures that can be started from anywhere in the system. The order of
// the cases is the order of settings rows, of registration at start-up and of
// conflict checks; a new one goes last, so that the identifiers of the others
// stay what they were.
enum class HotKeyAction { captureArea, captureFullScreen, captureScrolling, captureWindow };

inline constexpr std::size_t hotKeyActionCount = 4;
inline constexpr std::array<HotKeyAction, hotKeyActionCount> allHotKeyActions{
    HotKeyAction::captureArea, HotKeyAction::captureFullScreen, HotKeyAction::captureScrolling,
    HotKeyAction::captureWindow};

// The case name; it is also the persistence key part ("hotkey." + raw value).
QString rawValue(HotKeyAction action);
std::optional<HotKeyAction> hotKeyActionFromRawValue(const QString& raw);
QString title(HotKeyAction action);
// Position in the case order plus one: the identifier of the system-wide hot key.
quint32 hotKeyID(HotKeyAction action);
Shortcut defaultShortcut(HotKeyAction action);
// Position in the case order, for tables indexed by action.
inline constexpr std::size_t indexOf(HotKeyAction action) {
    return std::size_t(action);
}
