// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WelcomeWindowController.h"

#include "capture/CaptureController.h"
#include "capture/ScreenRecordingDenied.h"
#include "platform/LoginItem.h"
#include "platform/SystemTray.h"
#include "windows/ScreenRecordingRow.h"
#include "windows/WelcomeView.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>

WelcomeWindowController::WelcomeWindowController(WelcomeServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {
    // A tray host that starts or ends while the window is up changes what
    // it says, and where it belongs.
    connect(&m_services.tray, &SystemTray::availabilityChanged, this, [this] {
        if (m_window && m_window->isVisible())
            place();
    });
}

WelcomeWindowController::~WelcomeWindowController() {
    delete m_window.data();
}

QWidget* WelcomeWindowController::window() const {
    return m_window;
}

WelcomeView* WelcomeWindowController::view() const {
    return m_view;
}

bool WelcomeWindowController::showOnFirstLaunch() {
    if (m_services.defaults.value(QLatin1String(onboardingShownKey), false).toBool())
        return false;
    // Recorded before it shows, so a window closed by the title bar (or a
    // crash while it is up) still counts as shown.
    m_services.defaults.setValue(QLatin1String(onboardingShownKey), true);
    m_services.defaults.sync();
    show();
    return true;
}

void WelcomeWindowController::show() {
    if (!m_window)
        createWindow();
    place();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool WelcomeWindowController::initialLaunchAtLogin() const {
    // On until the user has once left the window through a button.
    return m_services.loginItem.isEnabled() ||
           !m_services.defaults.value(QLatin1String(onboardingLoginAskedKey), false).toBool();
}

void WelcomeWindowController::createWindow() {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setWindowTitle(QStringLiteral("Welcome to Tavik"));
    window->setAccessibleName(window->windowTitle());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = m_services.screenshotPermission
                    ? new ScreenRecordingRow(m_services.screenCapture, m_services.clock,
                                             *m_services.screenshotPermission)
                    : new ScreenRecordingRow(m_services.screenCapture, m_services.clock,
                                             screenRecordingSettingsURL());
    auto* view = new WelcomeView(m_services.shortcuts, row, initialLaunchAtLogin(), window);
    layout->addWidget(view);

    // Buttons in a plain window are not the dialog's default and cancel
    // buttons: the keys are given here, for the whole window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, view->closeButton(), &QPushButton::click);
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), window);
        connect(enter, &QShortcut::activated, view->screenshotButton(), &QPushButton::click);
    }

    connect(view, &WelcomeView::closeClicked, this, [this] {
        applyLoginChoice();
        m_window->close();
    });
    connect(view, &WelcomeView::screenshotClicked, this, [this] {
        applyLoginChoice();
        m_window->close();
        // The capture controller waits for the window to be gone from the
        // screen before it takes it.
        m_services.capture.captureArea(welcomeCaptureDelay);
    });
    m_window = window;
    m_view = view;
}

void WelcomeWindowController::place() {
    const SystemTray& tray = m_services.tray;
    const std::optional<QRect> icon = tray.iconGeometry();
    QScreen* screen = nullptr;
    if (icon && !icon->isEmpty())
        screen = QGuiApplication::screenAt(icon->center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const TrayPlace where =
        trayPlace(tray.isAvailable(), screen ? screen->geometry() : QRect(), icon);
    m_view->setTrayPlace(where);
    m_window->adjustSize();
    if (!screen)
        return; // the window system places it
    m_window->move(welcomeWindowOrigin(screen->availableGeometry(), m_window->size(), where));
}

void WelcomeWindowController::applyLoginChoice() {
    m_services.defaults.setValue(QLatin1String(onboardingLoginAskedKey), true);
    m_services.defaults.sync();
    LoginItem& login = m_services.loginItem;
    const bool enabled = login.isEnabled();
    const bool wanted = m_view->launchAtLogin();
    // A refusal is ignored: the settings window is where it would be shown.
    if (wanted && !enabled)
        (void)login.enable();
    else if (!wanted && enabled)
        (void)login.disable();
}
