#pragma once

#include "app/CommandLine.h"

#include <QProcessEnvironment>

#include <optional>

QStringList argumentsOf(int argc, char** argv);

// The part of a `tavik` run that needs no desktop: arguments refused (usage,
// status 2), help, version, or a request that the copy already running takes
// over. Returns the exit status when the run ends there, or nothing when the
// desktop program has to carry the request out itself.
std::optional<int> answerWithoutDesktop(const ParsedCommandLine& parsed, const QString& serverName);

// Why the desktop program cannot start in `environment`: the X display it
// captures through is missing. Nothing when there is one, or when a Qt
// platform other than xcb was asked for (QT_QPA_PLATFORM). Checked before the
// application object is made: Qt's own failure there is an abort.
std::optional<QString> displayProblem(const QProcessEnvironment& environment);

// A Wayland session: captures go through XWayland, which sees none of the
// native windows of other programs.
bool isWaylandSession(const QProcessEnvironment& environment);

// What the user is told about that: at start, and in short in the tray menu.
inline const QString waylandLimitationText =
    QStringLiteral("Wayland session: Tavik captures through X11 and cannot see other programs' "
                   "windows; captures may come out black or partial.");
inline const QString waylandMenuNotice =
    QStringLiteral("Wayland: other programs' windows can't be captured");
