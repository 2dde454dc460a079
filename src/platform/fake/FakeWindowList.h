// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WindowList.h"

// Hands out the windows a test gives it, and counts how often it was read.
class FakeWindowList final : public WindowList {
public:
    std::vector<QRect> stackedWindows() override {
        ++reads;
        return windows;
    }
    std::optional<QRect> activeWindow() override { return active; }

    std::vector<QRect> windows;
    std::optional<QRect> active;
    int reads = 0;
};
