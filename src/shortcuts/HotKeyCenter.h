// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/Shortcut.h"

#include <QObject>

#include <functional>
#include <map>
#include <set>

class HotKeys;
class SystemLog;

// Turns shortcuts into system-wide hot keys and runs the handler of the one
// pressed. Knows nothing of actions or settings: identifiers, shortcuts and
// handlers only.
class HotKeyCenter final : public QObject {
    Q_OBJECT
public:
    HotKeyCenter(HotKeys& hotKeys, SystemLog& log, QObject* parent = nullptr);

    static HotKeyCenter& shared();

    // Replaces whatever is registered under `id`. True when the system took
    // the combination; on a refusal the old combination is gone as well, the
    // handler is kept and one line goes to the system log.
    bool registerHotKey(quint32 id, const Shortcut& shortcut, std::function<void()> handler);
    // The handler is kept: a later registration under the same id replaces it.
    void unregisterHotKey(quint32 id);
    void dispatch(quint32 id);

    bool isRegistered(quint32 id) const { return m_registered.contains(id); }

private:
    void onPressed(quint32 id);

    HotKeys& m_hotKeys;
    SystemLog& m_log;
    std::map<quint32, std::function<void()>> m_handlers;
    std::set<quint32> m_registered;
};
