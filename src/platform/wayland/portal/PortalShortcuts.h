// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/HotKeyAction.h"
#include "shortcuts/Shortcut.h"

#include <QString>

#include <optional>

// How Tavik's captures appear in the desktop's global shortcuts portal
// (org.freedesktop.portal.GlobalShortcuts), apart from D-Bus.

// The shortcut's id in the portal session. KDE keeps it as the action's name
// in its shortcut settings, so it never changes between versions.
QString portalShortcutId(HotKeyAction action);
std::optional<HotKeyAction> hotKeyActionForPortalShortcutId(const QString& id);

// What the desktop's shortcut settings list for the action.
QString portalShortcutDescription(HotKeyAction action);

// The shortcut in the portal's trigger syntax: the modifiers CTRL, ALT,
// SHIFT and LOGO joined by "+" to the XKB keysym name of the key as a US
// layout places it ("CTRL+SHIFT+2"). None for a key without a keysym name.
std::optional<QString> portalTrigger(const Shortcut& shortcut);

// The shortcut as one Qt key combination (Qt::Key_2 | Qt::ControlModifier |
// Qt::ShiftModifier): how KDE's kglobalaccel holds and reports keys. None for
// a key Qt has no name for.
std::optional<int> qtKeyCombination(const Shortcut& shortcut);
