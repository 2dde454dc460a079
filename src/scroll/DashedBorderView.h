#pragma once

#include <QWidget>

#include <memory>

class QScreen;

// The red dashed frame 3 points outside the capture area: a window above every
// other that takes no focus and lets every click and wheel event through, and
// covers only the ring it draws (so the area stays visible without a
// compositing manager).
class DashedBorderView final : public QWidget {
    Q_OBJECT
public:
    explicit DashedBorderView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Creates the frame around `area` (global points) on `screen`, shows it and
// hands it to the caller; none on Wayland.
std::unique_ptr<DashedBorderView> showBorder(QRect area, QScreen* screen);
