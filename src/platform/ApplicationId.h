// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The name the desktop knows the program by: the desktop entry is
// <id>.desktop, the icon <id>, the AppStream file <id>.metainfo.xml. Qt hands
// it to the desktop where the desktop asks for it (the Wayland app id); on X11
// the entry's StartupWMClass names the window class instead. The data files
// take the same id from TAVIK_APP_ID in CMake.
inline constexpr char applicationId[] = "app.tavik.Tavik";

// The title of a toast's window, by which a compositor's rules can tell toasts
// from the windows that are meant to take the keyboard.
inline constexpr char toastWindowTitle[] = "Tavik notice";
