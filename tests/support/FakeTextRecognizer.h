// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recognition/TextRecognizer.h"

#include <QList>
#include <QPromise>

#include <memory>
#include <optional>

// A recognizer that records the pictures it is given and answers with
// `readyAnswer` at once, or, without one, when the test calls answer().
class FakeTextRecognizer final : public TextRecognizer {
public:
    QFuture<RecognizedText> recognize(QImage pixels) override {
        images.append(pixels);
        promise = std::make_unique<QPromise<RecognizedText>>();
        promise->start();
        QFuture<RecognizedText> future = promise->future();
        if (readyAnswer)
            answer(*readyAnswer);
        return future;
    }
    void answer(const RecognizedText& text) {
        promise->addResult(text);
        promise->finish();
    }
    bool cancelled() const { return promise && promise->isCanceled(); }

    std::optional<RecognizedText> readyAnswer;
    std::unique_ptr<QPromise<RecognizedText>> promise;
    QList<QImage> images;
};
