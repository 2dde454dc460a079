// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ToastSurface.h"

#include "widgets/FloatingSurface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kMarginX = 18;
constexpr int kMarginY = 10;
constexpr int kCornerRadius = 12;
constexpr int kDistanceFromBottom = 80;

} // namespace

ToastSurface::ToastSurface(Qt::WindowFlags flags) : QWidget(nullptr, flags) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ToastSurface::setContent(QWidget* content) {
    layout()->addWidget(content);
}

void ToastSurface::placeNearBottomOf(QScreen& screen) {
    adjustSize();
    const QRect area = screen.availableGeometry();
    setScreen(&screen);
    move(area.x() + (area.width() - width()) / 2,
         area.y() + area.height() - kDistanceFromBottom - height());
}

void ToastSurface::resizeEvent(QResizeEvent*) {
    cutToRoundedRect(*this, kCornerRadius);
}

void ToastSurface::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), kFloatingSurfaceColor);
}
