// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wayland/ActiveOutputDesktop.h"
#include "platform/wayland/wlroots/SwayIpcClient.h"

#include <memory>

// sway's focused output, asked over its IPC. With sway's default
// focus_follows_mouse it is the output the pointer is on. sway gives the
// output's rectangle itself, in its layout's logical coordinates, which are
// Qt's global points.
class SwayActiveOutput final : public ActiveOutput {
public:
    explicit SwayActiveOutput(std::unique_ptr<SwayIpcClient> ipc);

    std::optional<QRect> rect(const QList<QScreen*>& screens) override;

private:
    std::unique_ptr<SwayIpcClient> m_ipc;
};
