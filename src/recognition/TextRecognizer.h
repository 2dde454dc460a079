// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recognition/RecognizedText.h"

#include <QFuture>
#include <QImage>

// Reads the text in a capture. Reading a screen takes from a tenth of a
// second to a few, so it never runs on the thread that asks: the editor
// stays usable meanwhile and can call it off.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // Starts reading `pixels` (the capture's own pixels at the screen's
    // scale, marks left out). The future finishes with the text, or with a
    // failure the user can act on; cancelling it stops the engine at its next
    // word, and the future then holds no result.
    virtual QFuture<RecognizedText> recognize(QImage pixels) = 0;
};
