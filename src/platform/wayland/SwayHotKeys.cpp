/*
 * Turns shortcuts into sway key bindings that run this program with a capture word.
 * registerHotKey() builds the combination and the command and sends it through run(); only an
 * accepted one enters m_bound, the record that finds duplicates and tells unregisterHotKey() and
 * the destructor what to unbind.
 */
#include "platform/wayland/SwayHotKeys.h"

#include "platform/wayland/CaptureCommands.h"
#include "platform/wayland/SwayBindings.h"
#include "platform/wayland/SwayIpc.h"

SwayHotKeys::SwayHotKeys(QString socketPath, QString program, std::chrono::milliseconds timeLimit,
                         QObject* parent)
    : HotKeys(parent), m_ipc(std::move(socketPath), timeLimit), m_program(std::move(program)) {}

SwayHotKeys::~SwayHotKeys() {
    // Nobody would answer the bindings once this copy has gone.
    while (!m_bound.empty())
        unregisterHotKey(m_bound.begin()->first);
}

int SwayHotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) {
    // The id's old binding goes first, so choosing the same keys again doesn't count as a
    // duplicate. If a later step fails, the id is left without a binding.
    unregisterHotKey(id);
    const std::optional<HotKeyAction> action = hotKeyActionForID(id);
    const std::optional<QString> combination =
        sway_bindings::keyCombination(Shortcut{keyCode, modifiers});
    if (!action || !combination)
        return unknownKey;
    // Binding the same keys for a second id would replace the first id's command.
    for (const auto& [other, bound] : m_bound) {
        if (bound == *combination)
            return heldByThisProgram;
    }
    const std::optional<QString> command =
        sway_bindings::bindCommand(*combination, m_program, captureCommandWord(*action));
    if (!command) {
        m_lastError =
            QStringLiteral("the path of the program cannot be quoted for sway: ") + m_program;
        qWarning("Tavik: %s", qPrintable(m_lastError));
        return unsafeProgramPath;
    }
    const std::optional<bool> ok = run(*command);
    if (!ok)
        return noSway;
    if (!*ok) {
        qWarning("Tavik: sway refused the binding %s: %s", qPrintable(*combination),
                 qPrintable(m_lastError));
        return refusedBySway;
    }
    m_bound[id] = *combination;
    return accepted;
}

void SwayHotKeys::unregisterHotKey(quint32 id) {
    const auto found = m_bound.find(id);
    if (found == m_bound.end())
        return;
    // Copied, as erasing the entry destroys the string. The entry goes even when sway doesn't
    // answer, which also lets the destructor's loop end.
    const QString combination = found->second;
    m_bound.erase(found);
    run(sway_bindings::unbindCommand(combination));
}

std::optional<bool> SwayHotKeys::run(const QString& command) {
    const std::optional<QByteArray> reply =
        m_ipc.request(sway_ipc::runCommand, command.toUtf8());
    if (!reply) {
        m_lastError = m_ipc.lastError();
        return std::nullopt;
    }
    // One command, one result.
    const auto results = sway_ipc::commandResults(*reply);
    // An unreadable or empty list counts as no answer, so registerHotKey() returns noSway and not
    // refusedBySway; first() below needs at least one entry.
    if (!results || results->isEmpty()) {
        m_lastError = QStringLiteral("sway's answer to a binding is not a list of results");
        qWarning("Tavik: %s", qPrintable(m_lastError));
        return std::nullopt;
    }
    m_lastError = results->first().error;
    return results->first().success;
}
