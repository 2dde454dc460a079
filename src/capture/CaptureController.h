// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CallerCapture.h"
#include "capture/CaptureKind.h"
#include "capture/ScrollingCapture.h"
#include "editor/StoredCapture.h"
#include "platform/ScreenCapture.h"
#include "shortcuts/HotKeyAction.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class Clock;
class Desktop;
class DevicePixelGeometry;
class EditorOutputs;
class OverlayWindow;
class PassingWindows;
class QScreen;
class TextRecognizer;
class WindowList;

// How long each caller waits before the screen is taken: a menu first has to
// close, the welcome window has to fade; a hot key captures at once.
inline constexpr double menuCaptureDelay = 0.25;
inline constexpr double hotKeyCaptureDelay = 0;
inline constexpr double welcomeCaptureDelay = 0.35;

// What the user is shown when a capture cannot be taken.
struct CaptureFailureReactions {
    // A failed capture: a title line and the platform's own text. The capture
    // counts as handled when the returned task ends (the user closed it).
    std::function<QCoro::Task<>(const QString& message, const QString& detail)> alert;
    // The system does not allow this program to record the screen.
    std::function<void()> screenRecordingDenied;
};

// Runs one capture request from start to finish: refuses it while anything is
// in progress, waits the caller's delay, takes the screen under the pointer
// and opens the overlay with the editor; hands a scrolling selection on to a
// scrolling capture. Main thread only.
class CaptureController final : public QObject {
    Q_OBJECT
public:
    CaptureController(ScreenCapture& capture, Desktop& desktop, Clock& clock,
                      CaptureFailureReactions reactions, ScrollingCaptureFactory scrolling,
                      DevicePixelGeometry* overlayGeometry = nullptr, WindowList* windows = nullptr,
                      QObject* parent = nullptr);
    ~CaptureController() override;

    // Production wiring: start-up installs the one controller.
    static void installShared(CaptureController* controller);
    static CaptureController& shared();

    // Each returns at once and is ignored without a word while an image is
    // being taken, an overlay is open or a scrolling capture runs.
    void captureArea(double delaySeconds);
    void captureFullScreen(double delaySeconds);
    void captureScrolling(double delaySeconds);
    // The editor over the screen that shows most of the window with the
    // keyboard, with that window selected; an area capture where no window
    // has it or no window list is to be had.
    void captureWindow(double delaySeconds);
    // A capture a caller waits for: full screen and the active window go
    // straight to the order without the editor; an area goes there when the
    // editor's Ctrl+C copies it, and fails as cancelled when the editor ends
    // otherwise. Fails at once while anything is in progress.
    void captureForCaller(CallerCapture order);
    // Opens the editor again over a capture taken earlier: after
    // `delaySeconds` (for the caller's window to leave the screen), the
    // screen under the pointer is taken as for an area capture, the stored
    // image is drawn over it at placedOnScreen(capture.area, the screen's
    // size) and that rectangle is selected, with the stored marks as
    // editable marks (one state: undo does not take them away one by one).
    // Where the screen cannot be taken, the editor opens over a black screen
    // instead, so the capture is never lost on the way. False, doing
    // nothing, while anything is in progress: the caller still holds the
    // capture then.
    bool reopenCapture(StoredCapture capture, double delaySeconds = 0);
    // The request that a hot key or menu item of `action` stands for.
    void capture(HotKeyAction action, double delaySeconds);

    // Handed to every editor this controller opens.
    void setEditorOutputs(EditorOutputs* outputs) { m_outputs = outputs; }
    // Handed to every editor this controller opens, for "Copy text".
    void setTextRecognizer(TextRecognizer* recognizer) { m_recognizer = recognizer; }

    // Asked as each request is taken on, before its delay starts: true when
    // it took a window of this program off the screen for the capture (a
    // question at start), which then waits for that window to be gone as it
    // waits for a menu.
    void setGiveWay(std::function<bool()> giveWay) { m_giveWay = std::move(giveWay); }

    // Where the editor's Pin action sends the selection (the capture without
    // its marks, its area relative to `screen`, and as shown with them);
    // none: the action beeps.
    using Pinning = std::function<void(StoredCapture capture, QImage shown, QScreen* screen)>;
    void setPinning(Pinning pinning) { m_pinning = std::move(pinning); }

    // Windows of this program that the user keeps out of captures (the pins,
    // when asked to): taken off the screen as each capture is taken on, with
    // the wait a menu has, and shown again once it is over (the editor
    // closed, a scrolling capture ended). Outlives the controller.
    void setKeptOutOfCaptures(PassingWindows* windows) { m_keptOut = windows; }

    // The screen a capture starting now would take: the first listed screen
    // that holds the pointer, else the primary screen, else the first one.
    QScreen* screenUnderPointer() const;
    // The screen that shows most of `window` (pixels of the whole desktop),
    // else the one under the pointer.
    QScreen* screenShowing(const QRect& window) const;

    OverlayWindow* overlay() const { return m_overlay.get(); }
    bool isCapturing() const { return m_isCapturing; }
    ScrollingCapture* scrollSession() const { return m_scrollSession.get(); }

    // The text of the failure when no display can be found to capture.
    static QString noDisplayText();

Q_SIGNALS:
    // The overlay of a capture is up.
    void overlayShown();

private:
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };

    bool isBusy() const { return m_overlay || m_scrollSession || m_isCapturing; }
    // Takes the windows kept out of captures down; true when any was up.
    bool takeDownKeptOut();
    // Puts them back once nothing is in progress.
    void restoreKeptOutWhenIdle();
    void request(CaptureKind kind, double delaySeconds, std::shared_ptr<CallerCapture> caller = {});
    QCoro::Task<> runCapture(double delaySeconds, CaptureKind kind,
                             std::shared_ptr<CallerCapture> caller);
    QCoro::Task<ScreenCaptureResult> captureScreenImage(QScreen& screen);
    QCoro::Task<> handleFailure(const ScreenCaptureError& error);
    QCoro::Task<> runReopen(double delaySeconds, StoredCapture capture);
    // `windows` are offered for picking; `activeWindow` opens selected.
    OverlayWindow* presentOverlay(QImage image, QScreen* screen, CaptureKind kind,
                                  std::shared_ptr<CallerCapture> caller,
                                  const std::vector<QRect>& windows = {},
                                  std::optional<QRect> activeWindow = {});
    void startScrollCapture(QScreen* screen, QRect rect);
    // A script's `fullscreen --text`: the text goes to the caller.
    void readTextForCaller(QImage image, std::shared_ptr<CallerCapture> caller);

    ScreenCapture& m_capture;
    Desktop& m_desktop;
    Clock& m_clock;
    CaptureFailureReactions m_reactions;
    ScrollingCaptureFactory m_makeScrollingCapture;
    DevicePixelGeometry* m_overlayGeometry;
    WindowList* m_windows;
    EditorOutputs* m_outputs = nullptr;
    TextRecognizer* m_recognizer = nullptr;
    std::function<bool()> m_giveWay;
    Pinning m_pinning;
    PassingWindows* m_keptOut = nullptr;
    bool m_keptOutDown = false;

    std::unique_ptr<OverlayWindow, DeleteLater> m_overlay;
    bool m_isCapturing = false;
    std::unique_ptr<ScrollingCapture, DeleteLater> m_scrollSession;
    // Which overlay and which scrolling capture are current, so that a late
    // clearing of an earlier one never drops a newer one.
    quint64 m_overlayGeneration = 0;
    quint64 m_scrollGeneration = 0;
};
