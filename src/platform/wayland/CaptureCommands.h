// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/HotKeyAction.h"

#include <QString>

#include <optional>

// The word of tavik's command line that starts the capture of `action`
// (`tavik area`): what a desktop's own key binding runs. The command reaches
// the running copy, or starts one.
inline QString captureCommandWord(HotKeyAction action) {
    switch (action) {
    case HotKeyAction::captureArea:
        return QStringLiteral("area");
    case HotKeyAction::captureFullScreen:
        return QStringLiteral("fullscreen");
    case HotKeyAction::captureScrolling:
        return QStringLiteral("scrolling");
    case HotKeyAction::captureWindow:
        return QStringLiteral("window");
    }
    return {};
}

inline std::optional<HotKeyAction> hotKeyActionForID(quint32 id) {
    for (HotKeyAction action : allHotKeyActions) {
        if (hotKeyID(action) == id)
            return action;
    }
    return std::nullopt;
}
