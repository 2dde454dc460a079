// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// System-wide hot keys. Keys are virtual key codes with the Carbon modifier
// mask (see shortcuts/KeyCodes.h); each back-end translates them to its own
// keyboard model.
class HotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HotKeys() override = default;

    static constexpr int accepted = 0;
    // Returned when the key has no place on the current keyboard at all.
    static constexpr int unknownKey = -1;
    // Returned when another id of this same program holds the combination.
    // One press can only start one thing, and releasing either id must not
    // silently take the other's key away.
    static constexpr int heldByThisProgram = -2;

    // Takes the combination for the whole session under `id`, replacing any
    // combination held under the same id. Returns `accepted`, one of the
    // refusals above, or the platform's own status for a refusal (on X11 the
    // X error code: 10, BadAccess, when another client holds the combination).
    virtual int registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) = 0;
    // As registerHotKey, for a command such as Ctrl+C: `qtLetter` (Qt::Key_A
    // to Qt::Key_Z) on whichever key the active layout types it, as
    // applications match their commands, where the back-end can tell which
    // key that is; elsewhere, and for a layout without Latin letters, the
    // letter's place on a US keyboard.
    virtual int registerCommandLetter(quint32 id, int qtLetter, quint32 modifiers);
    // Releases the combination held under `id`, if any.
    virtual void unregisterHotKey(quint32 id) = 0;

    // Production wiring: start-up installs the back-end it chose once.
    static void installShared(HotKeys* hotKeys);
    static HotKeys& shared();

Q_SIGNALS:
    // A registered combination was pressed (not released), on the main thread.
    void pressed(quint32 id);
};
