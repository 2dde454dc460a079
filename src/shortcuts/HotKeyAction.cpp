// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/HotKeyAction.h"

#include "shortcuts/KeyCodes.h"

// Ties each capture action to its settings name, its title, its hot key number and its default
// shortcut. ShortcutSettings builds its settings keys from the names here, so renaming one leaves
// the shortcut stored under the old name unread. The switches have no default case, which lets a
// compiler warn about an action they leave out.
QString rawValue(HotKeyAction action) {
    switch (action) {
    case HotKeyAction::captureArea:
        return QStringLiteral("captureArea");
    case HotKeyAction::captureFullScreen:
        return QStringLiteral("captureFullScreen");
    case HotKeyAction::captureScrolling:
        return QStringLiteral("captureScrolling");
    case HotKeyAction::captureWindow:
        return QStringLiteral("captureWindow");
    }
    return {};
}

// Compares with rawValue of each action, so both directions share one list of names. Case counts,
// and an unknown name gives none.
std::optional<HotKeyAction> hotKeyActionFromRawValue(const QString& raw) {
    for (HotKeyAction action : allHotKeyActions) {
        if (rawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

QString title(HotKeyAction action) {
    switch (action) {
    case HotKeyAction::captureArea:
        return QStringLiteral("Capture area");
    case HotKeyAction::captureFullScreen:
        return QStringLiteral("Capture full screen");
    case HotKeyAction::captureScrolling:
        return QStringLiteral("Scrolling capture");
    case HotKeyAction::captureWindow:
        return QStringLiteral("Capture window");
    }
    return {};
}

// captureArea gets 1 and captureWindow 4; 0 is not used.
quint32 hotKeyID(HotKeyAction action) {
    return quint32(indexOf(action)) + 1;
}

Shortcut defaultShortcut(HotKeyAction action) {
    constexpr quint32 mask = CarbonModifier::command | CarbonModifier::shift;
    switch (action) {
    case HotKeyAction::captureArea:
        return {VirtualKey::digit2, mask};
    case HotKeyAction::captureFullScreen:
        return {VirtualKey::digit1, mask};
    case HotKeyAction::captureScrolling:
        return {VirtualKey::digit6, mask};
    case HotKeyAction::captureWindow:
        return {VirtualKey::digit3, mask};
    }
    return {};
}
