// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/HotKeyCenter.h"

#include "platform/HotKeys.h"         // the seam it registers through, handed to it; no back-end
#include "platform/SyslogSystemLog.h" // shared(): the production wiring only

HotKeyCenter::HotKeyCenter(HotKeys& hotKeys, SystemLog& log, QObject* parent)
    : QObject(parent), m_hotKeys(hotKeys), m_log(log) {
    connect(&m_hotKeys, &HotKeys::pressed, this, &HotKeyCenter::onPressed);
}

HotKeyCenter& HotKeyCenter::shared() {
    static HotKeyCenter center(HotKeys::shared(), SyslogSystemLog::shared());
    return center;
}

bool HotKeyCenter::registerHotKey(quint32 id, const Shortcut& shortcut,
                                  std::function<void()> handler) {
    unregisterHotKey(id);
    m_handlers[id] = std::move(handler);
    const int status = m_hotKeys.registerHotKey(id, shortcut.keyCode, shortcut.modifiers);
    if (status == HotKeys::accepted) {
        m_registered.insert(id);
        return true;
    }
    m_log.write(QStringLiteral("Tavik: failed to register hotkey ") + shortcut.displayString() +
                QStringLiteral(", status ") + QString::number(status));
    return false;
}

void HotKeyCenter::unregisterHotKey(quint32 id) {
    if (m_registered.erase(id) != 0)
        m_hotKeys.unregisterHotKey(id);
}

void HotKeyCenter::dispatch(quint32 id) {
    const auto found = m_handlers.find(id);
    if (found == m_handlers.end() || !found->second)
        return;
    // A copy, so that a handler which registers again under its own id does
    // not destroy itself while it runs.
    const std::function<void()> handler = found->second;
    handler();
}

void HotKeyCenter::onPressed(quint32 id) {
    // The handler starts a capture; it must not run inside the platform's
    // event handling, so it gets its own turn of the event loop.
    QMetaObject::invokeMethod(
        this, [this, id] { dispatch(id); }, Qt::QueuedConnection);
}
