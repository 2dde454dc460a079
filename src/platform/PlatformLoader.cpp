// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlatformLoader.h"

#include "app/CommandFront.h"
#include "app/FocusedClipboardWriter.h"
#include "app/KeyboardFocus.h"
#include "platform/Clock.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeScreenCapture.h"
#include "platform/fake/FakeScrollInjector.h"
#include "platform/wayland/DBusScreenshotPermissionStore.h"
#include "platform/wayland/FreedesktopNotifications.h"
#include "platform/wayland/GioCustomKeybindingStore.h"
#include "platform/wayland/KWinActiveOutput.h"
#include "platform/wayland/KWinNames.h"
#include "platform/wayland/KWinWindowPlacer.h"
#include "platform/wayland/LayerShellOverlay.h"
#include "platform/wayland/PortalHotKeys.h"
#include "platform/wayland/PortalScrollInjector.h"
#include "platform/wayland/SwayActiveOutput.h"
#include "platform/wayland/SwayHotKeys.h"
#include "platform/wayland/SwayWindowPlacer.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/wayland/WaylandHotKeys.h"
#include "platform/wayland/WaylandScreenCapture.h"
#include "platform/wayland/WaylandScrollInjector.h"
#include "platform/wayland/WlrClipboardWriter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>

#ifdef TAVIK_HAVE_X11
#include "platform/x11/X11DevicePixelGeometry.h"
#include "platform/x11/X11DisplayCheck.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11ScrollInjector.h"
#endif

std::optional<PlatformKind> choosePlatform(const QString& override, bool waylandSession,
                                           bool x11Available, QString* error) {
    if (override == QLatin1String("fake"))
        return PlatformKind::fake;
    if (override == QLatin1String("wayland") || (override.isEmpty() && waylandSession))
        return PlatformKind::wayland;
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

bool x11Available() {
#ifdef TAVIK_HAVE_X11
    return X11ScreenCapture::isAvailable() && X11HotKeys::isAvailable();
#else
    return false;
#endif
}

PlatformServices fakeServices() {
    auto capture = std::make_unique<FakeScreenCapture>();
    quint32 id = 1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        capture->addDisplay({id++, screen->name(), QRect(screen->geometry().topLeft(), pixels),
                             screen->geometry().size()},
                            image);
    }
    return {PlatformKind::fake, std::move(capture), std::make_unique<FakeHotKeys>(),
            std::make_unique<FakeScrollInjector>()};
}

// A portal that is still starting after this long counts as none: start-up
// does not wait for it.
constexpr std::chrono::milliseconds portalProbeLimit{1500};

// Hot keys: on sway the compositor's own key bindings, reached through the
// socket it names in SWAYSOCK; else the desktop's global shortcuts portal
// (KDE Plasma); elsewhere none yet.
std::unique_ptr<HotKeys> waylandHotKeys() {
    const QString swaySocket = qEnvironmentVariable("SWAYSOCK");
    if (!swaySocket.isEmpty())
        return std::make_unique<SwayHotKeys>(swaySocket, QCoreApplication::applicationFilePath());
    if (PortalHotKeys::isOffered(QDBusConnection::sessionBus(), portalProbeLimit))
        // On a session bus connection of their own: Qt's shared one delivers
        // no signal before the event loop runs, and the registrations at
        // start-up wait for the portal's Response before it does.
        return std::make_unique<PortalHotKeys>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("tavik-global-shortcuts")));
    return std::make_unique<WaylandHotKeys>();
}

// Scrolling: the wlroots virtual pointer where the compositor offers it, else
// on KDE Plasma the portal's remote desktop session, which starts there
// without asking. Elsewhere (GNOME would ask the user for every session) the
// injector is untrusted and a scrolling capture asks the user to scroll by
// hand.
std::unique_ptr<ScrollInjector> waylandScrollInjector() {
    auto wlroots = std::make_unique<WaylandScrollInjector>();
    if (wlroots->isTrusted() ||
        !PortalScrollInjector::startsWithoutAsking(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
        return wlroots;
    return std::make_unique<PortalScrollInjector>(QDBusConnection::sessionBus());
}

// The capture goes through the portal.
PlatformServices waylandServices() {
    PlatformServices services{PlatformKind::wayland,
                              std::make_unique<WaylandScreenCapture>(QDBusConnection::sessionBus(),
                                                                     SystemClock::shared()),
                              waylandHotKeys(), waylandScrollInjector()};
    const WaylandDesktop desktop = waylandDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                                                  !qEnvironmentVariable("SWAYSOCK").isEmpty());
    if (desktop == WaylandDesktop::gnome)
        services.gnomeShortcuts = std::make_unique<GnomeShortcuts>(
            std::make_unique<GioCustomKeybindingStore>(), QCoreApplication::applicationFilePath());
    // Through the portal a refused key is held by another program, the
    // usual reason.
    if (!dynamic_cast<PortalHotKeys*>(services.hotKeys.get()))
        services.hotKeyFailureText = [desktop](HotKeyAction action) {
            return hotKeyFailureText(desktop, action);
        };
    services.screenshotPermission =
        std::make_unique<DBusScreenshotPermissionStore>(QDBusConnection::sessionBus());
    if (desktop == WaylandDesktop::sway) {
        const QString swaySocket = qEnvironmentVariable("SWAYSOCK");
        services.desktop = std::make_unique<ActiveOutputDesktop>(
            std::make_unique<SwayActiveOutput>(std::make_unique<SwayIpcClient>(swaySocket)),
            std::make_unique<QtDesktop>());
        services.windowPlacer =
            std::make_unique<SwayWindowPlacer>(std::make_unique<SwayIpcClient>(swaySocket));
    } else if (kwin::isKde(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
        services.desktop = std::make_unique<ActiveOutputDesktop>(
            std::make_unique<KWinActiveOutput>(QDBusConnection::sessionBus()),
            std::make_unique<QtDesktop>());
        services.windowPlacer = std::make_unique<KWinWindowPlacer>(QDBusConnection::sessionBus());
    }
    // KWin and Mutter give every new window the keyboard (sway is asked not
    // to for toasts): their notification services show the toasts.
    if (desktop == WaylandDesktop::gnome ||
        kwin::isKde(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
        services.desktopNotifications =
            std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus());
    services.screenOverlay = LayerShellOverlay::connect();
    services.waylandAbilities.hotKeys = !dynamic_cast<WaylandHotKeys*>(services.hotKeys.get());
    services.waylandAbilities.autoScroll = services.scrollInjector->isTrusted();
    services.clipboardWriter = WlrClipboardWriter::connect();
    // GNOME offers no clipboard protocol: the selection needs the keyboard.
    if (!services.clipboardWriter)
        services.clipboardWriter = std::make_unique<FocusedClipboardWriter>(
            std::make_unique<QtKeyboardFocus>(), SystemClock::shared());
    return services;
}

} // namespace

std::optional<PlatformServices> loadPlatform(QString* error) {
    const std::optional<PlatformKind> kind = choosePlatform(
        qEnvironmentVariable("TAVIK_PLATFORM"),
        isWaylandSession(QProcessEnvironment::systemEnvironment()), x11Available(), error);
    if (!kind)
        return std::nullopt;
    if (*kind == PlatformKind::wayland)
        return waylandServices();
#ifdef TAVIK_HAVE_X11
    if (*kind == PlatformKind::x11) {
        PlatformServices services{PlatformKind::x11, std::make_unique<X11ScreenCapture>(),
                                  std::make_unique<X11HotKeys>(),
                                  std::make_unique<X11ScrollInjector>()};
        services.devicePixelGeometry = std::make_unique<X11DevicePixelGeometry>();
        return services;
    }
#endif
    return fakeServices();
}
