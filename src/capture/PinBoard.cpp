// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/PinBoard.h"

#include "capture/CaptureController.h"
#include "output/EditorOutputs.h"
#include "output/OutputMessages.h"
#include "output/PngWriter.h"
#include "platform/DevicePixelGeometry.h"
#include "platform/WindowPlacer.h"
#include "widgets/PinWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

PinBoard::PinBoard(EditorOutputs& outputs, Clock& clock, Reopen reopen, WindowPlacer* placer,
                   DevicePixelGeometry* exactGeometry, QObject* parent)
    : QObject(parent), m_outputs(outputs), m_clock(clock), m_reopen(std::move(reopen)),
      m_placer(placer), m_exactGeometry(exactGeometry) {}

PinBoard::~PinBoard() {
    closeAll();
}

PinWindow* PinBoard::pin(StoredCapture capture, QImage shown, QScreen* screen) {
    if (shown.isNull())
        return nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    auto* window = new PinWindow(std::move(shown), capture.scale, m_clock);
    const QRectF area = capture.area;
    m_pinned.append({window, std::move(capture)});

    const QPointer<PinWindow> guard(window);
    connect(window, &PinWindow::copyAsked, this, [this, guard] {
        if (guard)
            m_outputs.copyImageThenToast(encodePng(guard->image()), imageCopiedMessage,
                                         guard->screen());
    });
    connect(window, &PinWindow::saveAsked, this, [this, guard] {
        if (guard)
            m_outputs.saveImage(encodePng(guard->image()), guard->screen());
    });
    connect(window, &PinWindow::reopenAsked, this, [this, guard] {
        if (guard)
            reopen(guard);
    });
    connect(window, &PinWindow::closed, this, [this, window] { forget(window); });
    connect(window, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });

    place(*window, screen, area);
    Q_EMIT pinsChanged();
    return window;
}

// Qt keeps a screen's top-left corner in the windowing system's pixels and
// scales from there, as the overlay does: the capture's area in points from
// that corner is where it was taken.
void PinBoard::place(PinWindow& window, QScreen* screen, QRectF area) {
    const QPoint corner = screen ? screen->geometry().topLeft() : QPoint();
    const QPoint topLeft = corner + area.topLeft().toPoint();
    window.move(topLeft);
    if (screen && window.windowHandle())
        window.windowHandle()->setScreen(screen);
    window.show();
    window.raise();
    window.activateWindow();
    // A Wayland compositor puts a new window where it likes; where it lets a
    // program ask (sway, KDE Plasma) the pin goes where it was taken, and
    // elsewhere it stays where the compositor put it.
    if (m_placer && window.windowHandle())
        m_placer->place(*window.windowHandle(), topLeft);
    // At a fractional scale the area's points are no whole number of pixels
    // to Qt's rounding; the windowing system gets the capture's own pixels.
    const double scale = screen ? screen->devicePixelRatio() : 1;
    if (m_exactGeometry && window.windowHandle() && scale != std::floor(scale)) {
        const QPoint pixels = corner + (area.topLeft() * scale).toPoint();
        m_exactGeometry->setGeometry(*window.windowHandle(), QRect(pixels, window.image().size()));
    }
}

QList<PinWindow*> PinBoard::pins() const {
    QList<PinWindow*> up;
    for (const Pinned& pinned : m_pinned) {
        if (pinned.window)
            up.append(pinned.window);
    }
    return up;
}

void PinBoard::closeAll() {
    for (PinWindow* window : pins())
        window->close();
}

const PinBoard::Pinned* PinBoard::find(const PinWindow* window) const {
    for (const Pinned& pinned : m_pinned) {
        if (pinned.window == window)
            return &pinned;
    }
    return nullptr;
}

void PinBoard::forget(const QObject* window) {
    const qsizetype before = m_pinned.size();
    m_pinned.removeIf([window](const Pinned& pinned) {
        return !pinned.window || pinned.window.data() == window;
    });
    m_hiddenForShot.removeIf(
        [window](const QPointer<PinWindow>& hidden) { return !hidden || hidden.data() == window; });
    if (m_pinned.size() != before)
        Q_EMIT pinsChanged();
}

// The editor opens where the pin is now, at the capture's own size, on the
// pin's screen; the pin goes first, so the screen taken for the editor is
// the one under it.
void PinBoard::reopen(PinWindow* window) {
    const Pinned* pinned = find(window);
    if (!pinned || !m_reopen)
        return;
    StoredCapture capture = pinned->capture;
    const QScreen* screen = window->screen();
    const QPoint corner = screen ? screen->geometry().topLeft() : QPoint();
    capture.area = QRectF(QPointF(window->pos() - corner), capture.area.size());
    if (!m_reopen(std::move(capture), menuCaptureDelay)) {
        m_outputs.beep();
        return;
    }
    window->close();
}

bool PinBoard::hideForShot() {
    if (!m_hidesInCaptures || !m_hidesInCaptures())
        return false;
    for (PinWindow* window : pins()) {
        if (window->isVisible()) {
            window->hide();
            m_hiddenForShot.append(window);
        }
    }
    return !m_hiddenForShot.isEmpty();
}

void PinBoard::showAfterShot() {
    for (const QPointer<PinWindow>& window : std::exchange(m_hiddenForShot, {})) {
        if (window)
            window->show();
    }
}
