// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/HotKeyAction.h"
#include "shortcuts/Shortcut.h"

#include <QString>

#include <optional>

// GNOME's own custom keyboard shortcuts, as gnome-settings-daemon keeps them
// in GSettings: a list of paths under `customKeybindingsKey` of `listSchema`,
// and at each path the relocatable `entrySchema` with a name, a command and
// a binding.
namespace gnome_keybindings {

inline constexpr char listSchema[] = "org.gnome.settings-daemon.plugins.media-keys";
inline constexpr char customKeybindingsKey[] = "custom-keybindings";
inline constexpr char entrySchema[] =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";

// The path of Tavik's own entry for `action`: nothing else is ever changed.
QString entryPath(HotKeyAction action);

// The combination in GTK's accelerator form: "<Control><Shift>2". None for a
// key without a name.
std::optional<QString> accelerator(const Shortcut& shortcut);

// The command line GNOME runs, which it splits by the shell's quoting rules:
// the program in single quotes (a quote inside it as '\'').
QString commandLine(const QString& program, HotKeyAction action);

} // namespace gnome_keybindings
