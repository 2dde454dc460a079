// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScrollInjector.h"

#include <memory>
#include <optional>

class QSocketNotifier;

// Scrolls with a virtual pointer of the wlroots protocol (sway and other
// wlroots compositors offer it; KWin and GNOME do not, and there a scrolling
// capture asks the user to scroll). It runs on a Wayland connection of its own:
// Qt keeps its connection to itself. The virtual pointer is a device of the
// seat, so it moves the seat's one cursor: the user sees the pointer jump to
// the area when a step starts. Wayland events say nothing of the device that
// made them, and the wheel goes to another program's window anyway, so this
// injector cannot report the user's scrolling; the session judges it from the
// page's movement instead.
class WlrScrollInjector final : public ScrollInjector {
    Q_OBJECT
public:
    explicit WlrScrollInjector(QObject* parent = nullptr);
    ~WlrScrollInjector() override;

    // Whether the compositor offers the virtual pointer manager.
    bool isTrusted() override;
    bool reportsUserScrolling() const override { return false; }
    bool begin() override;
    // `point` is in the back-end's device pixels: each screen's pixels start at
    // its logical top-left corner.
    void scrollDown(QPoint point, int clicks) override;
    void end() override;

private:
    struct Connection;
    void readEvents();

    std::optional<bool> m_trusted;
    std::unique_ptr<Connection> m_connection;
    QSocketNotifier* m_notifier = nullptr; // a child
};
