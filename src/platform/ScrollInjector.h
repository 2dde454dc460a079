// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPoint>

// Scrolls the page under a point on the program's behalf, and tells when the
// user scrolls on their own. Points are device pixels of the whole desktop
// (the root window on X11). Main thread only.
class ScrollInjector : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScrollInjector() override = default;

    // Whether this session lets the program post scroll events at all; when it
    // does not, a scrolling capture asks the user to scroll.
    virtual bool isTrusted() = 0;
    // Whether userScrolled() tells of the user's scrolling. An injector that
    // cannot tell the user's wheel from its own returns false, and the capture
    // judges by how far the page moved instead.
    virtual bool reportsUserScrolling() const { return true; }

    // Gets ready to scroll and starts reporting the user's own scrolling
    // through userScrolled(). False when that cannot be done; the capture then
    // goes on without scrolling by itself.
    virtual bool begin() = 0;
    // Scrolls the page under `point` down by `clicks` wheel clicks. The user's
    // own pointer does not move where the platform allows that (X11). Does
    // nothing before begin().
    virtual void scrollDown(QPoint point, int clicks) = 0;
    // Stops reporting and lets go of everything begin() set up. Safe to call
    // more than once, and without begin().
    virtual void end() = 0;

Q_SIGNALS:
    // A scroll event that the program did not post: the user took over.
    void userScrolled();
};
