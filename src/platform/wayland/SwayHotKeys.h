#pragma once

#include "platform/HotKeys.h"
#include "platform/wayland/SwayIpcClient.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>

// Hot keys on sway: each one is a key binding added over sway's IPC socket
// (SWAYSOCK) that runs Tavik's command line (`tavik area`), which hands the
// capture to the running copy. So no press ever comes through `pressed`.
//
// Bindings made this way live until sway reloads its configuration, and one
// of the user's own for the same keys is replaced (sway keeps one command
// per combination) until then; Tavik removes its own when a shortcut changes
// and when it quits.
class SwayHotKeys final : public HotKeys {
    Q_OBJECT
public:
    // Statuses of a refusal, on top of the shared ones.
    static constexpr int noSway = -110;        // the socket does not answer
    static constexpr int refusedBySway = -111; // sway answered success: false
    static constexpr int unsafeProgramPath = -112;

    static constexpr std::chrono::milliseconds defaultTimeLimit = SwayIpcClient::defaultTimeLimit;

    // `program` is the absolute path of the tavik executable the bindings run.
    SwayHotKeys(QString socketPath, QString program,
                std::chrono::milliseconds timeLimit = defaultTimeLimit, QObject* parent = nullptr);
    ~SwayHotKeys() override;

    int registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) override;
    void unregisterHotKey(quint32 id) override;

    // sway's error text of the last refusal, for the log and the settings.
    QString lastError() const { return m_lastError; }

private:
    // sway's answer to one command, or none when the socket failed.
    std::optional<bool> run(const QString& command);

    SwayIpcClient m_ipc;
    QString m_program;
    QString m_lastError;
    // The combination bound under each id, in sway's notation.
    std::map<quint32, QString> m_bound;
};
