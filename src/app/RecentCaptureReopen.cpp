// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RecentCaptureReopen.h"

#include "capture/CaptureController.h"
#include "output/RecentCaptures.h"
#include "widgets/ToastCenter.h"

// Loads the stored pixels, works out the area they covered and hands both to the controller; if
// either step fails, a toast appears on the screen under the pointer.
void reopenRecentCapture(CaptureController& controller, const RecentCaptureEntry& entry,
                         double delaySeconds) {
    QImage pixels = RecentCaptures::loadPixels(entry);
    if (pixels.isNull()) {
        showToast(QStringLiteral("This capture can no longer be opened"),
                  controller.screenUnderPointer());
        return;
    }
    const RecentCaptureInfo& info = entry.info;
    // 800 × 600 pixels at scale 2 cover 400 × 300 from the corner. Computed before `pixels` is
    // moved.
    const QRectF area(info.corner, QSizeF(pixels.size()) / info.scale);
    if (!controller.reopenCapture(StoredCapture{std::move(pixels), info.scale, area, info.marks},
                                  delaySeconds))
        showToast(QStringLiteral("Finish the capture in progress first"),
                  controller.screenUnderPointer());
}
