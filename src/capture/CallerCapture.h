// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class EditorOutputs;
struct RecognizedText;

// A capture that a caller waits for (a script's `tavik fullscreen --output
// FILE`): where its PNG goes besides the usual, and how the caller hears how
// it ended. Exactly one of `delivered` and `failed` is called.
struct CallerCapture {
    bool fullScreen = false;
    // The window that has the keyboard, without the editor (as fullScreen).
    bool activeWindow = false;
    double delaySeconds = 0;
    // An absolute path the PNG replaces; empty for none.
    QString file;
    bool toStandardOutput = false;
    bool toClipboard = false;
    // The text recognised in the capture, not a PNG, goes to the caller's
    // standard output.
    bool toText = false;
    // The bytes for the caller's standard output (empty unless asked for).
    std::function<void(const QByteArray& standardOutput)> delivered;
    std::function<void(const QString& failure)> failed;
};

// Puts `png` where `order` asks and tells the caller. `onClipboard` when the
// editor's copy has put it there already. A file that cannot be written fails
// the order, with the image left on the clipboard so that it is not lost. The
// caller hears once the copy has landed; a copy that never lands fails the
// order.
void deliverToCaller(const CallerCapture& order, const QByteArray& png, bool onClipboard,
                     EditorOutputs* outputs);

// Hands the text read in the capture to a caller that asked for it (one
// line break after the last line, as a command's output ends), or fails the
// order with why there is none.
void deliverTextToCaller(const CallerCapture& order, const RecognizedText& text);
