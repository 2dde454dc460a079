// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/SwayHotKeys.h"

#include "platform/wayland/CaptureCommands.h"
#include "platform/wayland/wlroots/SwayBindings.h"
#include "platform/wayland/wlroots/SwayIpc.h"

#include <algorithm>

namespace {

// What a binding of the id runs, told back by sway when it does.
const QString notifyPrefix = QStringLiteral("tavik-key-");

// Id 7 gives "tavik-key-7"; onBindingRan() reads the number back from the end of the command.
QString marker(quint32 id) {
    return notifyPrefix + QString::number(id);
}

} // namespace

SwayHotKeys::SwayHotKeys(QString socketPath, QString program, std::chrono::milliseconds timeLimit,
                         QObject* parent)
    : HotKeys(parent), m_ipc(socketPath, timeLimit), m_events(socketPath, timeLimit),
      m_program(std::move(program)) {
    connect(&m_events, &SwayBindingEvents::ran, this, &SwayHotKeys::onBindingRan);
}

SwayHotKeys::~SwayHotKeys() {
    // Nobody would answer the bindings once this copy has gone.
    while (!m_bound.empty())
        unregisterHotKey(m_bound.begin()->first);
}

// The id's former binding goes first, so the id can take its own combination again without being
// refused as a duplicate. It also means that a registration that fails leaves the id with no
// binding at all.
int SwayHotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) {
    unregisterHotKey(id);
    const std::optional<HotKeyAction> action = hotKeyActionForID(id);
    const std::optional<QString> combination =
        sway_bindings::keyCombination(Shortcut{keyCode, modifiers});
    if (!combination)
        return unknownKey;
    // sway keeps one command per combination, so a second id on the same keys would replace the
    // first one's binding while m_bound still listed both.
    for (const auto& [other, bound] : m_bound) {
        if (bound == *combination)
            return heldByThisProgram;
    }
    // Subscribed before the key is bound, so no press of it goes untold.
    if (!action && !m_events.start())
        return noSway;
    // An id with a capture action runs the program; one without gets a nop binding whose marker
    // carries the id.
    const std::optional<QString> command =
        action ? sway_bindings::bindCommand(*combination, m_program, captureCommandWord(*action))
               : sway_bindings::notifyingBindCommand(*combination, marker(id));
    // Only bindCommand() can return none here, so this is always about quoting, never about a
    // notifying binding.
    if (!command) {
        m_lastError =
            QStringLiteral("the path of the program cannot be quoted for sway: ") + m_program;
        qWarning("Tavik: %s", qPrintable(m_lastError));
        return unsafeProgramPath;
    }
    // None means no usable answer, false means that sway refused; the caller gets a different
    // status for each.
    const std::optional<bool> ok = run(*command);
    if (!ok)
        return noSway;
    if (!*ok) {
        qWarning("Tavik: sway refused the binding %s: %s", qPrintable(*combination),
                 qPrintable(m_lastError));
        return refusedBySway;
    }
    // Recorded only after sway accepted it, so a refused combination is never unbound later or
    // counted as held.
    m_bound[id] = *combination;
    return accepted;
}

void SwayHotKeys::unregisterHotKey(quint32 id) {
    const auto found = m_bound.find(id);
    if (found == m_bound.end())
        return;
    // Copied, because erase() destroys the string that the iterator points to.
    const QString combination = found->second;
    m_bound.erase(found);
    // The answer is not looked at: the entry is already gone, and a failure is not tried again.
    run(sway_bindings::unbindCommand(combination));
    // The event subscription serves only ids without a capture action, so it stops with the last
    // of them; registerHotKey() starts it again when needed.
    const bool notifying = std::any_of(m_bound.begin(), m_bound.end(), [](const auto& bound) {
        return !hotKeyActionForID(bound.first);
    });
    if (!notifying)
        m_events.stop();
}

void SwayHotKeys::onBindingRan(const QString& command) {
    // "nop tavik-key-<id>", as notifyingBindCommand() bound it.
    const QString prefix = QStringLiteral("nop ") + notifyPrefix;
    if (!command.startsWith(prefix))
        return;
    bool isNumber = false;
    // The prefix is 14 characters long, so "nop tavik-key-12" leaves "12". Text after the digits,
    // or a number too large for 32 bits, clears isNumber.
    const quint32 id = QStringView(command).mid(prefix.size()).toUInt(&isNumber);
    // An event may arrive after its key was unbound; looking the id up in m_bound drops it.
    if (isNumber && m_bound.contains(id) && !hotKeyActionForID(id))
        Q_EMIT pressed(id);
}

std::optional<bool> SwayHotKeys::run(const QString& command) {
    const std::optional<QByteArray> reply = m_ipc.request(sway_ipc::runCommand, command.toUtf8());
    if (!reply) {
        m_lastError = m_ipc.lastError();
        return std::nullopt;
    }
    // One command, one result.
    const auto results = sway_ipc::commandResults(*reply);
    // The empty list is ruled out here because first() below needs an element.
    if (!results || results->isEmpty()) {
        m_lastError = QStringLiteral("sway's answer to a binding is not a list of results");
        qWarning("Tavik: %s", qPrintable(m_lastError));
        return std::nullopt;
    }
    // A result without an error text leaves this empty, so a success also clears the previous
    // error.
    m_lastError = results->first().error;
    return results->first().success;
}
