// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/TrayMenuFooter.h"

#include "platform/SystemTray.h"

#include <QHBoxLayout>
#include <QPushButton>

// Lays out three buttons that run the given tray menu functions, and shows the row only while the
// tray is unavailable. Each button owns its function, moved out of `items`, while the tray is only
// watched through its signal.
TrayMenuFooter::TrayMenuFooter(SystemTray& tray, TrayMenuItems items, QWidget* parent)
    : QWidget(parent) {
    const auto button = [this](const QString& title, std::function<void()> item) {
        auto* button = new QPushButton(title, this);
        button->setAccessibleName(title);
        connect(button, &QPushButton::clicked, this, [item = std::move(item)] {
            // Calling an empty std::function throws, so a button whose item was not supplied does
            // nothing.
            if (item)
                item();
        });
        return button;
    };
    // The tray menu's own titles: an item reads the same wherever it is.
    m_gettingStarted = button(QStringLiteral("Getting Started…"), std::move(items.gettingStarted));
    m_checkForUpdates =
        button(QStringLiteral("Check for Updates…"), std::move(items.checkForUpdates));
    m_quit = button(QStringLiteral("Quit Tavik"), std::move(items.quit));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_gettingStarted);
    row->addWidget(m_checkForUpdates);
    row->addStretch(1);
    row->addWidget(m_quit);

    // Sets the starting state, as the signal reports only later changes. Hiding it explicitly also
    // keeps it hidden when the window around it is shown.
    setVisible(!tray.isAvailable());
    connect(&tray, &SystemTray::availabilityChanged, this,
            [this](bool available) { setVisible(!available); });
}
