// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/OverlayWindow.h"

#include "capture/WindowPicking.h"
#include "editor/EditorView.h"
#include "platform/DevicePixelGeometry.h"
#include "platform/LargeImage.h"

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

OverlayWindow::OverlayWindow(QScreen* screen, QImage image, CaptureKind kind,
                             std::function<void(QRect)> onScrollCapture,
                             std::function<void()> onClose, DevicePixelGeometry* exactGeometry,
                             QWidget* parent)
    : QWidget(parent), m_onClose(std::move(onClose)), m_exactGeometry(exactGeometry),
      m_screenPixels(screen->geometry().topLeft(), image.size()) {
    const QRect frame = screen->geometry();
    m_editor =
        new EditorView(QSizeF(frame.size()), std::move(image), screen->devicePixelRatio(), this);

    // Bypassing the window manager puts the window above panels and docks on
    // every workspace and maps it without a window manager round trip; Qt then
    // gives it the input focus itself when it is activated.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    setWindowTitle(QStringLiteral("Tavik"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setMouseTracking(true);

    QPointer<OverlayWindow> self(this);
    m_editor->onFinish = [self] {
        if (self)
            self->dismiss();
    };
    m_editor->startsScrollOnSelect = kind == CaptureKind::scrolling;
    m_editor->onScrollCapture = [self, onScrollCapture = std::move(onScrollCapture)](QRect rect) {
        if (self)
            self->dismiss();
        if (onScrollCapture)
            onScrollCapture(rect);
    };

    setScreen(screen);
    setGeometry(frame);
    m_editor->setGeometry(rect());

    if (kind == CaptureKind::fullScreen) {
        m_editor->setSelection(m_editor->bounds());
        m_editor->showToolbar();
        m_editor->update();
    }

    // The application filter also sees the editor's paint events.
    qApp->installEventFilter(this);
    m_routingKeys = true;
}

OverlayWindow::~OverlayWindow() {
    if (m_routingKeys)
        qApp->removeEventFilter(this);
    m_editor->setSelectionGuide(nullptr);
}

void OverlayWindow::setWindows(const std::vector<QRect>& devicePixels) {
    std::vector<QRectF> onScreen =
        windowsOnScreen(devicePixels, m_screenPixels, m_editor->scale(), m_editor->bounds());
    m_windowGuide = std::make_unique<WindowGuide>(std::move(onScreen));
    m_editor->setSelectionGuide(m_windowGuide.get());
}

void OverlayWindow::selectWindow(const QRect& devicePixels) {
    const std::vector<QRectF> onScreen =
        windowsOnScreen({devicePixels}, m_screenPixels, m_editor->scale(), m_editor->bounds());
    if (onScreen.empty())
        return;
    m_editor->setSelection(onScreen.front());
    m_editor->showToolbar();
    m_editor->update();
}

void OverlayWindow::present() {
    // A Wayland compositor stacks and places windows itself: only a
    // full-screen window on the screen's output is put above floating windows
    // and panels. On X11 the bypass flag does that, and full-screen state
    // would make the window manager move it.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        showFullScreen();
    else
        show();
    if (m_exactGeometry && windowHandle())
        m_exactGeometry->setGeometry(*windowHandle(), m_screenPixels);
    raise();
    activateWindow();
    m_editor->setFocus(Qt::ActiveWindowFocusReason);
    // The pointer already rests on a window: it is offered before any move.
    if (m_windowGuide)
        m_editor->offerSelectionAt(m_editor->mapFromGlobal(QCursor::pos()));
}

void OverlayWindow::dismiss() {
    if (m_routingKeys) {
        qApp->removeEventFilter(this);
        m_routingKeys = false;
    }
    hide();
    if (m_onClose)
        m_onClose();
}

// The window's backing store is a fresh whole-screen buffer; the editor's
// first frame writes all of it.
void OverlayWindow::populateBackingStore() {
    QBackingStore* store = backingStore();
    const auto* image = store ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    if (!image || image->constBits() == m_populatedBackingStore)
        return;
    m_populatedBackingStore = image->constBits();
    populatePagesForWriting(*image);
}

bool OverlayWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && event->type() == QEvent::Paint) {
        populateBackingStore();
        return false;
    }
    // A key press reaches the application filters once for the window it
    // arrived at and again for each widget it is passed to; the first of
    // these is the one routed, before any widget has seen the key.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType() || !isVisible())
        return false;
    return m_editor->handleKeyEvent(static_cast<QKeyEvent*>(event));
}

void OverlayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_editor->setGeometry(rect());
}
