// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wayland/wlroots/SwayIpcClient.h"
#include "platform/WindowPlacer.h"

#include <QObject>

#include <memory>

// Places Tavik's floating windows over sway's IPC. sway floats a window of
// fixed size at the middle of the output; over a page being captured there,
// the scrolling capture's panel would be in every frame. The window is found
// by this process's id and its title, which is made unique for the purpose.
class SwayWindowPlacer final : public QObject, public WindowPlacer {
    Q_OBJECT
public:
    // Also asks sway to leave the keyboard where it is when a toast of this
    // process appears: sway focuses every new window, and Wayland lets no
    // window decline that, so a toast would take the keys from whatever the
    // user types into.
    explicit SwayWindowPlacer(std::unique_ptr<SwayIpcClient> ipc, QObject* parent = nullptr);

    void place(QWindow& window, QPoint topLeft, Placed placed = {}) override;

private:
    // sway knows a window only once it is mapped, a moment after show():
    // tries again a few times.
    void tryPlace(QWindow* window, QPoint topLeft, Placed placed, int attempt);

    std::unique_ptr<SwayIpcClient> m_ipc;
    int m_titles = 0;
};
