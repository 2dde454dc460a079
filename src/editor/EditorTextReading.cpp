// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorTextReading.h"

EditorTextReading::EditorTextReading(std::function<void(const RecognizedText&)> done,
                                     std::function<void()> slow)
    : m_done(std::move(done)), m_slow(std::move(slow)) {
    m_slowTimer.setSingleShot(true);
    m_slowTimer.setInterval(slowReadingDelay);
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        if (m_running && m_slow)
            m_slow();
    });
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &EditorTextReading::finished);
}

EditorTextReading::~EditorTextReading() {
    // The engine's thread outlives the editor: it must not read on for nobody.
    cancel();
}

void EditorTextReading::start(QFuture<RecognizedText> reading) {
    m_running = true;
    m_slowTimer.start();
    m_watcher.setFuture(reading);
}

bool EditorTextReading::cancel() {
    if (!m_running)
        return false;
    m_running = false;
    m_slowTimer.stop();
    m_watcher.cancel();
    return true;
}

void EditorTextReading::finished() {
    // A reading cancelled after the engine was done still says nothing.
    if (!m_running)
        return;
    m_running = false;
    m_slowTimer.stop();
    const QFuture<RecognizedText> reading = m_watcher.future();
    if (reading.isCanceled() || reading.resultCount() == 0)
        return;
    // `done` may end the editor, and this object with it: nothing after it.
    m_done(reading.result());
}
