// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/LinkDelivery.h"

#include "output/EditorOutputs.h"
#include "output/OutputMessages.h"
#include "upload/Uploader.h"

// Picks between two clipboard writes once the upload is awaited; the image, size, screen and name
// are taken by value so that they survive the suspension.
QCoro::Task<> deliverLink(EditorOutputs& outputs, QByteArray png, QSize pixelSize,
                          QPointer<QScreen> screen, QString recentName) {
    const UploadOutcome<QUrl> link = co_await outputs.upload(png, pixelSize);
    if (link.ok()) {
        outputs.copyTextThenToast(link.value().toString(QUrl::FullyEncoded),
                                  linkCopiedMessage(link.value()), screen);
        // Does not wait for the copy to land.
        outputs.attachRecentLink(recentName, link.value());
    } else
        outputs.copyImageThenToast(png, Uploader::fallbackMessage(link.error()), screen);
}
