// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PinWindow.h"

#include "platform/Clock.h"
#include "platform/ShownInCaptures.h"
#include "shortcuts/KeyCodes.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

#include <chrono>

using namespace std::chrono_literals;

namespace {
// Long enough to read a number, short enough not to stand in the way.
constexpr auto zoomLabelTime = 900ms;

bool isWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

PinWindow::PinWindow(QImage image, double scale, Clock& clock, QWidget* parent)
    : QWidget(parent), m_image(std::move(image)), m_scale(scale > 0 ? scale : 1), m_clock(clock) {
    m_image.setDevicePixelRatio(m_scale);
    // Whole points: a capture is exported at whole points, so this is its
    // size exactly and no pixel is stretched.
    m_naturalSize = (QSizeF(m_image.size()) / m_scale).toSize();
    // A tool window stays out of the task bar and the window switcher; stays
    // on top keeps it over the windows the user works in.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::NoDropShadowWindowHint);
    setWindowTitle(QStringLiteral("Pinned capture"));
    setAccessibleName(QStringLiteral("Pinned capture"));
    setAccessibleDescription(QStringLiteral(
        "Drag to move, Ctrl+wheel to zoom, wheel to fade, double-click to edit, Escape to close"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent, !m_image.hasAlphaChannel());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    resize(m_naturalSize);
    buildMenu();
    // Made now, so the mark is on the window before it is first shown.
    winId();
    if (QWindow* window = windowHandle())
        setShownInCaptures(*window, true);
}

PinWindow::~PinWindow() = default;

void PinWindow::buildMenu() {
    m_menu = new QMenu(this);
    m_menu->setAccessibleName(QStringLiteral("Pin"));
    const auto add = [this](const QString& text, QKeySequence keys, auto slot) {
        QAction* action = m_menu->addAction(text);
        action->setShortcut(keys);
        // The keys are handled by the window itself; the menu only shows them.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(QStringLiteral("Copy Image"), QKeySequence(Qt::CTRL | Qt::Key_C), &PinWindow::copyAsked);
    add(QStringLiteral("Save…"), QKeySequence(Qt::CTRL | Qt::Key_S), &PinWindow::saveAsked);
    add(QStringLiteral("Edit"), QKeySequence(), &PinWindow::reopenAsked);
    m_menu->addSeparator();
    add(QStringLiteral("Actual Size"), QKeySequence(), [this] {
        zoomTo(100, QPointF(0, 0));
        showZoomLabel();
    });
    add(QStringLiteral("Opaque"), QKeySequence(), [this] { fadeBy(100 / pinOpacityStep); });
    m_menu->addSeparator();
    add(QStringLiteral("Close"), QKeySequence(Qt::Key_Escape), &QWidget::close);
}

void PinWindow::zoomBy(int notches, QPointF anchor) {
    if (notches == 0)
        return;
    zoomTo(steppedZoom(m_zoom, notches), anchor);
    showZoomLabel();
}

void PinWindow::zoomTo(int percent, QPointF anchor) {
    if (percent == m_zoom)
        return;
    const QRectF frame =
        zoomedFrame(QRectF(QPointF(0, 0), QSizeF(size())), QSizeF(m_naturalSize), percent, anchor);
    m_zoom = percent;
    const QRect next(pos() + frame.topLeft().toPoint(), frame.size().toSize());
    // A Wayland compositor keeps the window's place: it only changes size.
    if (isWayland())
        resize(next.size());
    else
        setGeometry(next);
    update();
}

void PinWindow::fadeBy(int notches) {
    m_opacity = steppedOpacity(m_opacity, notches);
    // Needs a compositing desktop to show; without one X11 draws it opaque.
    setWindowOpacity(m_opacity / 100.0);
}

QLabel* PinWindow::zoomLabel() const {
    return m_zoomLabel && m_zoomLabel->isVisible() ? m_zoomLabel : nullptr;
}

void PinWindow::showZoomLabel() {
    if (!m_zoomLabel) {
        m_zoomLabel = new QLabel(this);
        m_zoomLabel->setAlignment(Qt::AlignCenter);
        m_zoomLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_zoomLabel->setStyleSheet(QStringLiteral(
            "QLabel { background: rgba(30, 30, 30, 210); color: white; border-radius: 6px;"
            " padding: 4px 10px; font-weight: 600; }"));
    }
    m_zoomLabel->setText(::zoomLabel(m_zoom));
    m_zoomLabel->setAccessibleName(m_zoomLabel->text());
    m_zoomLabel->adjustSize();
    m_zoomLabel->move((width() - m_zoomLabel->width()) / 2, (height() - m_zoomLabel->height()) / 2);
    m_zoomLabel->show();
    m_zoomLabel->raise();
    const quint64 shown = ++m_zoomLabelShown;
    m_clock.callLater(zoomLabelTime, this, [this, shown] {
        if (shown == m_zoomLabelShown && m_zoomLabel)
            m_zoomLabel->hide();
    });
}

void PinWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_zoom == 100) {
        // At the screen's scale the image's points are the window's: pixel
        // for pixel, no resampling.
        painter.drawImage(QPointF(0, 0), m_image);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_image);
}

void PinWindow::keyPressEvent(QKeyEvent* event) {
    const bool command = event->modifiers() & Qt::ControlModifier;
    if (command) {
        // By the letter the layout puts on the key, as the editor does.
        switch (commandLetter(*event).value_or(0)) {
        case Qt::Key_C:
            Q_EMIT copyAsked();
            return;
        case Qt::Key_S:
            Q_EMIT saveAsked();
            return;
        default:
            break;
        }
    } else if (virtualKeyCode(*event) == VirtualKey::escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    activateWindow();
    setFocus(Qt::MouseFocusReason);
    // A Wayland compositor moves windows only itself.
    if (isWayland() && windowHandle() && windowHandle()->startSystemMove())
        return;
    m_grab = event->globalPosition().toPoint() - pos();
    setCursor(Qt::ClosedHandCursor);
}

void PinWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_grab && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *m_grab);
}

void PinWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_grab) {
        m_grab.reset();
        setCursor(Qt::OpenHandCursor);
    }
}

void PinWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_grab.reset();
    Q_EMIT reopenAsked();
}

void PinWindow::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int units = delta.y() != 0 ? delta.y() : delta.x();
    if (event->modifiers() & Qt::ControlModifier)
        zoomBy(m_zoomWheel.add(units), event->position());
    else
        fadeBy(m_opacityWheel.add(units));
    event->accept();
}

void PinWindow::contextMenuEvent(QContextMenuEvent* event) {
    m_menu->popup(event->globalPos());
}

void PinWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    Q_EMIT closed();
}
