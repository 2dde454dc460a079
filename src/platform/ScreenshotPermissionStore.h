// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// What the desktop's permission store says about screenshots taken without
// the portal's dialog. Unsandboxed programs share the app id "", so the
// answer is the one the desktop gives every such program.
enum class ScreenshotConsent { notAsked, allowed, refused };

// The permission store as the settings need it. `consent()` gives nothing
// when the desktop has no store: it then decides at each capture.
class ScreenshotPermissionStore {
public:
    virtual ~ScreenshotPermissionStore() = default;
    virtual std::optional<ScreenshotConsent> consent() = 0;
    // Removes a stored refusal, so the desktop asks again at the next
    // capture; true when the store took the request.
    virtual bool forgetRefusal() = 0;
};
