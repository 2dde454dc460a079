// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ToastSurface.h"

#include "widgets/FloatingSurface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>

namespace {

// Fits a window to its one control, cuts it to rounded corners on each resize and centres it low
// on a screen.
constexpr int marginX = 18;
constexpr int marginY = 10;
constexpr int cornerRadius = 12;
constexpr int distanceFromBottom = 80;

} // namespace

ToastSurface::ToastSurface(Qt::WindowFlags flags) : QWidget(nullptr, flags) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(marginX, marginY, marginX, marginY);
    // Holds the window at the layout's size hint, so it follows its content when that grows or
    // shrinks.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ToastSurface::setContent(QWidget* content) {
    layout()->addWidget(content);
}

void ToastSurface::placeNearBottomOf(QScreen& screen) {
    // Settles the size first, since width() and height() enter the position below.
    adjustSize();
    const QRect area = screen.availableGeometry();
    setScreen(&screen);
    // In a 1920 x 1040 area at the origin, a 200 x 40 surface lands at (860, 920).
    move(area.x() + (area.width() - width()) / 2,
         area.y() + area.height() - distanceFromBottom - height());
}

void ToastSurface::resizeEvent(QResizeEvent*) {
    cutToRoundedRect(*this, cornerRadius);
}

void ToastSurface::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), floatingSurfaceColor);
}
