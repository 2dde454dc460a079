// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenshotPermissionStore.h"

#include <QString>

#include <optional>

// What the permission row shows for a state of the store.
struct ScreenshotPermissionTexts {
    QString state;
    QString detail;
    bool offersAskAgain = false;
};
ScreenshotPermissionTexts screenshotPermissionTexts(std::optional<ScreenshotConsent> consent);
