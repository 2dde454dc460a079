// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class EditorOutputs;
class TextRecognizer;

// Developer aid: opens the full-screen editor over an image file instead of a
// fresh capture. `scale` is the image's pixels per point.
// Returns false (with `error` set) when the file cannot be read.
bool openEditorOnImageFile(const QString& path, double scale, EditorOutputs* outputs,
                           TextRecognizer* recognizer, QString* error);
