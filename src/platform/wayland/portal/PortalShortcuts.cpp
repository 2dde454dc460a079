// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/PortalShortcuts.h"

#include "platform/wayland/KeysymNames.h"
#include "shortcuts/KeyCodes.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {

// Carbon bit, portal modifier name and Qt modifier, in the order the portal
// trigger writes them.
struct Modifier {
    // Tested against Shortcut::modifiers. The pairs do not follow the names: Carbon's command
    // becomes Ctrl, and Carbon's control becomes the logo key, which Qt calls Meta.
    quint32 carbon;
    const char* portalName;
    Qt::KeyboardModifier qt;
};

constexpr std::array<Modifier, 4> modifiers{{
    {CarbonModifier::command, "CTRL", Qt::ControlModifier},
    {CarbonModifier::option, "ALT", Qt::AltModifier},
    {CarbonModifier::shift, "SHIFT", Qt::ShiftModifier},
    {CarbonModifier::control, "LOGO", Qt::MetaModifier},
}};

} // namespace

// There is no default case, so a compiler can warn when a new action has no id here.
QString portalShortcutId(HotKeyAction action) {
    switch (action) {
    case HotKeyAction::captureArea:
        return QStringLiteral("capture-area");
    case HotKeyAction::captureFullScreen:
        return QStringLiteral("capture-full-screen");
    case HotKeyAction::captureScrolling:
        return QStringLiteral("capture-scrolling");
    case HotKeyAction::captureWindow:
        return QStringLiteral("capture-window");
    }
    return {};
}

// The inverse of portalShortcutId(), found by comparing the id of each known action, so the
// strings are written in one place only. The ids must differ from each other, as the first match
// wins; an unknown id gives none.
std::optional<HotKeyAction> hotKeyActionForPortalShortcutId(const QString& id) {
    for (HotKeyAction action : allHotKeyActions) {
        if (portalShortcutId(action) == id)
            return action;
    }
    return std::nullopt;
}

QString portalShortcutDescription(HotKeyAction action) {
    return title(action);
}

std::optional<QString> portalTrigger(const Shortcut& shortcut) {
    const std::optional<QString> key = keysymName(shortcut.keyCode);
    if (!key)
        return std::nullopt;
    QStringList parts;
    // The table sets the order, not the bits' values: option and control with a key named "a" give
    // "ALT+LOGO+a".
    for (const Modifier& modifier : modifiers) {
        if (shortcut.modifiers & modifier.carbon)
            parts << QString::fromLatin1(modifier.portalName);
    }
    parts << *key;
    return parts.join(u'+');
}

std::optional<int> qtKeyCombination(const Shortcut& shortcut) {
    const PhysicalKey* key = physicalKeyForVirtualKeyCode(shortcut.keyCode);
    // Without the check for 0, such a key would come out as a combination of modifiers alone.
    if (!key || key->qtKey == 0)
        return std::nullopt;
    int combination = key->qtKey;
    // Qt's modifier bits lie above its key codes, so both fit in one int: Key_2 (0x32) with Ctrl
    // (0x04000000) gives 0x04000032.
    for (const Modifier& modifier : modifiers) {
        if (shortcut.modifiers & modifier.carbon)
            combination |= int(modifier.qt);
    }
    return combination;
}
