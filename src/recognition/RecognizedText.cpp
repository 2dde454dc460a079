// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/RecognizedText.h"

// Tidies the engine's text in one pass, holding a blank line back until a line with text follows
// it, and words the message for a copy.
RecognizedText tidyRecognizedText(const QString& engineText) {
    QStringList lines;
    int lineCount = 0;
    bool blankPending = false;
    for (const QString& raw : engineText.split(QLatin1Char('\n'))) {
        QString line = raw;
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.isEmpty()) {
            // Stays false until a line is kept, which drops leading blanks; "a\n\n\nb" becomes
            // "a\n\nb" with a lineCount of 2.
            blankPending = !lines.isEmpty();
            continue;
        }
        if (blankPending)
            lines.append(QString());
        blankPending = false;
        lines.append(line);
        ++lineCount;
    }
    return RecognizedText{.text = lines.join(QLatin1Char('\n')), .lineCount = lineCount};
}

QString textCopiedMessage(int lineCount) {
    return lineCount == 1 ? QStringLiteral("Text copied · 1 line")
                          : QStringLiteral("Text copied · %1 lines").arg(lineCount);
}
