// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeHotKeys.h"

#include <QStringList>

// Plays the system's table of hot keys. Registering settles a status from the refusals and from
// what is held, and fills `held` only when accepted; press() searches `held` and emits the id
// found. An id lets go of its old combination first, so a refused change leaves it with none.
int FakeHotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) {
    held.remove(id);
    int status = m_refusingAll.value_or(accepted);
    // A refusal of this very combination overrides the status that refuseAll() set.
    for (const auto& [combination, refusal] : std::as_const(m_refused)) {
        if (combination == Combination{keyCode, modifiers})
            status = refusal;
    }
    // As on X11: the program cannot hold one combination under two ids.
    for (auto it = held.cbegin(); status == accepted && it != held.cend(); ++it) {
        if (it.value() == Combination{keyCode, modifiers})
            status = heldByThisProgram;
    }
    if (status == accepted)
        held.insert(id, {keyCode, modifiers});
    calls << QStringLiteral("register %1 %2 %3 -> %4")
                 .arg(id)
                 .arg(keyCode)
                 .arg(modifiers)
                 .arg(status);
    return status;
}

void FakeHotKeys::unregisterHotKey(quint32 id) {
    held.remove(id);
    calls << QStringLiteral("unregister %1").arg(id);
}

void FakeHotKeys::refuse(quint32 keyCode, quint32 modifiers, int status) {
    // Drops an earlier refusal of the combination, so the list has at most one entry for it and
    // the latest status counts.
    allow(keyCode, modifiers);
    m_refused.append({{keyCode, modifiers}, status});
}

void FakeHotKeys::allow(quint32 keyCode, quint32 modifiers) {
    // Lifts only this combination's own refusal; one set by refuseAll() stays.
    m_refused.removeIf([&](const auto& entry) {
        return entry.first == Combination{keyCode, modifiers};
    });
}

bool FakeHotKeys::press(quint32 keyCode, quint32 modifiers) {
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.value() == Combination{keyCode, modifiers}) {
            Q_EMIT pressed(it.key());
            // Leaves the loop at once, since a slot may have changed `held` during the signal.
            return true;
        }
    }
    return false;
}
