// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayMenu.h"

#include "capture/CaptureController.h"
#include "shortcuts/ShortcutSettings.h"

#include <QAction>
#include <QMenu>

TrayMenu::TrayMenu(ShortcutSettings& shortcuts, CaptureController& capture, const AppHooks& hooks,
                   QObject* parent)
    : QObject(parent), m_shortcuts(shortcuts), m_menu(std::make_unique<QMenu>()) {
    QPointer<CaptureController> controller(&capture);
    for (HotKeyAction action : allHotKeyActions) {
        QAction* item = m_menu->addAction(title(action));
        connect(item, &QAction::triggered, this, [controller, action] {
            // The menu has to be gone from the screen before it is captured.
            if (controller)
                controller->capture(action, menuCaptureDelay);
        });
        m_captures[indexOf(action)] = item;
    }
    // With the captures it goes with. Greyed out while no pin is up; asked
    // as the menu opens, since pins come and go without it.
    m_closeAllPins = m_menu->addAction(QStringLiteral("Close All Pins"));
    connect(m_closeAllPins, &QAction::triggered, this,
            [hook = hooks.closeAllPins] { callHook(hook); });
    m_closeAllPins->setEnabled(hooks.hasPins && hooks.hasPins());
    connect(m_menu.get(), &QMenu::aboutToShow, this,
            [this, hasPins = hooks.hasPins] { m_closeAllPins->setEnabled(hasPins && hasPins()); });
    m_menu->addSeparator();
    const auto addItem = [this](const QString& title, std::function<void()> hook) {
        QAction* item = m_menu->addAction(title);
        connect(item, &QAction::triggered, this, [hook = std::move(hook)] { callHook(hook); });
        return item;
    };
    m_gettingStarted = addItem(QStringLiteral("Getting Started…"), hooks.showWelcome);
    m_checkForUpdates = addItem(QStringLiteral("Check for Updates…"), hooks.checkForUpdates);
    m_settings = addItem(QStringLiteral("Settings…"), hooks.showSettings);
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_quit = addItem(QStringLiteral("Quit Tavik"), hooks.quit);
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    connect(&m_shortcuts, &ShortcutSettings::shortcutsChanged, this, &TrayMenu::refresh);
    refresh();
}

TrayMenu::~TrayMenu() = default;

QAction* TrayMenu::captureAction(HotKeyAction action) const {
    return m_captures[indexOf(action)];
}

QString TrayMenu::title(HotKeyAction action) {
    switch (action) {
    case HotKeyAction::captureArea:
        return QStringLiteral("Capture Area");
    case HotKeyAction::captureFullScreen:
        return QStringLiteral("Capture Full Screen");
    case HotKeyAction::captureScrolling:
        return QStringLiteral("Scrolling Capture");
    case HotKeyAction::captureWindow:
        return QStringLiteral("Capture Window");
    }
    return {};
}

QString TrayMenu::shortcutText(HotKeyAction action, const ShortcutSettings& shortcuts) {
    const Shortcut shortcut = shortcuts.shortcut(action);
    if (!shortcut.menuKeyEquivalent())
        return {};
    return shortcut.displayString(KeyTextStyle::words);
}

void TrayMenu::showNotice(const QString& text, const QString& explanation) {
    if (!m_notice) {
        QAction* first = m_menu->actions().value(0);
        m_notice = new QAction(m_menu.get());
        m_notice->setEnabled(false);
        m_menu->insertAction(first, m_notice);
        m_menu->insertSeparator(first);
    }
    m_notice->setText(text);
    m_notice->setToolTip(explanation);
    m_notice->setStatusTip(explanation);
}

void TrayMenu::showRecentCaptures(QMenu* recent) {
    // Below the captures and "Close All Pins", which goes with them.
    QAction* afterCaptures = m_menu->actions().value(m_menu->actions().indexOf(m_closeAllPins) + 1);
    m_menu->insertSeparator(afterCaptures);
    m_menu->insertMenu(afterCaptures, recent);
}

void TrayMenu::refresh() {
    // The text after a tab is drawn in the menu's shortcut column. The
    // system-wide hot key does the work; the menu only shows it, in the same
    // words as the settings.
    for (HotKeyAction action : allHotKeyActions) {
        const QString keys = shortcutText(action, m_shortcuts);
        m_captures[indexOf(action)]->setText(keys.isEmpty() ? title(action)
                                                            : title(action) + u'\t' + keys);
    }
}
