#include "app/AppDelegate.h"

#include "app/PinIcon.h"
#include "app/TrayMenu.h"
#include "capture/CaptureController.h"
#include "shortcuts/ShortcutSettings.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

AppDelegate::AppDelegate(ShortcutSettings& shortcuts, CaptureController& capture,
                         std::function<void()> quit, QObject* parent)
    : QObject(parent), m_shortcuts(shortcuts), m_capture(capture), m_quit(std::move(quit)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::didFinishLaunching() {
    QPointer<CaptureController> controller(&m_capture);
    connect(&m_shortcuts, &ShortcutSettings::hotKeyPressed, this, [controller](HotKeyAction action) {
        if (controller)
            controller->capture(action, kHotKeyCaptureDelay);
    });
    m_shortcuts.registerAll();

    m_menu = std::make_unique<TrayMenu>(m_shortcuts, m_capture, m_quit);
    m_tray = std::make_unique<QSystemTrayIcon>(pinIcon());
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
    // The settings window comes here once it exists; until then a second
    // plain start has nothing to bring up.
}

void AppDelegate::handle(const CommandLine& request) {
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
    case CommandLine::Command::start:
    case CommandLine::Command::settings:
        reopen();
        break;
    case CommandLine::Command::quit:
        if (m_quit)
            m_quit();
        break;
    case CommandLine::Command::help:
    case CommandLine::Command::version:
    case CommandLine::Command::editImage:
        break;
    }
}
