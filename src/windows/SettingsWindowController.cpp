// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/SettingsWindowController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

SettingsWindowController::SettingsWindowController(SettingsServices services)
    : m_services(std::move(services)) {}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show() {
    if (!m_window) {
        m_window = std::make_unique<SettingsWindow>(m_services);
        // Centred once, on the screen with the pointer; later shows leave it
        // where the user put it.
        if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())
                                        ? QGuiApplication::screenAt(QCursor::pos())
                                        : QGuiApplication::primaryScreen()) {
            QRect frame = m_window->rect();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
