// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>

class QScreen;

// A running scrolling capture of one rectangle of a screen. It calls the
// `onEnd` it was made with once it is over; its owner then lets it go.
class ScrollingCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScrollingCapture() override = default;
    virtual void start() = 0;
};

// Makes the scrolling capture of `rect` (editor points: relative to the
// screen's top-left corner) on `screen`.
using ScrollingCaptureFactory = std::function<std::unique_ptr<ScrollingCapture>(
    QScreen* screen, QRect rect, std::function<void()> onEnd)>;
