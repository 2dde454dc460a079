// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/Desktop.h"
#include "platform/ClipboardWriter.h"
#include "platform/DesktopNotifications.h"
#include "platform/DevicePixelGeometry.h"
#include "platform/HotKeys.h"
#include "platform/ScreenCapture.h"
#include "platform/ScreenOverlay.h"
#include "platform/ScrollInjector.h"
#include "platform/wayland/GnomeShortcuts.h"
#include "platform/wayland/ScreenshotPermission.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/WindowPlacer.h"
#include "shortcuts/HotKeyAction.h"

#include <QProcessEnvironment>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

enum class PlatformKind { x11, wayland, fake };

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

struct PlatformServices {
    PlatformKind kind = PlatformKind::fake;
    std::unique_ptr<ScreenCapture> screenCapture;
    std::unique_ptr<HotKeys> hotKeys;
    std::unique_ptr<ScrollInjector> scrollInjector;
    // Where the desktop keeps shortcuts of the user's own that Tavik can add
    // its captures to: GNOME's, in a GNOME Wayland session; else none.
    std::unique_ptr<GnomeShortcuts> gnomeShortcuts = {};
    // Why a hot key failed, for the settings; empty for the usual reason
    // (another program holds the keys).
    std::function<QString(HotKeyAction)> hotKeyFailureText = {};
    // The portal's stored screenshot consent, on Wayland; else none.
    std::unique_ptr<ScreenshotPermissionStore> screenshotPermission = {};
    // Where a capture takes place, when Qt cannot tell (the pointer over
    // another program's window on Wayland); none: Qt's screens and pointer.
    std::unique_ptr<Desktop> desktop = {};
    // On Wayland, what the session lets Tavik do by itself (GNOME's added
    // shortcuts aside), for the notice at start.
    WaylandAbilities waylandAbilities = {};
    // The clipboard where Qt's cannot set it without the user's input (every
    // Wayland session: data-control where offered, else a write that waits
    // for Tavik's window to have the keyboard); none: Qt's clipboard.
    std::unique_ptr<ClipboardWriter> clipboardWriter = {};
    // Places Tavik's small windows where Qt cannot (sway, KDE Plasma); none
    // elsewhere.
    std::unique_ptr<WindowPlacer> windowPlacer = {};
    // Pictures above every window where Qt's windows cannot show them (the
    // layer shell of sway and KDE Plasma); none elsewhere.
    std::unique_ptr<ScreenOverlay> screenOverlay = {};
    // Where toasts go instead of windows of Tavik's own (KDE Plasma and GNOME
    // on Wayland); none: toast windows.
    std::unique_ptr<DesktopNotifications> desktopNotifications = {};
    // Sets a window's rectangle in pixels where Qt's points cannot say it
    // (X11 at a fractional scale); none elsewhere.
    std::unique_ptr<DevicePixelGeometry> devicePixelGeometry = {};
};

// The back-ends of this session, chosen as above; needs the application
// object. The fake one shows a plain grey picture of every screen.
std::optional<PlatformServices> loadPlatform(QString* error);
