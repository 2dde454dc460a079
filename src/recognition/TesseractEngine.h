// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recognition/RecognizedText.h"

#include <functional>
#include <memory>
#include <QString>
#include <QStringList>

struct ScreenTextPicture;

// One Tesseract engine, set up for `languages` from the packs in `folder`,
// and ended with this object. Loading the packs costs far more than a small
// reading (bench/text_recognition.sh measures both), so an engine is kept for
// the next reading with the same languages. Not for two threads at once.
class TesseractEngine final {
public:
    TesseractEngine(const QStringList& languages, const QString& folder);
    ~TesseractEngine();
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    const QStringList& languages() const { return m_languages; }
    // Empty when the engine is ready; else what the user is told.
    const QString& failure() const { return m_failure; }

    // The text in `picture`; `cancelled` is asked after every word, and a
    // reading it stops gives an empty result.
    RecognizedText read(const ScreenTextPicture& picture, const std::function<bool()>& cancelled);

private:
    struct Api;
    std::unique_ptr<Api> m_api;
    QStringList m_languages;
    QString m_failure;
};
