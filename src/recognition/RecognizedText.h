// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What the engine read, line by line as it found the lines, or why it could
// not read.
struct RecognizedText {
    QString text;
    // Lines with something on them; the empty lines between paragraphs are
    // not counted.
    int lineCount = 0;
    // Empty when the engine ran; else one sentence for the user ("Text
    // recognition needs the package tesseract-ocr-eng").
    QString failure;

    friend bool operator==(const RecognizedText&, const RecognizedText&) = default;
};

// The engine's text made tidy for the clipboard: each line without the
// spaces at its end, no empty lines before the first or after the last, and
// never more than one empty line in a row. Words the engine split with a
// hyphen at a line's end stay split: only the engine knows a hyphen of the
// word from one of the line.
RecognizedText tidyRecognizedText(const QString& engineText);

// "Text copied · 12 lines", "Text copied · 1 line".
QString textCopiedMessage(int lineCount);
inline const QString noTextFoundMessage = QStringLiteral("No text found");
inline const QString recognisingTextMessage = QStringLiteral("Recognising text…");
// Below the engine's failure, in its alert.
inline const QString textRecognitionUnavailable =
    QStringLiteral("Install it with your package manager, then copy the text again.");
