// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenCapture.h"

namespace {
// Keeps the one capture back-end as a plain pointer; nothing here deletes it, and installShared()
// must run before shared().
ScreenCapture* installed = nullptr;
}

void ScreenCapture::installShared(ScreenCapture* capture) {
    installed = capture;
}

ScreenCapture& ScreenCapture::shared() {
    Q_ASSERT_X(installed, "ScreenCapture::shared", "start-up installs the capture back-end first");
    return *installed;
}
