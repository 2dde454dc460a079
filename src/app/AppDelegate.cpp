// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "app/PinIcon.h"
#include "app/TrayMenu.h"
#include "capture/CaptureController.h"
#include "platform/Clock.h"
#include "shortcuts/ShortcutSettings.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace std::chrono_literals;

namespace {
// Long enough for the tray icon to be in place, so the window can find it.
constexpr auto welcomeDelay = 800ms;
} // namespace

AppDelegate::AppDelegate(ShortcutSettings& shortcuts, CaptureController& capture, Clock& clock,
                         AppHooks hooks, QObject* parent)
    : QObject(parent), m_shortcuts(shortcuts), m_capture(capture), m_clock(clock),
      m_hooks(std::move(hooks)) {
    // Whatever asks for a capture (hot key, menu, command line) closes a
    // question still open from start-up rather than wait behind it.
    m_capture.setGiveWay([self = QPointer<AppDelegate>(this)] {
        return self && self->m_hooks.dismissMoveOffer && self->m_hooks.dismissMoveOffer();
    });
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::didFinishLaunching() {
    installTrayIcon();

    QPointer<CaptureController> controller(&m_capture);
    connect(&m_shortcuts, &ShortcutSettings::hotKeyPressed, this,
            [controller](HotKeyAction action) {
                if (controller)
                    controller->capture(action, hotKeyCaptureDelay);
            });
    m_shortcuts.registerAll();

    callHook(m_hooks.startUpdater);
    const bool goOn =
        m_hooks.moveToApplicationsIfNeeded ? m_hooks.moveToApplicationsIfNeeded() : true;
    if (!goOn)
        return; // the moved copy runs its own start-up
    m_clock.callLater(welcomeDelay, this, [this] { welcomeOnceIdle(); });
}

void AppDelegate::welcomeOnceIdle() {
    // A capture asked for at start (one that closed the offer, a desktop
    // shortcut's `tavik area`) keeps the screen until it ends.
    if (m_capture.isCapturing() || m_capture.overlay() || m_capture.scrollSession()) {
        m_clock.callLater(welcomeDelay, this, [this] { welcomeOnceIdle(); });
        return;
    }
    const bool welcomed = m_hooks.showWelcomeOnFirstLaunch && m_hooks.showWelcomeOnFirstLaunch();
    // Without a tray a start from the applications menu would show nothing
    // at all.
    if (m_startedByUser && !welcomed && m_hooks.hasTray && !m_hooks.hasTray())
        reopen();
}

void AppDelegate::installTrayIcon() {
    m_menu = std::make_unique<TrayMenu>(m_shortcuts, m_capture, m_hooks);
    m_tray = std::make_unique<QSystemTrayIcon>(themedTrayIcon());
    m_tray->setToolTip(QStringLiteral("Tavik"));
    m_tray->setContextMenu(m_menu->menu());
    // A left click opens the same menu: there is no window to open instead.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    m_menu->menu()->popup(QCursor::pos());
            });
    // Shown even without a tray host yet: the icon embeds once one starts.
    m_tray->show();
}

void AppDelegate::reopen() {
    callHook(m_hooks.showSettings);
}

void AppDelegate::handleLaunchRequest(const CommandLine& request) {
    if (request.command == CommandLine::Command::start)
        m_startedByUser = true;
    else
        handle(request);
}

void AppDelegate::handle(const CommandLine& request, const CaptureReply& reply) {
    if (reply.isWaiting() && (request.command == CommandLine::Command::area ||
                              request.command == CommandLine::Command::fullScreen ||
                              request.command == CommandLine::Command::window)) {
        m_capture.captureForCaller(CallerCapture{
            .fullScreen = request.command == CommandLine::Command::fullScreen,
            .activeWindow = request.command == CommandLine::Command::window,
            .delaySeconds = request.delay,
            .file = request.toStandardOutput() ? QString() : request.output,
            .toStandardOutput = request.toStandardOutput(),
            .toClipboard = request.clipboard,
            .toText = request.text,
            .delivered = [reply](const QByteArray& bytes) { reply.deliver(bytes); },
            .failed = [reply](const QString& failure) { reply.fail(failure); },
        });
        return;
    }
    switch (request.command) {
    case CommandLine::Command::area:
        m_capture.captureArea(request.delay);
        break;
    case CommandLine::Command::fullScreen:
        m_capture.captureFullScreen(request.delay);
        break;
    case CommandLine::Command::scrolling:
        m_capture.captureScrolling(request.delay);
        break;
    case CommandLine::Command::window:
        m_capture.captureWindow(request.delay);
        break;
    case CommandLine::Command::start:
    case CommandLine::Command::settings:
        reopen();
        break;
    case CommandLine::Command::quit:
        callHook(m_hooks.quit);
        break;
    case CommandLine::Command::recent:
        callHook(m_hooks.reopenLatestCapture);
        break;
    case CommandLine::Command::background:
    case CommandLine::Command::help:
    case CommandLine::Command::version:
    case CommandLine::Command::editImage:
        break;
    }
}
