// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recognition/TextRecognizer.h"

#include <functional>
#include <memory>
#include <QMutex>
#include <QThreadPool>

class TesseractEngine;

// Reads with Tesseract on a thread of its own, one reading at a time; the
// engine of the last reading is kept for the next one with the same
// languages. Waits for a reading in progress when destroyed.
class TesseractRecognizer final : public TextRecognizer {
public:
    // `languages` is asked at each reading (the user may change them in the
    // settings meanwhile); the packs are in `folder`.
    TesseractRecognizer(std::function<QStringList()> languages, QString folder);
    ~TesseractRecognizer() override;

    QFuture<RecognizedText> recognize(QImage pixels) override;

private:
    std::function<QStringList()> m_languages;
    QString m_folder;
    QThreadPool m_pool;
    // Touched only by the pool's one thread.
    std::unique_ptr<TesseractEngine> m_engine;
};
