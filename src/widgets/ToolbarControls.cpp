// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ToolbarControls.h"

#include <cmath>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace {
constexpr double panelRadius = 10;
constexpr double buttonRadius = 6;
constexpr QSize buttonSize(30, 28);
// Symbols are drawn at about the height of 15-point text.
constexpr QSize symbolSize(18, 18);

QColor white(double alpha) {
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

// Qt's styles page through a slider on a click beside the knob; a size control
// reads better when the knob goes where it was clicked.
class JumpingSliderStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        if (hint == SH_Slider_PageSetButtons)
            return Qt::NoButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
// Qt's own description of a checkable button offers only "toggle", which
// would flip the button without calling its handler; and the current tool is
// this button's own state, not Qt's checked state. So a tool button reads as a
// radio button, checked while its tool is the current one, and every button's
// one action is a click.
class ClosureButtonAccessible final : public QAccessibleWidget {
public:
    explicit ClosureButtonAccessible(ClosureButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override {
        return button()->isToolChoice() ? QAccessible::RadioButton : QAccessible::Button;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        if (button()->isToolChoice()) {
            state.checkable = true;
            state.checked = button()->isSelectedItem();
        }
        return state;
    }

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? button()->text() : own;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && button()->isEnabled())
            button()->click();
    }

private:
    ClosureButton* button() const { return static_cast<ClosureButton*>(widget()); }
};

QAccessibleInterface* toolbarAccessible(const QString&, QObject* object) {
    if (auto* button = qobject_cast<ClosureButton*>(object))
        return new ClosureButtonAccessible(button);
    // Read as a toolbar, not as a plain pane.
    if (auto* container = qobject_cast<ToolbarContainer*>(object))
        return new QAccessibleWidget(container, QAccessible::ToolBar);
    return nullptr;
}

void describeToolbarControls() {
    static const bool installed = (QAccessible::installFactory(toolbarAccessible), true);
    Q_UNUSED(installed);
}

} // namespace

ToolbarContainer::ToolbarContainer(QWidget* parent) : QWidget(parent) {
    describeToolbarControls();
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    // Moves over the panel are its own; the editor would otherwise reset the cursor.
    setAttribute(Qt::WA_NoMousePropagation);
    if (parent)
        parent->installEventFilter(this);
}

bool ToolbarContainer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::ChildAdded &&
        static_cast<QChildEvent*>(event)->child() != this)
        raise();
    return false;
}

void ToolbarContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(white(0.12), 1));
    p.setBrush(QColor(28, 28, 30, 224));
    p.drawRoundedRect(panel, panelRadius, panelRadius);
}

void ToolbarContainer::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void ToolbarContainer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void ToolbarContainer::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

ClosureButton::ClosureButton(QWidget* parent) : QAbstractButton(parent) {
    describeToolbarControls();
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setIconSize(symbolSize);
    connect(this, &QAbstractButton::clicked, this, &ClosureButton::fire);
}

void ClosureButton::fire() {
    if (handler)
        handler();
}

void ClosureButton::setSelectedItem(bool selected) {
    if (m_selectedItem == selected)
        return;
    m_selectedItem = selected;
    update();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// QAbstractButton takes Space; Return and Enter press a focused button too, as
// they do a focused push button, rather than reaching the editor.
void ClosureButton::keyPressEvent(QKeyEvent* event) {
    // Keypad Enter comes with the keypad flag.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize ClosureButton::sizeHint() const {
    return buttonSize;
}

void ClosureButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ClosureButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ClosureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double highlight = 0;
    if (m_selectedItem)
        highlight = 0.22;
    else if (isDown())
        highlight = 0.16;
    else if (m_hovered)
        highlight = 0.08;
    if (highlight > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(white(highlight));
        p.drawRoundedRect(QRectF(rect()), buttonRadius, buttonRadius);
    }
    if (hasFocus())
        drawFocusRing(p, QRectF(rect()), buttonRadius);
    if (!icon().isNull()) {
        const QRect target(QPoint(0, 0), iconSize());
        icon().paint(&p, QRect(rect().center() - target.center(), iconSize()));
    } else if (!text().isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}

ClosureSlider::ClosureSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    auto* style = new JumpingSliderStyle;
    style->setParent(this);
    setStyle(style);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setTracking(true); // reports while dragging
    connect(this, &QSlider::valueChanged, this, &ClosureSlider::changed);
}

void ClosureSlider::changed(int value) {
    // Outside a drag, each change (a turn of the wheel, a key, a value set by
    // assistive technology) is one of its own, undone on its own.
    if (!isSliderDown() && onBegin)
        onBegin();
    if (handler)
        handler(double(value));
}

void ClosureSlider::showValue(double value) {
    const QSignalBlocker quiet(this);
    setValue(int(std::lround(value)));
}

void ClosureSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onBegin)
        onBegin();
    QSlider::mousePressEvent(event);
}

void ClosureSlider::paintEvent(QPaintEvent*) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The knob is drawn where the style puts it, so presses and drawing agree.
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const double knob = std::min({handle.width(), handle.height(), height()}) - 2.0;
    const QPointF centre = QRectF(handle).center();
    const double trackHeight = 3;
    const QRectF track(knob / 2, height() / 2.0 - trackHeight / 2, width() - knob, trackHeight);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(white(0.22));
    p.drawRoundedRect(track, trackHeight / 2, trackHeight / 2);
    p.setBrush(white(0.75));
    p.drawRoundedRect(QRectF(track.left(), track.top(), centre.x() - track.left(), trackHeight),
                      trackHeight / 2, trackHeight / 2);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(centre + QPointF(0, 0.5), knob / 2 + 0.5, knob / 2 + 0.5);
    p.setBrush(isSliderDown() ? QColor(225, 225, 225) : QColor(Qt::white));
    p.drawEllipse(centre, knob / 2, knob / 2);
    if (hasFocus())
        drawFocusRing(p, QRectF(rect()), height() / 2.0);
}

SymbolView::SymbolView(QIcon icon, QSize size, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)) {
    setFixedSize(size);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_icon.paint(&p, rect());
}

ClosureButton* makeToolbarButton(const QIcon& icon, const QString& toolTip,
                                 std::function<void()> handler) {
    auto* button = new ClosureButton;
    button->setIcon(icon);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip.section(QStringLiteral(" ("), 0, 0));
    button->handler = std::move(handler);
    button->setFixedSize(buttonSize);
    return button;
}

QColor accentColor() {
    // Qt 6.4 reports the desktop's accent as the highlight colour.
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QWidget* makeSeparator() {
    auto* line = new QWidget;
    line->setFixedSize(1, 20);
    line->setAttribute(Qt::WA_StyledBackground, false);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, white(0.25));
    line->setPalette(palette);
    return line;
}

void drawFocusRing(QPainter& painter, const QRectF& bounds, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accentColor(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}
