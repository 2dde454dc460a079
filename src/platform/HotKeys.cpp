// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HotKeys.h"

#include "shortcuts/KeyCodes.h"

namespace {
// Not owned: the installed object has to outlive every use of shared().
HotKeys* installed = nullptr;
}

// Looks the letter up in the fixed key table; a letter missing there returns unknownKey and
// registers nothing.
int HotKeys::registerCommandLetter(quint32 id, int qtLetter, quint32 modifiers) {
    for (const PhysicalKey& key : physicalKeys())
        if (key.qtKey == qtLetter)
            return registerHotKey(id, key.virtualKeyCode, modifiers);
    return unknownKey;
}

void HotKeys::installShared(HotKeys* hotKeys) {
    installed = hotKeys;
}

HotKeys& HotKeys::shared() {
    Q_ASSERT_X(installed, "HotKeys::shared", "start-up installs the hot key back-end first");
    return *installed;
}
