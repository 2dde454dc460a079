// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HotKeys.h"

#include <QList>
#include <QMap>

#include <optional>

#include <utility>

// Hot keys in memory: records what is held, refuses what a test says another
// application holds and what another id already holds, and presses on request.
class FakeHotKeys final : public HotKeys {
    Q_OBJECT
public:
    using HotKeys::HotKeys;

    struct Combination {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        friend bool operator==(const Combination&, const Combination&) = default;
    };

    int registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) override;
    void unregisterHotKey(quint32 id) override;

    // Makes later registrations of the combination fail with `status`.
    void refuse(quint32 keyCode, quint32 modifiers, int status);
    // Makes every later registration fail with `status`, as where no key can
    // be taken at all.
    void refuseAll(int status) { m_refusingAll = status; }
    void allow(quint32 keyCode, quint32 modifiers);
    // What a user's key press does: emits pressed(id) when the combination is
    // held by this program.
    bool press(quint32 keyCode, quint32 modifiers);

    // Combinations currently held, by id.
    QMap<quint32, Combination> held;
    // Every call, as "register 1 19 768 -> 0" or "unregister 1".
    QStringList calls;

private:
    QList<std::pair<Combination, int>> m_refused;
    std::optional<int> m_refusingAll;
};
