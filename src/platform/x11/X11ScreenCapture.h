// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenCapture.h"

#include <QTimer>

#include <chrono>
#include <memory>

// Root-window pixels through MIT-SHM, or plain GetImage where shared memory
// is not available (a remote display); each RandR monitor is one display.
//
// A shared segment as large as the screen is only worth keeping while
// captures follow one another (a scrolling session takes one every few
// hundred milliseconds): setting one up costs more than reading the screen
// over the connection once, and keeping it costs its size in memory for as
// long as the tray program runs. So a capture on its own is read with
// GetImage, and a capture that follows another within the linger time sets a
// segment up, which goes again after that long without a capture. A capture
// series keeps its segment from beginning to end instead.
//
// X has no way to leave a client's windows out of a capture. A rectangle
// capture over one of this program's windows reads what lies under it from
// the windows below, which hold it only while they are redirected (Composite):
// a series redirects them for its length. See leaveOutOwnWindows().
class X11ScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    enum class Transport {
        // GetImage for a capture on its own, MIT-SHM for captures in quick
        // succession when the server can share memory with this process.
        automatic,
        // MIT-SHM for every capture, kept set up (for comparison).
        sharedMemory,
        // Always plain GetImage (for comparison and for remote displays).
        getImage,
    };

    static constexpr std::chrono::milliseconds defaultLinger{1000};

    // Needs a QGuiApplication on the xcb platform.
    explicit X11ScreenCapture(Transport transport = Transport::automatic,
                              std::chrono::milliseconds linger = defaultLinger,
                              QObject* parent = nullptr);
    ~X11ScreenCapture() override;

    // Whether the running application is on Qt's xcb platform, which the
    // back-end needs (not the case under Wayland or offscreen).
    static bool isAvailable();

    bool preflight() const override { return true; }
    QCoro::Task<ScreenCaptureDisplays> displays() override;
    std::optional<quint32> displayIdFor(const QScreen& screen) const override;
    QCoro::Task<ScreenCaptureResult> captureDisplay(quint32 displayId, QSize pixelSize) override;
    QCoro::Task<ScreenCaptureResult> captureRect(quint32 displayId, QRect pixelRect) override;
    // Begin before this program's panels over the area are shown: windows
    // redirected from then on start with what the screen showed.
    bool showsPartialRedraws() const override { return true; }
    void beginCaptureSeries() override;
    void endCaptureSeries() override;

    // The displays as the server reports them now.
    ScreenCaptureDisplays currentDisplays() const;
    // Any part of the root window, in its pixels.
    ScreenCaptureResult captureRootRect(const QRect& rootRect);
    // Whether a shared segment is set up now, ready for the next capture.
    bool usesSharedMemory() const;
    // Any part of the root window with this program's windows left out.
    ScreenCaptureResult captureRootRectBelowOwnWindows(const QRect& rootRect);

private:
    bool nextCaptureShares() const;
    void leaveOutOwnWindows(const QRect& rootRect, QImage& image);

    struct Connection;
    std::unique_ptr<Connection> m_x;
    Transport m_transport;
    QTimer m_releaseSegment;
    bool m_inSeries = false;
};
