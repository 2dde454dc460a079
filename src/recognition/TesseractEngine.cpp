// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/TesseractEngine.h"

#include "recognition/LanguagePacks.h"
#include "recognition/ScreenTextImage.h"

#include <QFile>
#include <QFileInfo>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

// Its destructor ends the engine and frees the packs.
struct TesseractEngine::Api {
    tesseract::TessBaseAPI api;
};

namespace {

// The resolution the engine takes the scaled picture for. Unset, it guesses
// 70 dpi and complains on standard error; what it does with the number is to
// size its noise filters, which suit text of the height we scale to.
constexpr int pictureDpi = 300;

bool askCancelled(void* cancelled, int /*words*/) {
    const auto& ask = *static_cast<const std::function<bool()>*>(cancelled);
    return ask && ask();
}

} // namespace

TesseractEngine::TesseractEngine(const QStringList& languages, const QString& folder)
    : m_api(std::make_unique<Api>()), m_languages(languages) {
    // The engine prints its own complaint and gives a bare -1 for a missing
    // pack: look first, so the user hears which package brings it.
    for (const QString& code : languages) {
        if (!QFileInfo::exists(folder + QLatin1Char('/') + code + QStringLiteral(".traineddata"))) {
            m_failure = missingLanguageMessage(code);
            return;
        }
    }
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray names = languages.join(QLatin1Char('+')).toUtf8();
    if (m_api->api.Init(path.constData(), names.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        m_failure = missingLanguageMessage(languages.value(0, QStringLiteral("eng")));
        return;
    }
    // Code and tables line up with runs of spaces; keep them.
    m_api->api.SetVariable("preserve_interword_spaces", "1");
    m_api->api.SetPageSegMode(tesseract::PSM_AUTO);
}

TesseractEngine::~TesseractEngine() = default;

RecognizedText TesseractEngine::read(const ScreenTextPicture& picture,
                                     const std::function<bool()>& cancelled) {
    if (!m_failure.isEmpty())
        return RecognizedText{.failure = m_failure};
    const QImage& grey = picture.grey;
    if (grey.isNull())
        return {};
    tesseract::TessBaseAPI& api = m_api->api;
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    api.SetSourceResolution(pictureDpi);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &askCancelled;
    monitor.cancel_this = const_cast<std::function<bool()>*>(&cancelled);
    const int status = api.Recognize(&monitor);
    if (status != 0 || (cancelled && cancelled())) {
        api.Clear();
        return {};
    }
    const std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.Clear();
    return tidyRecognizedText(text ? QString::fromUtf8(text.get()) : QString());
}
