#pragma once

#include "platform/ScreenCapture.h"

#include <memory>

// Root-window pixels through MIT-SHM, or plain GetImage where shared memory
// is not available (a remote display); each RandR monitor is one display.
class X11ScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    enum class Transport {
        // MIT-SHM when the server can share memory with this process.
        automatic,
        // Always plain GetImage (for comparison and for remote displays).
        getImage,
    };

    // Needs a QGuiApplication on the xcb platform. Sets the shared segment up
    // at once: the first shared-memory capture of a session is the slow one.
    explicit X11ScreenCapture(Transport transport = Transport::automatic,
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

    // The displays as the server reports them now.
    ScreenCaptureDisplays currentDisplays() const;
    // Any part of the root window, in its pixels.
    ScreenCaptureResult captureRootRect(const QRect& rootRect);
    bool usesSharedMemory() const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};
