// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ClipboardWriter.h"
#include "platform/Desktop.h"
#include "platform/DesktopNotifications.h"
#include "platform/DevicePixelGeometry.h"
#include "platform/HotKeys.h"
#include "platform/ScreenCapture.h"
#include "platform/ScreenOverlay.h"
#include "platform/ScreenshotPermissionStore.h"
#include "platform/ScrollInjector.h"
#include "platform/wayland/gnome/GnomeShortcuts.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/WindowList.h"
#include "platform/WindowPlacer.h"
#include "shortcuts/HotKeyAction.h"

#include <QString>

#include <functional>
#include <memory>

enum class PlatformKind { x11, wayland, fake };

// What a back-end gives the program: each of fake/FakePlatform.cpp,
// x11/X11Platform.cpp and wayland/WaylandPlatform.cpp fills one in.
struct PlatformServices {
    PlatformKind kind = PlatformKind::fake;
    std::unique_ptr<ScreenCapture> screenCapture;
    std::unique_ptr<HotKeys> hotKeys;
    std::unique_ptr<ScrollInjector> scrollInjector;
    // Why a hot key failed, for the settings; empty for the usual reason
    // (another program holds the keys).
    std::function<QString(HotKeyAction)> hotKeyFailureText = {};
    // Where a capture takes place, when Qt cannot tell (the pointer over
    // another program's window on Wayland); none: Qt's screens and pointer.
    std::unique_ptr<Desktop> desktop = {};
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
    // Where other programs' windows are, for picking one whole (X11); none
    // where the desktop tells no program (most Wayland desktops).
    std::unique_ptr<WindowList> windowList = {};

    // What only a Wayland session has; left empty on X11 and fake.
    struct Wayland {
        // The desktop, as read once from the environment at start.
        WaylandDesktop desktop = WaylandDesktop::other;
        // What the session lets Tavik do by itself (GNOME's added shortcuts
        // aside), for the notice at start.
        WaylandAbilities abilities = {};
        // Where the desktop keeps shortcuts of the user's own that Tavik can
        // add its captures to: GNOME's; else none.
        std::unique_ptr<GnomeShortcuts> gnomeShortcuts = {};
        // The portal's stored screenshot consent.
        std::unique_ptr<ScreenshotPermissionStore> screenshotPermission = {};
    };
    Wayland wayland = {};
};
