#pragma once

#include "capture/Desktop.h"
#include "platform/wayland/SwayIpcClient.h"

#include <memory>

// The desktop as a capture on sway sees it. Wayland tells a program where the
// pointer is only while it is over one of the program's own windows, and a
// capture starts while it is over somebody else's, so Qt's pointer position
// is stale there. sway's focused output is the next best answer: with sway's
// default focus_follows_mouse it is the output the pointer is on, and it is
// where sway itself opens whatever the user starts next. The pointer
// position given is that output's centre; Qt's own position stands in when
// sway does not answer.
class SwayDesktop final : public Desktop {
public:
    SwayDesktop(std::unique_ptr<SwayIpcClient> ipc, std::unique_ptr<Desktop> fallback);

    QPoint pointerPosition() const override;
    QList<QScreen*> screens() const override;
    QScreen* primaryScreen() const override;

private:
    std::unique_ptr<SwayIpcClient> m_ipc;
    std::unique_ptr<Desktop> m_fallback;
};
