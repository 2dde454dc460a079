// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CallerCapture.h"

#include "output/EditorOutputs.h"
#include "output/SaveTarget.h"
#include "recognition/RecognizedText.h"

#include <optional>

void deliverToCaller(const CallerCapture& order, const QByteArray& png, bool onClipboard,
                     EditorOutputs* outputs) {
    if (png.isEmpty()) {
        order.failed(QStringLiteral("the image could not be encoded"));
        return;
    }
    std::optional<QString> fileFailure;
    if (!order.file.isEmpty()) {
        if (const std::optional<QString> failure = writeFileAtomically(order.file, png))
            fileFailure = QStringLiteral("cannot write %1: %2").arg(order.file, *failure);
    }
    // The caller hears only once the copy has landed: where the desktop takes
    // the clipboard only from the window with the keyboard, that waits for
    // Tavik's own window to get it.
    auto report = [order, fileFailure, png](bool copied) {
        if (fileFailure)
            order.failed(*fileFailure +
                         (copied ? QStringLiteral("; the image is on the clipboard") : QString()));
        else if (order.toClipboard && !copied)
            order.failed(QStringLiteral("the image did not reach the clipboard"));
        else
            order.delivered(order.toStandardOutput ? png : QByteArray());
    };
    // A file that cannot be written leaves the image on the clipboard, so
    // that it is not lost.
    if ((order.toClipboard || fileFailure) && !onClipboard && outputs)
        outputs->copyImage(png, report);
    else
        report(onClipboard);
}

void deliverTextToCaller(const CallerCapture& order, const RecognizedText& text) {
    if (!text.failure.isEmpty())
        order.failed(text.failure);
    else if (text.lineCount == 0)
        order.failed(QStringLiteral("no text found"));
    else
        order.delivered(text.text.toUtf8() + '\n');
}
