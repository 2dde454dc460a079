// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

class PassingWindows;
class QScreen;

// One physical display as the capture service sees it.
struct CaptureDisplay {
    quint32 id = 0;
    // The name the windowing system gives it (a RandR monitor on X11); the
    // same name QScreen::name() reports for it.
    QString name;
    // Its part of the whole desktop, in device pixels.
    QRect pixelGeometry;
    // Its size in points: pixels divided by the scale factor of its QScreen.
    QSize pointSize;
};

struct ScreenCaptureError {
    enum class Kind {
        // The user or the system has not allowed screen capture.
        permissionRefused,
        other,
    };
    Kind kind = Kind::other;
    // The platform's own description, shown to the user as it stands.
    QString text;
    int code = 0;

    bool isPermissionRefused() const { return kind == Kind::permissionRefused; }
};

// Either an image or the reason there is none.
struct ScreenCaptureResult {
    QImage image;
    std::optional<ScreenCaptureError> error;

    bool ok() const { return !error.has_value(); }
    static ScreenCaptureResult failure(ScreenCaptureError error) { return {{}, std::move(error)}; }
};

struct ScreenCaptureDisplays {
    std::vector<CaptureDisplay> displays;
    std::optional<ScreenCaptureError> error;
};

// Still images of the screen, without the pointer. All calls are made on the
// main thread and their results arrive there.
class ScreenCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenCapture() override = default;

    // Whether capturing is allowed now; never asks the user.
    virtual bool preflight() const = 0;
    virtual QCoro::Task<ScreenCaptureDisplays> displays() = 0;
    // The display a QScreen shows, if the service knows it.
    virtual std::optional<quint32> displayIdFor(const QScreen& screen) const = 0;
    // The whole display at `pixelSize`; an empty size means its own pixel size.
    virtual QCoro::Task<ScreenCaptureResult> captureDisplay(quint32 displayId,
                                                            QSize pixelSize = {}) = 0;
    // A rectangle in the display's own pixels, relative to its top-left corner
    // and clipped to it. This program's own windows are left out: what lies
    // under them is in the image instead.
    virtual QCoro::Task<ScreenCaptureResult> captureRect(quint32 displayId, QRect pixelRect) = 0;

    // A run of rectangle captures in quick succession (a scrolling capture)
    // begins or ends; between the two the back-end may keep what makes the
    // next capture cheap. Calls do not nest. Begin before this program's own
    // windows over the area are shown: what lies under them may only be known
    // from then on (so on X11).
    virtual void beginCaptureSeries() {}
    virtual void endCaptureSeries() {}

    // Whether a capture can show a window half redrawn: one that has moved
    // its lines but not yet drawn the new ones, or painted some of its pieces.
    // X11 hands out what the windows hold at that instant; a Wayland
    // compositor shows only the whole frames its clients commit.
    virtual bool showsPartialRedraws() const { return false; }

    // This program's toasts, for a back-end whose pictures would show them;
    // they outlive this object. The others leave them out by themselves.
    virtual void setPassingWindows(PassingWindows* /*windows*/) {}
    // The same for the windows of the capture series that is open (a
    // scrolling capture's panel and frame); set after beginCaptureSeries(),
    // forgotten at endCaptureSeries().
    virtual void setSeriesWindows(PassingWindows* /*windows*/) {}

    // Production wiring: start-up installs the back-end it chose once.
    static void installShared(ScreenCapture* capture);
    static ScreenCapture& shared();
};
