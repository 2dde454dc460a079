// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandPlatform.h"

#include "platform/Clock.h"
#include "platform/wayland/ActiveOutputDesktop.h"
#include "platform/wayland/FreedesktopNotifications.h"
#include "platform/wayland/gnome/GioCustomKeybindingStore.h"
#include "platform/wayland/gnome/GnomeClipboardWriter.h"
#include "platform/wayland/gnome/KeyboardFocus.h"
#include "platform/wayland/kde/KWinActiveOutput.h"
#include "platform/wayland/kde/KWinWindowPlacer.h"
#include "platform/wayland/portal/PortalHotKeys.h"
#include "platform/wayland/portal/PortalScreenCapture.h"
#include "platform/wayland/portal/PortalScreenshotPermissionStore.h"
#include "platform/wayland/portal/PortalScrollInjector.h"
#include "platform/wayland/WaylandHotKeys.h"
#include "platform/wayland/wlroots/SwayActiveOutput.h"
#include "platform/wayland/wlroots/SwayHotKeys.h"
#include "platform/wayland/wlroots/SwayIpcClient.h"
#include "platform/wayland/wlroots/SwayWindowPlacer.h"
#include "platform/wayland/wlroots/WlrClipboardWriter.h"
#include "platform/wayland/wlroots/WlrLayerShellOverlay.h"
#include "platform/wayland/wlroots/WlrScrollInjector.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcessEnvironment>

#include <iterator>

namespace {

// Where Tavik's hot keys are registered.
enum class HotKeySource {
    // sway's own key bindings, through the socket it names in SWAYSOCK.
    swayBindings,
    // The desktop's global shortcuts portal where it offers one (KDE
    // Plasma); none where it does not.
    shortcutsPortal,
    // Nowhere: the user binds `tavik area` in the desktop's settings.
    none,
};

// Who tells the screen under the pointer and places Tavik's small windows
// where Qt cannot.
enum class Placement { swayIpc, kwin, qt };

// What each desktop gets beside what every Wayland session has: the
// portal's screenshot and permission store, and whatever wlroots protocols
// the compositor offers (the virtual pointer, data control, the layer shell),
// which are found at start rather than by desktop.
struct DesktopServices {
    WaylandDesktop desktop;
    HotKeySource hotKeys;
    // Scrolling through the portal's remote desktop session where there is
    // no virtual pointer: KDE Plasma starts one without asking; GNOME would
    // ask the user for every session, so there the user scrolls by hand.
    bool portalScrolling;
    Placement placement;
    // KWin and Mutter give every new window the keyboard (sway is asked not
    // to for toasts): their notification services show the toasts.
    bool notificationToasts;
    // GNOME's custom shortcuts, which Tavik can add its captures to.
    bool gnomeShortcuts;
};

constexpr DesktopServices desktops[] = {
    // desktop             hot keys                       portal scroll  placement          toasts
    // GNOME's
    {WaylandDesktop::sway, HotKeySource::swayBindings, false, Placement::swayIpc, false, false},
    {WaylandDesktop::kde, HotKeySource::shortcutsPortal, true, Placement::kwin, true, false},
    {WaylandDesktop::gnome, HotKeySource::shortcutsPortal, false, Placement::qt, true, true},
    {WaylandDesktop::other, HotKeySource::shortcutsPortal, false, Placement::qt, false, false},
};

const DesktopServices& servicesOf(WaylandDesktop desktop) {
    for (const DesktopServices& row : desktops) {
        if (row.desktop == desktop)
            return row;
    }
    return desktops[std::size(desktops) - 1];
}

// A portal that is still starting after this long counts as none: start-up
// does not wait for it.
constexpr std::chrono::milliseconds portalProbeLimit{1500};

struct ChosenHotKeys {
    std::unique_ptr<HotKeys> hotKeys;
    HotKeySource source;
};

ChosenHotKeys hotKeysFrom(HotKeySource wanted, const QString& swaySocket) {
    if (wanted == HotKeySource::swayBindings)
        return {std::make_unique<SwayHotKeys>(swaySocket, QCoreApplication::applicationFilePath()),
                HotKeySource::swayBindings};
    if (PortalHotKeys::isOffered(QDBusConnection::sessionBus(), portalProbeLimit))
        // On a session bus connection of their own: Qt's shared one delivers
        // no signal before the event loop runs, and the registrations at
        // start-up wait for the portal's Response before it does.
        return {std::make_unique<PortalHotKeys>(QDBusConnection::connectToBus(
                    QDBusConnection::SessionBus, QStringLiteral("tavik-global-shortcuts"))),
                HotKeySource::shortcutsPortal};
    return {std::make_unique<WaylandHotKeys>(), HotKeySource::none};
}

// The wlroots virtual pointer where the compositor offers it; else the
// portal's, where the desktop allows it without asking; else an injector
// that is not trusted, and a scrolling capture asks the user to scroll by
// hand.
std::unique_ptr<ScrollInjector> scrollInjector(bool portalScrolling) {
    auto wlroots = std::make_unique<WlrScrollInjector>();
    if (wlroots->isTrusted() || !portalScrolling)
        return wlroots;
    return std::make_unique<PortalScrollInjector>(QDBusConnection::sessionBus());
}

} // namespace

PlatformServices waylandPlatform(WaylandDesktop desktop, const QProcessEnvironment& environment) {
    const DesktopServices& row = servicesOf(desktop);
    const QString swaySocket = environment.value(QStringLiteral("SWAYSOCK"));
    auto capture =
        std::make_unique<PortalScreenCapture>(QDBusConnection::sessionBus(), SystemClock::shared());
    ChosenHotKeys keys = hotKeysFrom(row.hotKeys, swaySocket);
    PlatformServices services{PlatformKind::wayland, std::move(capture), std::move(keys.hotKeys),
                              scrollInjector(row.portalScrolling)};
    services.wayland.desktop = desktop;
    if (row.gnomeShortcuts)
        services.wayland.gnomeShortcuts = std::make_unique<GnomeShortcuts>(
            std::make_unique<GioCustomKeybindingStore>(), QCoreApplication::applicationFilePath());
    // Through the portal a refused key is held by another program, the
    // usual reason.
    if (keys.source != HotKeySource::shortcutsPortal)
        services.hotKeyFailureText = [desktop](HotKeyAction action) {
            return hotKeyFailureText(desktop, action);
        };
    services.wayland.screenshotPermission =
        std::make_unique<PortalScreenshotPermissionStore>(QDBusConnection::sessionBus());
    switch (row.placement) {
    case Placement::swayIpc:
        services.desktop = std::make_unique<ActiveOutputDesktop>(
            std::make_unique<SwayActiveOutput>(std::make_unique<SwayIpcClient>(swaySocket)),
            std::make_unique<QtDesktop>());
        services.windowPlacer =
            std::make_unique<SwayWindowPlacer>(std::make_unique<SwayIpcClient>(swaySocket));
        break;
    case Placement::kwin:
        services.desktop = std::make_unique<ActiveOutputDesktop>(
            std::make_unique<KWinActiveOutput>(QDBusConnection::sessionBus()),
            std::make_unique<QtDesktop>());
        services.windowPlacer = std::make_unique<KWinWindowPlacer>(QDBusConnection::sessionBus());
        break;
    case Placement::qt:
        break;
    }
    if (row.notificationToasts)
        services.desktopNotifications =
            std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus());
    services.screenOverlay = WlrLayerShellOverlay::connect();
    services.wayland.abilities.hotKeys = keys.source != HotKeySource::none;
    services.wayland.abilities.autoScroll = services.scrollInjector->isTrusted();
    services.clipboardWriter = WlrClipboardWriter::connect();
    // GNOME offers no clipboard protocol: the selection needs the keyboard.
    if (!services.clipboardWriter)
        services.clipboardWriter = std::make_unique<GnomeClipboardWriter>(
            std::make_unique<QtKeyboardFocus>(), SystemClock::shared());
    return services;
}
