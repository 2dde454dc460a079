// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/DashedBorderView.h"

#include "platform/ScreenOverlay.h"
#include "scroll/HudPlacement.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {
constexpr double strokeInset = 1.5;
constexpr double dashLineWidth = 2;
// Qt measures dashes in line widths: 6 points on, 4 off.
const QList<qreal> dashPattern{6 / dashLineWidth, 4 / dashLineWidth};
constexpr QColor darkLine(0, 0, 0, 128);
constexpr QColor systemRed(0xFF, 0x3B, 0x30);
} // namespace

DashedBorderView::DashedBorderView(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
    // On X11 the tool-tip type makes the window override-redirect: the window
    // manager neither decorates, focuses nor lowers it. Transparent for input
    // gives it an empty input shape, so clicks and the wheel reach the page.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Scrolling capture area"));
}

void DashedBorderView::resizeEvent(QResizeEvent*) {
    // Without a compositing manager an X11 window has no see-through pixels:
    // the inside would show black over the very area being captured. The
    // window is cut to the ring the frame is drawn in.
    const QRect outer = rect();
    const QRect inner = outer.adjusted(borderOutset, borderOutset, -borderOutset, -borderOutset);
    setMask(QRegion(outer).subtracted(QRegion(inner)));
}

void DashedBorderView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p);
}

void DashedBorderView::paintFrame(QPainter& p) const {
    const QRectF r = QRectF(rect()).adjusted(strokeInset, strokeInset, -strokeInset, -strokeInset);
    // The dashes start at the bottom-left corner and run along the bottom edge
    // first, then up the right side.
    QPainterPath path;
    path.moveTo(r.bottomLeft());
    path.lineTo(r.bottomRight());
    path.lineTo(r.topRight());
    path.lineTo(r.topLeft());
    path.closeSubpath();

    p.setRenderHint(QPainter::Antialiasing);
    // The dark line under the dashes keeps them visible on light and on red pages.
    QPen pen(darkLine, dashLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.strokePath(path, pen);
    pen.setColor(systemRed);
    pen.setDashPattern(dashPattern);
    pen.setDashOffset(0);
    p.strokePath(path, pen);
}

bool DashedBorderView::showOn(ScreenOverlay& overlay, const QScreen& screen) {
    const qreal scale = screen.devicePixelRatio();
    QImage picture(size() * scale, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    paintFrame(p);
    p.end();
    m_overlayPicture = overlay.show(picture, geometry(), screen);
    return m_overlayPicture != nullptr;
}

DashedBorderView::~DashedBorderView() = default;

std::unique_ptr<DashedBorderView> showBorder(QRect area, QScreen* screen, ScreenOverlay* overlay) {
    auto border = std::make_unique<DashedBorderView>();
    if (screen)
        border->setScreen(screen);
    border->setGeometry(borderGeometry(area));
    // A Wayland compositor places a program's windows itself and offers no
    // window above the others at a chosen spot: a tiling one such as sway
    // would even tile the frame beside the page being captured and shrink it.
    // The desktop's overlay layer shows the frame's picture instead; where
    // there is none (GNOME) the area goes without its frame.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (!overlay || !screen || !border->showOn(*overlay, *screen))
            return nullptr;
        return border;
    }
    // A newly mapped override-redirect window goes on top of the stack.
    border->show();
    return border;
}
