// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HotKeys.h"

namespace {
HotKeys* installed = nullptr;
}

void HotKeys::installShared(HotKeys* hotKeys) { installed = hotKeys; }

HotKeys& HotKeys::shared() {
    Q_ASSERT_X(installed, "HotKeys::shared", "start-up installs the hot key back-end first");
    return *installed;
}
