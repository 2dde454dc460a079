// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QClipboard;

// The clipboard as the outputs use it. The PNG goes on as bytes under
// "image/png": handing Qt a QImage instead would re-encode it on every paste,
// which takes seconds for a full 4K screen.
void writeImageToPasteboard(QClipboard& clipboard, const QByteArray& png);
void writeTextToPasteboard(QClipboard& clipboard, const QString& text);
