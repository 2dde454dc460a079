// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureKind.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class DevicePixelGeometry;
class WindowGuide;
class EditorView;
class QScreen;

// The frameless window that covers one whole screen, above panels and docks,
// while the user selects and marks up one capture. It hosts the editor,
// routes every key press of the application to the editor first while it is
// visible, and dismisses itself when the editor is done.
class OverlayWindow final : public QWidget {
    Q_OBJECT
public:
    // `image` is the whole of `screen` at its pixel size. `onScrollCapture`
    // gets the editor's rectangle after the window has dismissed itself;
    // `onClose` is called after every dismissal. With `exactGeometry` the
    // shown window covers the screen's pixels exactly, however Qt rounds
    // them to points.
    OverlayWindow(QScreen* screen, QImage image, CaptureKind kind,
                  std::function<void(QRect)> onScrollCapture, std::function<void()> onClose,
                  DevicePixelGeometry* exactGeometry = nullptr, QWidget* parent = nullptr);
    ~OverlayWindow() override;

    EditorView* editor() const { return m_editor; }
    bool isRoutingKeys() const { return m_routingKeys; }

    // Stops routing keys, hides the window and calls onClose, in that order.
    // The window itself is released by its owner later.
    void dismiss();

    // Shows the window over everything and gives the editor the keyboard.
    void present();

    // The windows on the desktop when the screen was taken, topmost first, in
    // the windowing system's pixels of the whole desktop: those on this
    // screen are offered for selection with one click, and a dragged
    // selection snaps to their edges.
    void setWindows(const std::vector<QRect>& devicePixels);
    // Opens with the window at `devicePixels` selected, cut to the screen,
    // as after a drag; nothing when it lies off this screen.
    void selectWindow(const QRect& devicePixels);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void populateBackingStore();

    std::function<void()> m_onClose;
    DevicePixelGeometry* m_exactGeometry;
    // The screen in the windowing system's pixels: Qt keeps a screen's
    // top-left corner in pixels, and the image has its pixel size.
    QRect m_screenPixels;
    EditorView* m_editor = nullptr;
    std::unique_ptr<WindowGuide> m_windowGuide;
    const uchar* m_populatedBackingStore = nullptr;
    bool m_routingKeys = false;
};
