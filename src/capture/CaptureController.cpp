// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CaptureController.h"

#include "capture/OverlayWindow.h"
#include "capture/ScreenChoice.h"
#include "editor/EditorView.h"
#include "output/PngWriter.h"
#include "output/SelectionRender.h"
#include "platform/CaptureTrace.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/PassingWindows.h"
#include "platform/WindowList.h"
#include "recognition/TextRecognizer.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {
// Not owned. main() points this at the controller on its own stack, and that controller's
// destructor clears it.
CaptureController* installed = nullptr;

// Stands for each way a screen can be missing: none found under the pointer, unplugged during a
// wait, or no match among the displays the service lists.
ScreenCaptureError noDisplay() {
    return {ScreenCaptureError::Kind::other, CaptureController::noDisplayText(), 1};
}
} // namespace

// The references are kept, not copied, so the objects behind them must outlive the controller.
// `windows` may be null: a window capture then knows no active window, and the overlay is offered
// none to pick.
CaptureController::CaptureController(ScreenCapture& capture, Desktop& desktop, Clock& clock,
                                     CaptureFailureReactions reactions,
                                     ScrollingCaptureFactory scrolling,
                                     DevicePixelGeometry* overlayGeometry, WindowList* windows,
                                     QObject* parent)
    : QObject(parent), m_capture(capture), m_desktop(desktop), m_clock(clock),
      m_reactions(std::move(reactions)), m_makeScrollingCapture(std::move(scrolling)),
      m_overlayGeometry(overlayGeometry), m_windows(windows) {}

CaptureController::~CaptureController() {
    // Destroying a controller that is not the installed one leaves the shared one in place.
    if (installed == this)
        installed = nullptr;
}

void CaptureController::installShared(CaptureController* controller) {
    installed = controller;
}

CaptureController& CaptureController::shared() {
    // The check is compiled out of builds without Qt's assertions, so nothing may call shared()
    // before installShared().
    Q_ASSERT_X(installed, "CaptureController::shared", "start-up installs the controller first");
    return *installed;
}

QString CaptureController::noDisplayText() {
    return QStringLiteral("Could not find the display to capture.");
}

void CaptureController::captureArea(double delaySeconds) {
    request(CaptureKind::area, delaySeconds);
}

void CaptureController::captureFullScreen(double delaySeconds) {
    request(CaptureKind::fullScreen, delaySeconds);
}

void CaptureController::captureScrolling(double delaySeconds) {
    request(CaptureKind::scrolling, delaySeconds);
}

void CaptureController::captureWindow(double delaySeconds) {
    request(CaptureKind::window, delaySeconds);
}

void CaptureController::capture(HotKeyAction action, double delaySeconds) {
    switch (action) {
    case HotKeyAction::captureArea:
        captureArea(delaySeconds);
        break;
    case HotKeyAction::captureFullScreen:
        captureFullScreen(delaySeconds);
        break;
    case HotKeyAction::captureScrolling:
        captureScrolling(delaySeconds);
        break;
    case HotKeyAction::captureWindow:
        captureWindow(delaySeconds);
        break;
    }
}

void CaptureController::captureForCaller(CallerCapture order) {
    // request() checks this too but drops the request silently, and a waiting caller has to hear
    // how its order ended.
    if (isBusy()) {
        order.failed(QStringLiteral("another capture is in progress"));
        return;
    }
    // fullScreen wins when both flags are set. With neither, the user selects an area in the
    // overlay and the caller waits for that.
    const CaptureKind kind = order.fullScreen     ? CaptureKind::fullScreen
                             : order.activeWindow ? CaptureKind::window
                                                  : CaptureKind::area;
    const double delaySeconds = order.delaySeconds;
    request(kind, delaySeconds, std::make_shared<CallerCapture>(std::move(order)));
}

// False means nothing was started, because of another capture or an empty image. True means only
// that the reopening is scheduled; a later failure is shown to the user, not returned.
bool CaptureController::reopenCapture(StoredCapture capture, double delaySeconds) {
    if (isBusy() || capture.image.isNull())
        return false;
    // Set here rather than in the task, so that the capture counts as under way during the gap
    // before the timer fires.
    m_isCapturing = true;
    // Windows hidden a moment ago may still be on the screen, so the wait is raised to at least
    // menuCaptureDelay. A longer delay stays as it is.
    if (takeDownKeptOut())
        delaySeconds = std::max(delaySeconds, menuCaptureDelay);
    QTimer::singleShot(0, this, [this, delaySeconds, capture = std::move(capture)]() mutable {
        runReopen(delaySeconds, std::move(capture));
    });
    return true;
}

// Takes a fresh shot of the screen, paints the stored image into it and opens the result as an
// ordinary area overlay, with the selection and marks put back. A failed shot does not stop it; a
// missing screen does.
QCoro::Task<> CaptureController::runReopen(double delaySeconds, StoredCapture capture) {
    // The controller can be destroyed while this task is suspended, so `self` is tested after each
    // co_await before a member is touched.
    QPointer<CaptureController> self(this);
    if (delaySeconds > 0) {
        // Whole milliseconds reach the clock and the rest is cut off: 0.25 s becomes 250,000,000
        // ns and then 250 ms, while 0.0009 s becomes 0 ms.
        const auto nanoseconds = std::chrono::nanoseconds(qint64(delaySeconds * 1e9));
        co_await m_clock.sleep(std::chrono::duration_cast<std::chrono::milliseconds>(nanoseconds));
        if (!self)
            co_return;
    }
    QPointer<QScreen> screen = screenUnderPointer();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    ScreenCaptureResult result = ScreenCaptureResult::failure(noDisplay());
    if (screen)
        result = co_await captureScreenImage(*screen);
    if (!self)
        co_return;
    // Also true when the screen was unplugged during the shot, as the QPointer has then become
    // null. The overlay would have no screen to cover.
    if (!screen) {
        co_await handleFailure(noDisplay());
        if (self) {
            // Cleared before the call below, which does nothing while the controller is busy.
            // `self` is tested again because the alert may have been open for a long time.
            m_isCapturing = false;
            restoreKeptOutWhenIdle();
        }
        co_return;
    }
    const double screenScale = screen->devicePixelRatio();
    QImage background = std::move(result.image);
    // A refused permission ends up here as well: the stored image needs no new shot, so no alert
    // is shown and the surroundings are black.
    if (!result.ok() || background.isNull()) {
        // The capture matters more than what is around it.
        background =
            QImage(exportPixelSize(QRectF(screen->geometry()), screenScale), QImage::Format_RGB32);
        // A QImage made from a size alone has uninitialised pixels.
        background.fill(Qt::black);
    }
    // Without a stored area, the image's size in points stands in for it; setSize() leaves the
    // corner where it was.
    QRectF asked = capture.area;
    if (asked.isEmpty())
        asked.setSize(capture.sizeInPoints());
    // Only the screen's size is passed, because the selection counts from the screen's own corner,
    // not from the desktop's.
    const QRectF area = placedOnScreen(asked, QSizeF(screen->geometry().size()));
    background = screenWithCapture(std::move(background), screenScale, capture.image, area);
    OverlayWindow* window =
        presentOverlay(std::move(background), screen, CaptureKind::area, nullptr);
    EditorView* editor = window->editor();
    editor->setSelection(area);
    // Marks are stored relative to the capture. With the area at (200, 100), a mark at (10, 20)
    // belongs at (210, 120) on the overlay.
    editor->setAnnotations(marksMovedBy(std::move(capture.marks), area.topLeft()));
    editor->showToolbar();
    // The windows taken down stay hidden here; the overlay's onClose brings them back.
    m_isCapturing = false;
}

// The way in for every new capture. `caller` is null when the user started it, and a request made
// while another capture runs is dropped without a word.
void CaptureController::request(CaptureKind kind, double delaySeconds,
                                std::shared_ptr<CallerCapture> caller) {
    if (isBusy())
        return;
    traceCaptureStep("capture requested");
    m_isCapturing = true;
    // Asked on a line of its own because || stops at the first true operand: inside the condition
    // below, m_giveWay() would be skipped whenever takeDownKeptOut() had hidden something.
    const bool gaveWay = m_giveWay && m_giveWay();
    if (takeDownKeptOut() || gaveWay)
        delaySeconds = std::max(delaySeconds, menuCaptureDelay);
    // The capture runs as a task of its own, never inside the caller (a menu
    // action or a hot key dispatch).
    QTimer::singleShot(
        0, this, [this, delaySeconds, kind, caller] { runCapture(delaySeconds, kind, caller); });
}

// Null when no screen can be chosen. `frames` keeps the order of `screens`, so the chosen index
// fits both lists.
QScreen* CaptureController::screenUnderPointer() const {
    const QList<QScreen*> screens = m_desktop.screens();
    QList<QRect> frames;
    for (QScreen* screen : screens)
        frames << screen->geometry();
    // Stays empty when the primary screen is not in the list, where indexOf() gives -1.
    std::optional<int> primary;
    if (const qsizetype i = screens.indexOf(m_desktop.primaryScreen()); i >= 0)
        primary = int(i);
    const std::optional<int> chosen =
        screenIndexUnderPointer(m_desktop.pointerPosition(), frames, primary);
    return chosen ? screens[*chosen] : nullptr;
}

// `window` is in pixels, while Qt gives screen sizes in points. A screen at (1920, 0) of 1280 x
// 720 points at ratio 1.5 is compared as 1920 x 1080 pixels at (1920, 0). A window on no screen
// falls back to the pointer's.
QScreen* CaptureController::screenShowing(const QRect& window) const {
    const QList<QScreen*> screens = m_desktop.screens();
    QList<QRect> frames;
    // Each screen keeps its top-left corner in pixels and scales from there.
    for (QScreen* screen : screens)
        frames << QRect(screen->geometry().topLeft(),
                        screen->geometry().size() * screen->devicePixelRatio());
    if (const std::optional<int> chosen = screenIndexHoldingMostOf(window, frames))
        return screens[*chosen];
    return screenUnderPointer();
}

// Takes the shot, then sends it one of three ways: a full-screen caller gets the whole image, a
// window caller gets the window cut out of it, and everything else opens the overlay. Failures go
// to the caller if there is one, otherwise to handleFailure().
QCoro::Task<> CaptureController::runCapture(double delaySeconds, CaptureKind kind,
                                            std::shared_ptr<CallerCapture> caller) {
    QPointer<CaptureController> self(this);
    if (delaySeconds > 0) {
        const auto nanoseconds = std::chrono::nanoseconds(qint64(delaySeconds * 1e9));
        co_await m_clock.sleep(std::chrono::duration_cast<std::chrono::milliseconds>(nanoseconds));
        if (!self)
            co_return;
    }
    // The screen is chosen after the wait: the pointer may have moved on,
    // and the user may have gone to another window.
    std::optional<QRect> active;
    if (kind == CaptureKind::window && m_windows)
        active = m_windows->activeWindow();
    QPointer<QScreen> screen = active ? screenShowing(*active) : screenUnderPointer();
    traceCaptureStep("capture started");
    ScreenCaptureResult result = ScreenCaptureResult::failure(noDisplay());
    if (screen)
        result = co_await captureScreenImage(*screen);
    if (!self)
        co_return;
    // Also guards the branches below, which use `screen` without testing it.
    if (result.ok() && !screen)
        result = ScreenCaptureResult::failure(noDisplay()); // unplugged while it was taken
    if (result.ok() && caller && kind == CaptureKind::fullScreen && caller->toText) {
        readTextForCaller(std::move(result.image), caller);
    } else if (result.ok() && caller && kind == CaptureKind::fullScreen) {
        // False because no editor took part, so the image is not on the clipboard yet;
        // deliverToCaller() copies it if needed.
        deliverToCaller(*caller, encodePng(result.image), false, m_outputs);
    } else if (result.ok() && caller && kind == CaptureKind::window) {
        // Moves the window from desktop to image coordinates and cuts off what lies outside the
        // shot. With the screen at (1920, 0), a window at (1900, 50) that is 800 wide moves to
        // (-20, 50) and is cut to 780 wide from x = 0.
        const QRect onScreen =
            active
                ? active->translated(-screen->geometry().topLeft()).intersected(result.image.rect())
                : QRect();
        // Covers an unknown active window as well as one that lies wholly outside the image.
        if (onScreen.isEmpty())
            caller->failed(QStringLiteral("no window has the keyboard"));
        else if (caller->toText)
            readTextForCaller(result.image.copy(onScreen), caller);
        else
            deliverToCaller(*caller, encodePng(result.image.copy(onScreen)), false, m_outputs);
    } else if (result.ok()) {
        // Read as the screen is frozen, so that what is offered is what the
        // picture shows; a full screen is selected whole at once.
        std::vector<QRect> windows;
        if (m_windows && kind != CaptureKind::fullScreen)
            windows = m_windows->stackedWindows();
        // Moved, not copied: the editor tags the only copy with its scale.
        presentOverlay(std::move(result.image), screen, kind, caller, windows, active);
    } else if (caller) {
        // The caller is at a terminal: the reason goes there, not to a dialog.
        caller->failed(result.error->text);
    } else {
        // m_isCapturing stays set while the alert is open, so requests made meanwhile are dropped.
        co_await handleFailure(*result.error);
        if (!self)
            co_return;
    }
    // If an overlay was opened, the hidden windows must wait for it to close; its onClose makes
    // the same call again.
    m_isCapturing = false;
    restoreKeptOutWhenIdle();
}

// Shows nothing itself: each failure is returned in the result, so that the calling task can
// choose between a terminal, an alert and a black background.
QCoro::Task<ScreenCaptureResult> CaptureController::captureScreenImage(QScreen& screen) {
    QPointer<QScreen> alive(&screen);
    const ScreenCaptureDisplays listed = co_await m_capture.displays();
    if (listed.error)
        co_return ScreenCaptureResult::failure(*listed.error);
    // `screen` is a plain reference and dangles if the screen was unplugged during the wait, so
    // this comes before its next use.
    if (!alive)
        co_return ScreenCaptureResult::failure(noDisplay());
    // A screen the service cannot place is looked for as display 0, and the
    // first display stands in when nothing matches.
    const quint32 wanted = m_capture.displayIdFor(screen).value_or(0);
    const CaptureDisplay* display = displayToCapture(listed.displays, wanted);
    if (!display)
        co_return ScreenCaptureResult::failure(noDisplay());
    // The display's own pixels: its size in points is rounded (X11 at 1.5 or
    // 1.75 has no whole number of points), so a size worked back from points
    // is a pixel short and the whole screen would be resampled.
    co_return co_await m_capture.captureDisplay(display->id, display->pixelGeometry.size());
}

// `error` is a reference used across a co_await, so it must live until the task ends. A temporary
// is fine when the call is awaited in the same expression.
QCoro::Task<> CaptureController::handleFailure(const ScreenCaptureError& error) {
    if (error.isPermissionRefused()) {
        // A refused permission gets its own reaction instead of the alert. Either reaction may be
        // unset, and the failure then passes silently.
        if (m_reactions.screenRecordingDenied)
            m_reactions.screenRecordingDenied();
        co_return;
    }
    if (m_reactions.alert)
        co_await m_reactions.alert(QStringLiteral("Tavik couldn't take a screenshot"), error.text);
}

// Builds the overlay, connects it to the outputs and to a waiting caller, and shows it. m_overlay
// owns the window returned, so the pointer is good only until the overlay is cleared or replaced.
OverlayWindow* CaptureController::presentOverlay(QImage image, QScreen* screen, CaptureKind kind,
                                                 std::shared_ptr<CallerCapture> caller,
                                                 const std::vector<QRect>& windows,
                                                 std::optional<QRect> activeWindow) {
    QPointer<CaptureController> self(this);
    // Tells this overlay from a later one, as its cleanup runs late: if overlay 4 closes and
    // overlay 5 is up before the timer fires, 4 no longer matches and 5 is left alone.
    const quint64 generation = ++m_overlayGeneration;
    // The screen may be unplugged while the overlay is up.
    auto onScroll = [self, screen = QPointer<QScreen>(screen)](QRect rect) {
        if (self)
            self->startScrollCapture(screen, rect);
    };
    // Whether the editor's copy has delivered to the caller.
    auto delivered = std::make_shared<bool>(false);
    // The flag is shared because the copy handlers below set it and this closure reads it; a bool
    // captured by value would stay false here.
    auto onClose = [self, generation, caller, delivered] {
        // Comes before the test of `self`, so that a caller still hears of the cancellation when
        // the controller is gone.
        if (caller && !*delivered)
            caller->failed(QStringLiteral("capture cancelled"));
        if (!self)
            return;
        // Cleared in a later task, so that a scrolling capture started by the
        // same dismissal is in place first and no request slips in between.
        QTimer::singleShot(0, self, [self, generation] {
            // Waiting for a later task also keeps the overlay from being destroyed inside its own
            // callback.
            if (self && self->m_overlayGeneration == generation) {
                self->m_overlay.reset();
                self->restoreKeptOutWhenIdle();
            }
        });
    };
    traceCaptureStep("overlay creating");
    auto* window =
        new OverlayWindow(screen, std::move(image), kind, onScroll, onClose, m_overlayGeometry);
    traceCaptureStep("overlay created");
    window->editor()->setOutputs(m_outputs);
    if (m_pinning) {
        window->editor()->onPin = [self, screen = QPointer<QScreen>(screen)](StoredCapture capture,
                                                                             QImage shown) {
            if (self && self->m_pinning)
                self->m_pinning(std::move(capture), std::move(shown), screen);
        };
    }
    window->editor()->setTextRecognizer(m_recognizer);
    if (!windows.empty())
        window->setWindows(windows);
    if (activeWindow)
        window->selectWindow(*activeWindow);
    if (caller && caller->toText) {
        window->editor()->startsTextOnSelect = true;
        connect(window->editor(), &EditorView::textCopied, this,
                [caller, delivered](const QString& text) {
                    *delivered = true;
                    // The copied text is turned back into lines, so that an empty reading is
                    // reported as a failure instead of as empty output.
                    deliverTextToCaller(*caller, tidyRecognizedText(text));
                });
    } else if (caller) {
        connect(window->editor(), &EditorView::imageCopied, this,
                [this, caller, delivered](const QByteArray& png) {
                    *delivered = true;
                    // True because the editor has just copied the image: no second copy is made,
                    // and a file failure can say that the image is on the clipboard.
                    deliverToCaller(*caller, png, true, m_outputs);
                });
    }
    m_overlay.reset(window);
    window->present();
    traceCaptureStep("overlay shown");
    Q_EMIT overlayShown();
    return window;
}

// Returns at once; the closure below keeps the order alive until the reading ends.
void CaptureController::readTextForCaller(QImage image, std::shared_ptr<CallerCapture> caller) {
    if (!m_recognizer) {
        caller->failed(QStringLiteral("text recognition is not available"));
        return;
    }
    // The reading runs on the recognizer's thread; the next capture need not
    // wait for it.
    auto* watcher = new QFutureWatcher<RecognizedText>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, caller] {
        const QFuture<RecognizedText> reading = watcher->future();
        watcher->deleteLater();
        // A cancelled reading finishes without a result, and result() may only be called when
        // there is one.
        if (reading.resultCount() == 0)
            caller->failed(QStringLiteral("text recognition was stopped"));
        else
            deliverTextToCaller(*caller, reading.result());
    });
    // Set after connecting, so that a reading that has already finished is still reported.
    watcher->setFuture(m_recognizer->recognize(std::move(image)));
}

void CaptureController::startScrollCapture(QScreen* screen, QRect rect) {
    if (!screen)
        return; // its screen is gone: the selection ends with the overlay
    QPointer<CaptureController> self(this);
    // Works like the overlay's generation: a late end of an earlier session must not clear the one
    // that replaced it.
    const quint64 generation = ++m_scrollGeneration;
    auto onEnd = [self, generation] {
        if (self && self->m_scrollGeneration == generation) {
            self->m_scrollSession.reset();
            self->restoreKeptOutWhenIdle();
        }
    };
    // Ownership passes from the factory's pointer to m_scrollSession. The factory may return
    // nothing, and then nothing is started.
    m_scrollSession.reset(m_makeScrollingCapture(screen, rect, onEnd).release());
    if (m_scrollSession)
        m_scrollSession->start();
}

// True only when this call hid something, which tells the caller to allow time for it to vanish.
// Windows that are already down need no new wait.
bool CaptureController::takeDownKeptOut() {
    if (!m_keptOut || m_keptOutDown)
        return false;
    m_keptOutDown = m_keptOut->hideForShot();
    return m_keptOutDown;
}

// Called wherever a capture may have ended: after the task, the overlay and the scrolling session.
// The calls that come too early do nothing, and the first to find the controller idle shows the
// windows again.
void CaptureController::restoreKeptOutWhenIdle() {
    if (!m_keptOutDown || isBusy())
        return;
    m_keptOutDown = false;
    m_keptOut->showAfterShot();
}
