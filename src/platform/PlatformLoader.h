// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PlatformServices.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// Which back-end to use: TAVIK_PLATFORM's value ("x11", "wayland" or "fake")
// when set, else Wayland in a Wayland session (where X11 through XWayland
// sees none of the other programs' windows), else X11 when the session has
// it. None, with `error` set, when the choice cannot run here.
std::optional<PlatformKind> choosePlatform(const QString& override, bool waylandSession,
                                           bool x11Available, QString* error);

// Why the windowing system Qt is about to open cannot be used: an X display
// that does not answer or lets this user in. Nothing when it can, or when Qt
// takes another platform. Qt's own failure there is an abort.
std::optional<QString> unreachableDisplay(const QProcessEnvironment& environment);

// The back-ends of this session, chosen as above from `environment`, the
// one reading of it that every back-end is given; needs the application
// object.
std::optional<PlatformServices> loadPlatform(const QProcessEnvironment& environment,
                                             QString* error);
