// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/ScreenshotPermission.h"

// Turns the store's answer into the row's short state, its explanation and whether asking again is
// offered. Only a stored refusal offers it, since the other states hold no refusal to forget. An
// empty optional means the state is unknown.
ScreenshotPermissionTexts screenshotPermissionTexts(std::optional<ScreenshotConsent> consent) {
    if (!consent)
        return {QStringLiteral("Asked by your desktop"),
                QStringLiteral("Your desktop decides at each screenshot."), false};
    switch (*consent) {
    case ScreenshotConsent::allowed:
        return {QStringLiteral("Allowed"), QStringLiteral("Allowed"), false};
    case ScreenshotConsent::notAsked:
        return {QStringLiteral("Not asked yet"),
                QStringLiteral("Your desktop asks at the first screenshot."), false};
    case ScreenshotConsent::refused:
        return {QStringLiteral("Refused"),
                QStringLiteral("Your desktop refuses Tavik's screenshots without asking."), true};
    }
    return {};
}
