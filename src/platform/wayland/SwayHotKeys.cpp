#include "platform/wayland/SwayHotKeys.h"

#include "platform/wayland/CaptureCommands.h"
#include "platform/wayland/SwayBindings.h"
#include "platform/wayland/SwayIpc.h"

#include <QDeadlineTimer>

SwayHotKeys::SwayHotKeys(QString socketPath, QString program, std::chrono::milliseconds timeLimit,
                         QObject* parent)
    : HotKeys(parent), m_socketPath(std::move(socketPath)), m_program(std::move(program)),
      m_timeLimit(timeLimit) {}

SwayHotKeys::~SwayHotKeys() {
    // Nobody would answer the bindings once this copy has gone.
    while (!m_bound.empty())
        unregisterHotKey(m_bound.begin()->first);
}

int SwayHotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) {
    unregisterHotKey(id);
    const std::optional<HotKeyAction> action = hotKeyActionForID(id);
    const std::optional<QString> combination =
        sway_bindings::keyCombination(Shortcut{keyCode, modifiers});
    if (!action || !combination)
        return unknownKey;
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
    const QString combination = found->second;
    m_bound.erase(found);
    run(sway_bindings::unbindCommand(combination));
}

std::optional<bool> SwayHotKeys::run(const QString& command) {
    const QDeadlineTimer deadline(m_timeLimit);
    if (m_socket.state() != QLocalSocket::ConnectedState) {
        m_buffer.clear();
        m_socket.connectToServer(m_socketPath);
        if (!m_socket.waitForConnected(int(deadline.remainingTime()))) {
            m_lastError = QStringLiteral("sway's socket %1 does not answer: %2")
                              .arg(m_socketPath, m_socket.errorString());
            qWarning("Tavik: %s", qPrintable(m_lastError));
            m_socket.abort();
            return std::nullopt;
        }
    }
    m_socket.write(sway_ipc::encode(sway_ipc::runCommand, command.toUtf8()));
    m_socket.flush();
    while (true) {
        const sway_ipc::Decoded decoded = sway_ipc::takeMessage(m_buffer);
        if (decoded.message) {
            // One command, one result; a reply of another type is not ours.
            if (decoded.message->type != sway_ipc::runCommand)
                continue;
            const auto results = sway_ipc::commandResults(decoded.message->payload);
            if (!results || results->isEmpty())
                break;
            m_lastError = results->first().error;
            return results->first().success;
        }
        if (decoded.malformed || !m_socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        m_buffer += m_socket.readAll();
    }
    m_lastError = QStringLiteral("no answer from sway's socket %1").arg(m_socketPath);
    qWarning("Tavik: %s", qPrintable(m_lastError));
    m_socket.abort();
    return std::nullopt;
}
