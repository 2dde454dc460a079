// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlatformLoader.h"

#include "platform/fake/FakePlatform.h"
#include "platform/Session.h"

#ifdef TAVIK_HAVE_WAYLAND
#include "platform/wayland/WaylandPlatform.h"
#endif

#ifdef TAVIK_HAVE_X11
#include "launch/CommandFront.h" // which display Qt opens: one rule with the `tavik` command
#include "platform/x11/X11DisplayCheck.h"
#include "platform/x11/X11Platform.h"
#endif

// Picks the back-end in two steps: choosePlatform decides from plain values alone, and
// loadPlatform feeds it the environment and the X11 check, then builds the services of the kind
// chosen. A back-end left out of the build is either reported through `error` or never chosen.
// unreachableDisplay is a separate check that has to come before Qt opens its display.
std::optional<PlatformKind> choosePlatform(const QString& override, bool waylandSession,
                                           bool x11Available, QString* error) {
    if (override == QLatin1String("fake"))
        return PlatformKind::fake;
    if (override == QLatin1String("wayland") || (override.isEmpty() && waylandSession))
        return PlatformKind::wayland;
    // An empty override gets here only outside a Wayland session; "x11" gets here in either.
    if (override.isEmpty() || override == QLatin1String("x11")) {
        if (x11Available)
            return PlatformKind::x11;
        *error = QStringLiteral("Tavik needs an X11 session (this one has none).");
        return std::nullopt;
    }
    *error = QStringLiteral("TAVIK_PLATFORM must be x11, wayland or fake, not '%1'.").arg(override);
    return std::nullopt;
}

std::optional<QString> unreachableDisplay(const QProcessEnvironment& environment) {
#ifdef TAVIK_HAVE_X11
    const std::optional<QString> display = xDisplayToOpen(environment);
    // No display name means there is nothing to test, which counts as no obstacle.
    if (display && !canOpenXDisplay(*display))
        return QStringLiteral("cannot open the X display %1 (is its X server running, and may "
                              "this user use it?)")
            .arg(*display);
#else
    Q_UNUSED(environment);
#endif
    return std::nullopt;
}

namespace {

// False in a build without X11, so choosePlatform refuses that kind with an error instead of
// returning it.
bool x11Available() {
#ifdef TAVIK_HAVE_X11
    return x11PlatformAvailable();
#else
    return false;
#endif
}

} // namespace

std::optional<PlatformServices> loadPlatform(const QProcessEnvironment& environment,
                                             QString* error) {
    const std::optional<PlatformKind> kind =
        choosePlatform(environment.value(QStringLiteral("TAVIK_PLATFORM")),
                       isWaylandSession(environment), x11Available(), error);
    // choosePlatform has already set `error`.
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case PlatformKind::wayland:
#ifdef TAVIK_HAVE_WAYLAND
        return waylandPlatform(waylandDesktop(environment), environment);
#else
        *error = QStringLiteral("This Tavik was built without its Wayland back-end; "
                                "TAVIK_PLATFORM=x11 runs it through XWayland.");
        return std::nullopt;
#endif
    case PlatformKind::x11:
#ifdef TAVIK_HAVE_X11
        return x11Platform();
#else
        // Not reached, since x11Available() is false in this build; the case keeps the switch
        // complete.
        break;
#endif
    case PlatformKind::fake:
        break;
    }
    return fakePlatform();
}
