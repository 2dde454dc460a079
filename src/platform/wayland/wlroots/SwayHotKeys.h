// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HotKeys.h"
#include "platform/wayland/wlroots/SwayBindingEvents.h"
#include "platform/wayland/wlroots/SwayIpcClient.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>

// Hot keys on sway: each one is a key binding added over sway's IPC socket
// (SWAYSOCK). A capture's runs Tavik's command line (`tavik area`), which
// hands the capture to the running copy, so its presses never come through
// `pressed`. Any other id's (the keys a scrolling capture takes for its
// moment) runs nothing: sway tells its presses through its binding events,
// and they come as `pressed`.
//
// Bindings made this way live until sway reloads its configuration, and one
// of the user's own for the same keys is replaced (sway keeps one command
// per combination) until then; Tavik removes its own when a shortcut changes,
// when a capture ends and when it quits.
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
    void onBindingRan(const QString& command);

    SwayIpcClient m_ipc;
    SwayBindingEvents m_events;
    QString m_program;
    QString m_lastError;
    // The combination bound under each id, in sway's notation.
    std::map<quint32, QString> m_bound;
};
