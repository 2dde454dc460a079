// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenCapture.h"

#include <QHash>
#include <QStringList>

// Screen capture in memory: the displays and images a test gives, or the
// error it asks for.
class FakeScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    using ScreenCapture::ScreenCapture;

    bool preflight() const override { return allowed; }
    QCoro::Task<ScreenCaptureDisplays> displays() override;
    std::optional<quint32> displayIdFor(const QScreen& screen) const override;
    QCoro::Task<ScreenCaptureResult> captureDisplay(quint32 displayId, QSize pixelSize) override;
    QCoro::Task<ScreenCaptureResult> captureRect(quint32 displayId, QRect pixelRect) override;

    // Adds a display whose captures return `image`; QScreens named `name`
    // show it.
    void addDisplay(const CaptureDisplay& display, const QImage& image);

    bool allowed = true;
    // When set, every listing and capture fails with it.
    std::optional<ScreenCaptureError> error;
    // Every capture, as "display 3 1920x1080" or "rect 3 10,20 300x200".
    QStringList calls;

private:
    std::vector<CaptureDisplay> m_displays;
    QHash<quint32, QImage> m_images;
};
