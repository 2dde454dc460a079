// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/Shortcut.h"

#include <QString>

#include <optional>

// The sway commands that bind a shortcut to one of Tavik's command-line
// captures, apart from the socket.
namespace sway_bindings {

// The combination as bindsym reads it: sway's modifier names (Mod4 is
// Super), then the key's keysym name: "Ctrl+Shift+2". None for a key
// without a name.
std::optional<QString> keyCombination(const Shortcut& shortcut);

// `bindsym --no-warn <combination> exec <program> <argument>`. sway parses a
// command twice: once when it is bound (its own quotes are taken off each
// argument) and again, through sh -c, when it runs. So the program goes in
// single quotes for the shell, inside double quotes for sway. None for a
// program path that holds a quote, a backslash, a '$' (sway expands its
// variables everywhere) or a control character: no quoting is sure to survive
// both parsers then, and a binding that runs something else is worse than
// none.
std::optional<QString> bindCommand(const QString& combination, const QString& program,
                                   const QString& argument);
QString unbindCommand(const QString& combination);

// `bindsym --no-warn <combination> nop <marker>`: a binding that runs nothing
// and is told to whoever follows sway's binding events, as `nop <marker>`.
// The marker is letters, digits and dashes.
QString notifyingBindCommand(const QString& combination, const QString& marker);

} // namespace sway_bindings
