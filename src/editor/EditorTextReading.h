// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recognition/RecognizedText.h"

#include <chrono>
#include <functional>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

// A reading of the selection's text that may take a while: small areas are
// read before anyone could look at a progress message, so the editor hears
// `slow` only once a reading has run this long.
inline constexpr std::chrono::milliseconds slowReadingDelay{300};

// The editor's "Copy text" while the engine reads on its own thread: hears
// when it is done, or slow, and calls it off when asked or when the editor
// goes. One reading at a time.
class EditorTextReading final : public QObject {
public:
    // `done` hears the outcome of a reading that was not cancelled; `slow`
    // when a reading has run for slowReadingDelay.
    EditorTextReading(std::function<void(const RecognizedText&)> done, std::function<void()> slow);
    ~EditorTextReading() override;

    bool isRunning() const { return m_running; }
    void start(QFuture<RecognizedText> reading);
    // Calls the reading off; false when none was running.
    bool cancel();

private:
    void finished();

    std::function<void(const RecognizedText&)> m_done;
    std::function<void()> m_slow;
    QFutureWatcher<RecognizedText> m_watcher;
    QTimer m_slowTimer;
    bool m_running = false;
};
