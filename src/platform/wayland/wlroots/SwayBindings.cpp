// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/SwayBindings.h"

#include "platform/wayland/KeysymNames.h"

#include <QStringList>

namespace sway_bindings {

// The modifiers are added in a fixed order, so equal shortcuts give equal strings; SwayHotKeys
// relies on that when it compares combinations to find a key already taken.
std::optional<QString> keyCombination(const Shortcut& shortcut) {
    const std::optional<QString> key = keysymName(shortcut.keyCode);
    if (!key)
        return std::nullopt;
    QStringList parts;
    if (shortcut.modifiers & CarbonModifier::command)
        parts << QStringLiteral("Ctrl");
    if (shortcut.modifiers & CarbonModifier::option)
        parts << QStringLiteral("Alt");
    if (shortcut.modifiers & CarbonModifier::shift)
        parts << QStringLiteral("Shift");
    // command has already taken the name Ctrl above, so control becomes Mod4.
    if (shortcut.modifiers & CarbonModifier::control)
        parts << QStringLiteral("Mod4");
    parts << *key;
    return parts.join(u'+');
}

namespace {

// Spaces pass, and so does an empty text: an empty argument is accepted, while bindCommand()
// refuses an empty program itself.
bool quotable(const QString& text) {
    for (QChar c : text) {
        if (c == u'"' || c == u'\'' || c == u'\\' || c == u'$' ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> bindCommand(const QString& combination, const QString& program,
                                   const QString& argument) {
    if (program.isEmpty() || !quotable(program) || !quotable(argument))
        return std::nullopt;
    // With /usr/bin/tavik and area this ends in exec "'/usr/bin/tavik' area". The argument stands
    // outside the single quotes, so the shell splits it at spaces. One arg() call fills all the
    // places in a single pass, so a "%3" within the path is not replaced.
    return QStringLiteral("bindsym --no-warn %1 exec \"'%2' %3\"")
        .arg(combination, program, argument);
}

QString unbindCommand(const QString& combination) {
    return QStringLiteral("unbindsym ") + combination;
}

QString notifyingBindCommand(const QString& combination, const QString& marker) {
    return QStringLiteral("bindsym --no-warn %1 nop %2").arg(combination, marker);
}

} // namespace sway_bindings
