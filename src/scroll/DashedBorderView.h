// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <memory>

class OverlayPicture;
class QPainter;
class QScreen;
class ScreenOverlay;

// The red dashed frame 3 points outside the capture area: a window above every
// other that takes no focus and lets every click and wheel event through, and
// covers only the ring it draws (so the area stays visible without a
// compositing manager). On Wayland the window is never shown: the desktop's
// overlay layer shows the picture it draws.
class DashedBorderView final : public QWidget {
    Q_OBJECT
public:
    explicit DashedBorderView(QWidget* parent = nullptr);
    ~DashedBorderView() override;

    // Shows what the window would draw at its place through `overlay`, until
    // this goes; false when the desktop refused.
    bool showOn(ScreenOverlay& overlay, const QScreen& screen);
    bool isOnOverlay() const { return m_overlayPicture != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintFrame(QPainter& painter) const;

    std::unique_ptr<OverlayPicture> m_overlayPicture;
};

// Creates the frame around `area` (global points) on `screen`, shows it and
// hands it to the caller. On Wayland `overlay` shows it; none without one.
std::unique_ptr<DashedBorderView> showBorder(QRect area, QScreen* screen,
                                             ScreenOverlay* overlay = nullptr);
