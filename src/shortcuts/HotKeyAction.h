// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/Shortcut.h"

#include <QString>

#include <array>
#include <optional>

// The three captures that can be started from anywhere in the system. The
// order of the cases is the order of settings rows, of registration at start-up
// and of conflict checks.
enum class HotKeyAction { captureArea, captureFullScreen, captureScrolling };

inline constexpr std::array<HotKeyAction, 3> allHotKeyActions{
    HotKeyAction::captureArea, HotKeyAction::captureFullScreen, HotKeyAction::captureScrolling};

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
