#include "editor/ColorStrip.h"

#include "editor/StripColors.h"

#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ColorStripView::ColorStripView(std::function<void()> onBegin,
                               std::function<void(const QColor&)> onPick, QWidget* parent)
    : QWidget(parent), m_onBegin(std::move(onBegin)), m_onPick(std::move(onPick)) {
    setToolTip(QStringLiteral("Color"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

QColor ColorStripView::colorAtX(double x) const {
    return ::colorAtX(x, width());
}

void ColorStripView::setSelectedColor(const QColor& color) {
    m_selectedColor = color;
    update();
}

void ColorStripView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (m_onBegin)
        m_onBegin();
    pickColor(event);
}

void ColorStripView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        pickColor(event);
}

void ColorStripView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void ColorStripView::pickColor(const QMouseEvent* event) {
    const double x = std::min(std::max(event->position().x(), 0.0), double(width()));
    m_markerX = x;
    m_selectedColor = colorAtX(x);
    update();
    if (m_onPick)
        m_onPick(m_selectedColor);
}

void ColorStripView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QRectF bar = bounds.adjusted(1, 3, -1, -3);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);

    p.save();
    p.setClipPath(capsule);
    // Slices 1.5 wide overlap by half a point so no seam shows between them.
    for (int i = 0; i < int(bar.width()); ++i)
        p.fillRect(QRectF(bar.left() + i, bar.top(), 1.5, bar.height()), colorAtX(bar.left() + i));
    p.restore();

    p.setPen(QPen(QColor(255, 255, 255, 89), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(capsule);

    if (m_markerX) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(m_selectedColor);
        p.drawRoundedRect(QRectF(*m_markerX - 4, bounds.top(), 8, bounds.height()), 3, 3);
    }
}
