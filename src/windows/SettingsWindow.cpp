// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/SettingsWindow.h"

#include "windows/GnomeShortcutsRow.h"
#include "windows/ScreenRecordingRow.h"
#include "windows/SettingsGeneralSection.h"
#include "windows/SettingsShortcutsSection.h"
#include "windows/UploadSettingsSection.h"

#include <QEvent>
#include <QGroupBox>
#include <QVBoxLayout>

// Stacks the settings groups in one column of fixed width and keeps the window exactly as tall as
// they need. The services decide what is built: a null pointer or an empty function leaves out its
// row, footer or text. Groups such as the uploads one keep references to the services, so those
// must outlive the window. After construction the height is driven by layout requests, which
// event() turns into calls of fitHeight().
SettingsWindow::SettingsWindow(const SettingsServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Tavik Settings"));
    setObjectName(QStringLiteral("settingsWindow"));
    setFixedWidth(contentWidth);

    auto* layout = new QVBoxLayout(this);
    m_shortcuts = new SettingsShortcutsSection(services.shortcuts, services.beep, this);
    if (services.hotKeyFailureText)
        m_shortcuts->setFailureText(services.hotKeyFailureText);
    if (services.gnomeShortcuts)
        m_shortcuts->addFooter(
            new GnomeShortcutsRow(*services.gnomeShortcuts, services.shortcuts, m_shortcuts));
    layout->addWidget(m_shortcuts);

    auto* permissions = new QGroupBox(QStringLiteral("Permissions"), this);
    auto* permissionsLayout = new QVBoxLayout(permissions);
    // Both branches make the same kind of row. The store is passed on dereferenced, so the pointer
    // has to be tested first; without it the row gets no stored consent to show.
    m_permission = services.screenshotPermission
                       ? new ScreenRecordingRow(services.capture, services.clock,
                                                *services.screenshotPermission, permissions)
                       : new ScreenRecordingRow(services.capture, services.clock, std::nullopt, {},
                                                permissions);
    permissionsLayout->addWidget(m_permission);
    layout->addWidget(permissions);

    m_general = new SettingsGeneralSection(services.loginItem, services.recentCaptures,
                                           services.settings, services.textLanguagePacks, this);
    layout->addWidget(m_general);
    m_uploads = new UploadSettingsSection(services.settings, this);
    layout->addWidget(m_uploads);
    if (services.tray) {
        m_trayMenuFooter = new TrayMenuFooter(*services.tray, services.trayMenuItems, this);
        layout->addWidget(m_trayMenuFooter);
    }
    // The first fit has to wait until the last group is in the layout; later changes come in
    // through event().
    fitHeight();
}

bool SettingsWindow::event(QEvent* event) {
    // The base class's answer is returned unchanged: refitting happens beside the normal handling
    // and consumes nothing.
    const bool handled = QWidget::event(event);
    // Captions come and go with the store; the window follows their height,
    // the user never resizes it.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void SettingsWindow::fitHeight() {
    // Wrapped captions get taller as the width shrinks, so the height is asked for at the real
    // width. The layout answers -1 when nothing in it depends on the width, and then the plain
    // size hint serves.
    const int forWidth = layout()->totalHeightForWidth(contentWidth);
    setFixedHeight(forWidth > 0 ? forWidth : layout()->totalSizeHint().height());
}
