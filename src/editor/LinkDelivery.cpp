/*
 * Uploads the PNG, then hands the outputs the fully encoded link to copy, or the image itself when
 * the upload fails, so both outcomes end with something copied and a toast.
 */
#include "editor/LinkDelivery.h"

#include "editor/EditorOutputs.h"
#include "editor/OutputMessages.h"
#include "upload/Uploader.h"

QCoro::Task<> deliverLink(EditorOutputs& outputs, QByteArray png, QSize pixelSize,
                          QPointer<QScreen> screen) {
    const UploadOutcome<QUrl> link = co_await outputs.upload(png, pixelSize);
    if (link.ok()) {
        outputs.copyText(link.value().toString(QUrl::FullyEncoded));
        outputs.toast(linkCopiedMessage(link.value()), screen);
    } else {
        outputs.copyImage(png);
        outputs.toast(Uploader::fallbackMessage(link.error()), screen);
    }
}
