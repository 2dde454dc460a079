// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QUrl;

// What the output actions tell the user, each in a toast on the editor's screen.
inline const QString imageCopiedMessage = QStringLiteral("Image copied");
inline const QString savedMessage = QStringLiteral("Saved");
inline const QString uploadingMessage = QStringLiteral("Uploading…");
// The save dialog was cancelled; the image is on the clipboard.
inline const QString notSavedMessage = QStringLiteral("Not saved — image copied instead");

// "Link copied  ·  " + the link's host (nothing when it has none) + its path.
QString linkCopiedMessage(const QUrl& link);

// The failed-save alert: the file system's own reason, and where the image went.
inline const QString savedToClipboardInstead =
    QStringLiteral("The image was copied to the clipboard instead.");
