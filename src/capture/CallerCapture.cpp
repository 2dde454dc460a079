#include "capture/CallerCapture.h"

#include "editor/EditorOutputs.h"
#include "editor/SaveTarget.h"

void deliverToCaller(const CallerCapture& order, const QByteArray& png, bool onClipboard,
                     EditorOutputs* outputs) {
    if (png.isEmpty()) {
        order.failed(QStringLiteral("the image could not be encoded"));
        return;
    }
    const auto copy = [&] {
        if (!onClipboard && outputs)
            outputs->copyImage(png);
        onClipboard = outputs != nullptr || onClipboard;
    };
    if (order.toClipboard)
        copy();
    if (!order.file.isEmpty()) {
        if (const std::optional<QString> failure = writeFileAtomically(order.file, png)) {
            copy();
            order.failed(QStringLiteral("cannot write %1: %2%3")
                             .arg(order.file, *failure,
                                  onClipboard ? QStringLiteral("; the image is on the clipboard")
                                              : QString()));
            return;
        }
    }
    order.delivered(order.toStandardOutput ? png : QByteArray());
}
