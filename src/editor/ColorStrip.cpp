// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ColorStrip.h"

#include "editor/StripColors.h"
#include "widgets/ToolbarControls.h"

#include <algorithm>
#include <cmath>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// A keyboard step: 15 stops on a strip of 180 points, white, 13 hues, black.
constexpr double keyStep = 12;

// Qt would describe the strip as a plain pane: a slider over the positions of
// the strip, whose value reads as the colour's name, tells a listener what it
// is and what it has chosen.
class ColorStripAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ColorStripAccessible(ColorStripView* strip)
        : QAccessibleWidget(strip, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return colorName(strip()->selectedColor());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return strip()->markerX().value_or(0.0); }
    void setCurrentValue(const QVariant& value) override { strip()->pickAt(value.toDouble()); }
    QVariant maximumValue() const override { return double(strip()->width()); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return keyStep; }

private:
    ColorStripView* strip() const { return static_cast<ColorStripView*>(widget()); }
};

QAccessibleInterface* colorStripAccessible(const QString&, QObject* object) {
    if (auto* strip = qobject_cast<ColorStripView*>(object))
        return new ColorStripAccessible(strip);
    return nullptr;
}

} // namespace

ColorStripView::ColorStripView(std::function<void()> onBegin,
                               std::function<void(const QColor&)> onPick, QWidget* parent)
    : QWidget(parent), m_onBegin(std::move(onBegin)), m_onPick(std::move(onPick)) {
    static const bool described = (QAccessible::installFactory(colorStripAccessible), true);
    Q_UNUSED(described);
    setToolTip(QStringLiteral("Color"));
    setAccessibleName(QStringLiteral("Color"));
    // Tab only: a click must leave the focus where it was (an open text field).
    setFocusPolicy(Qt::TabFocus);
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
    pickColor(event->position().x());
}

void ColorStripView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        pickColor(event->position().x());
}

void ColorStripView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// The keys step between stops in the middle of each keyStep of the strip: the
// first is white, the last black, those between cross the hues.
void ColorStripView::keyPressEvent(QKeyEvent* event) {
    const int last = std::max(0, int(width() / keyStep) - 1);
    const int at =
        m_markerX ? std::clamp(int(std::lround(*m_markerX / keyStep - 0.5)), 0, last) : 0;
    int to = at;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        to = at - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        to = at + 1;
        break;
    case Qt::Key_PageDown:
        to = at - 4;
        break;
    case Qt::Key_PageUp:
        to = at + 4;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    pickAt((std::clamp(to, 0, last) + 0.5) * keyStep);
}

void ColorStripView::pickAt(double x) {
    if (m_onBegin)
        m_onBegin();
    pickColor(x);
}

void ColorStripView::pickColor(double x) {
    x = std::clamp(x, 0.0, double(width()));
    m_markerX = x;
    m_selectedColor = colorAtX(x);
    update();
    QAccessibleValueChangeEvent changed(this, x);
    QAccessible::updateAccessibility(&changed);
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

    if (hasFocus())
        drawFocusRing(p, bounds, bounds.height() / 2);
    if (m_markerX) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(m_selectedColor);
        p.drawRoundedRect(QRectF(*m_markerX - 4, bounds.top(), 8, bounds.height()), 3, 3);
    }
}
