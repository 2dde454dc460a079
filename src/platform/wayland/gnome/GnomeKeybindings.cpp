// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/gnome/GnomeKeybindings.h"

#include "platform/wayland/CaptureCommands.h"
#include "platform/wayland/KeysymNames.h"

namespace gnome_keybindings {

// Turns an action, a shortcut and the program's path into the strings of a GNOME shortcut entry.
// The path depends on the action alone, so a later call finds the same entry again; GSettings
// needs its closing slash.
QString entryPath(HotKeyAction action) {
    return QStringLiteral(
               "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/tavik-") +
           captureCommandWord(action) + u'/';
}

// Modifiers are translated, not copied: command becomes Control and control becomes Super. Option
// and control with a key named F5 give "<Alt><Super>F5".
std::optional<QString> accelerator(const Shortcut& shortcut) {
    const std::optional<QString> key = keysymName(shortcut.keyCode);
    if (!key)
        return std::nullopt;
    QString text;
    if (shortcut.modifiers & CarbonModifier::command)
        text += QStringLiteral("<Control>");
    if (shortcut.modifiers & CarbonModifier::option)
        text += QStringLiteral("<Alt>");
    if (shortcut.modifiers & CarbonModifier::shift)
        text += QStringLiteral("<Shift>");
    if (shortcut.modifiers & CarbonModifier::control)
        text += QStringLiteral("<Super>");
    return text + *key;
}

QString commandLine(const QString& program, HotKeyAction action) {
    QString quoted = program;
    // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + QStringLiteral("' ") + captureCommandWord(action);
}

} // namespace gnome_keybindings
