// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/Pasteboard.h"

#include <QClipboard>
#include <QMimeData>

// Both writers build a new QMimeData for each call and hand it to the clipboard, which deletes it,
// so neither may free it or use it afterwards.
void writeImageToPasteboard(QClipboard& clipboard, const QByteArray& png) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    clipboard.setMimeData(data, QClipboard::Clipboard); // takes ownership
}

void writeTextToPasteboard(QClipboard& clipboard, const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    clipboard.setMimeData(data, QClipboard::Clipboard);
}
