#include "capture/ScreenRecordingDenied.h"

#include "app/ToastCenter.h"

void handleScreenRecordingDenied() {
    showToast(QStringLiteral("Tavik is not allowed to record the screen"), nullptr, 4);
}
