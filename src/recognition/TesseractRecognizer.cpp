// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/TesseractRecognizer.h"

#include "recognition/ScreenTextImage.h"
#include "recognition/TesseractEngine.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

TesseractRecognizer::TesseractRecognizer(std::function<QStringList()> languages, QString folder)
    : m_languages(std::move(languages)), m_folder(std::move(folder)) {
    // One engine, never two readings at once: a second reading waits for the
    // first rather than loading the packs again.
    m_pool.setMaxThreadCount(1);
}

TesseractRecognizer::~TesseractRecognizer() {
    m_pool.clear();
    m_pool.waitForDone();
}

QFuture<RecognizedText> TesseractRecognizer::recognize(QImage pixels) {
    const QStringList languages = m_languages();
    return QtConcurrent::run(
        &m_pool, [this, languages, pixels = std::move(pixels)](QPromise<RecognizedText>& promise) {
            const std::function<bool()> cancelled = [&promise] { return promise.isCanceled(); };
            if (!m_engine || m_engine->languages() != languages)
                m_engine = std::make_unique<TesseractEngine>(languages, m_folder);
            if (cancelled())
                return;
            const ScreenTextPicture picture = prepareScreenText(pixels);
            if (cancelled())
                return;
            RecognizedText text = m_engine->read(picture, cancelled);
            // A failed engine is made again next time: the package may have come.
            if (!m_engine->failure().isEmpty())
                m_engine.reset();
            if (!cancelled())
                promise.addResult(std::move(text));
        });
}
