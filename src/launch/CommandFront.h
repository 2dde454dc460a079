// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/CommandLine.h"

#include <QProcessEnvironment>

#include <optional>

QStringList argumentsOf(int argc, char** argv);

// Set in the environment of a tray program that was started for a script's
// capture (`tavik fullscreen --output …` with no copy running).
inline constexpr char startedForScriptVariable[] = "TAVIK_STARTED_FOR_SCRIPT";
// Whether this process was started so. The mark is taken off the environment,
// so that nothing this process starts later (a relaunch) inherits it.
bool takeStartedForScript();

// What `tavik --version` prints: "tavik 0.1.0 (build 7)" and a newline. The
// move into the applications folder reads it from another copy.
QString versionLine();

// The part of a `tavik` run that needs no desktop: arguments refused (usage,
// status 2), help, version, a request that the copy already running takes
// over, or a capture whose caller waits for it (handed to the running copy,
// which is started in the tray first when none runs). Returns the exit status when the run ends
// there, or nothing when the desktop program has to carry the request out itself.
std::optional<int> answerWithoutDesktop(const ParsedCommandLine& parsed, const QString& serverName);

// Why the desktop program cannot start in `environment`: neither an X display
// nor a Wayland compositor (WAYLAND_DISPLAY) is there. Nothing when one is, or
// when a Qt platform other than xcb was asked for (QT_QPA_PLATFORM); xcb asked
// for by name needs DISPLAY. Checked before the application object is made:
// Qt's own failure there is an abort.
std::optional<QString> displayProblem(const QProcessEnvironment& environment);

// The X display Qt will open in `environment` (DISPLAY), or nothing when it
// will take another platform: Wayland in a Wayland session, or whatever
// QT_QPA_PLATFORM names other than xcb.
std::optional<QString> xDisplayToOpen(const QProcessEnvironment& environment);
