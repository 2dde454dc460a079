#pragma once

#include "app/CommandLine.h"

#include <QProcessEnvironment>

#include <optional>

QStringList argumentsOf(int argc, char** argv);

// What `tavik --version` prints: "tavik 0.1.0 (build 7)" and a newline. The
// move into the applications folder reads it from another copy.
QString versionLine();

// The part of a `tavik` run that needs no desktop: arguments refused (usage,
// status 2), help, version, a request that the copy already running takes
// over, or a capture whose caller waits for it (handed to the running copy,
// which is started in the tray first when none runs). Returns the exit status when the run ends
// there, or nothing when the desktop program has to carry the request out itself.
std::optional<int> answerWithoutDesktop(const ParsedCommandLine& parsed, const QString& serverName);

// Why the desktop program cannot start in `environment`: the X display it
// captures through is missing. Nothing when there is one, or when a Qt
// platform other than xcb was asked for (QT_QPA_PLATFORM). Checked before the
// application object is made: Qt's own failure there is an abort.
std::optional<QString> displayProblem(const QProcessEnvironment& environment);

// A Wayland session: captures go through the desktop's screenshot portal,
// but no program can take global hot keys or post scroll events there the
// way X11 allows, and Tavik has no other way yet.
bool isWaylandSession(const QProcessEnvironment& environment);

// What the user is told about that: at start, and in short in the tray menu.
inline const QString waylandLimitationText =
    QStringLiteral("Wayland session: Tavik's hot keys and automatic scrolling don't work here "
                   "yet. Bind \u201Ctavik area\u201D to a key in your desktop's settings, and "
                   "scroll by hand in a scrolling capture.");
inline const QString waylandMenuNotice =
    QStringLiteral("Wayland: no hot keys or automatic scrolling yet");
