// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/ScrollingCapture.h"
#include "scroll/ScrollStepPlanner.h"
#include "scroll/Stitcher.h"
#include "scroll/TakeOverJudge.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QRect>
#include <QScreen>

#include <functional>
#include <memory>

class Clock;
class DashedBorderView;
class EditorOutputs;
class HotKeys;
class PanelsOutOfFrames;
class ScreenCapture;
class ScrollHUD;
class ScreenOverlay;
class ScrollInjector;
class WindowPlacer;

// What a scrolling capture works with; all of it outlives every session.
struct ScrollCaptureServices {
    ScreenCapture& capture;
    ScrollInjector& injector;
    // The session's keys are taken as system-wide keys while it runs, so the
    // page being captured keeps the keyboard focus (a page that loses it may
    // change its look) and still never sees these keys.
    HotKeys& keys;
    Clock& clock;
    EditorOutputs& outputs;
    // Places the panel where Qt cannot (sway, KDE Plasma); none where Qt's
    // move() works, or where nothing can.
    WindowPlacer* placer = nullptr;
    // Shows the frame where no window of Qt's can (sway, KDE Plasma); none
    // where Qt's windows can, or where nothing can (GNOME: no frame).
    ScreenOverlay* overlay = nullptr;
};

// One scrolling capture of one rectangle of one screen: shows the dashed frame
// and the status panel, scrolls the page (or lets the user scroll), captures
// the area at a steady pace and stitches the frames, until the user picks an
// output or cancels. Never restarted. Main thread only.
class ScrollCaptureSession final : public ScrollingCapture {
    Q_OBJECT
public:
    enum class Choice { link, image, cancel };

    // The pause before the first frame, after each auto-scroll step, and
    // between frames while the user scrolls.
    static constexpr std::chrono::milliseconds firstFrameDelay{200};
    static constexpr std::chrono::milliseconds autoScrollPause{350};
    static constexpr std::chrono::milliseconds userScrollPause{120};
    // At the page end: how often the session looks whether the user's wheel
    // has been reported, or, where it cannot be, grabs a frame to see whether
    // the page moved on.
    static constexpr std::chrono::milliseconds pageEndPoll{100};
    static constexpr std::chrono::milliseconds pageEndWatchPause{1000};
    // Where a grab can catch the page half redrawn, a frame is grabbed again
    // this long after, until two grabs agree, at most this many grabs in all.
    static constexpr std::chrono::milliseconds stillnessGap{20};
    static constexpr int stillnessGrabs = 6;
    // Hot key ids of the session's keys; far from those of the capture shortcuts.
    static constexpr quint32 firstKeyId = 0x5c00;

    // `rect` is in points relative to the screen's top-left corner.
    ScrollCaptureSession(QScreen* screen, QRect rect, std::function<void()> onEnd,
                         ScrollCaptureServices services, QObject* parent = nullptr);
    ~ScrollCaptureSession() override;

    static ScrollingCaptureFactory factory(ScrollCaptureServices services);

    void start() override;
    // Ends the capture with the user's choice; does nothing once it has ended.
    void finish(Choice choice);

    // The area in global points.
    QRect globalRect() const;

    bool isRunning() const { return m_running; }
    bool autoScroll() const { return m_autoScroll; }
    const Stitcher& stitcher() const { return m_stitcher; }
    ScrollHUD* hud() const { return m_hud.get(); }
    DashedBorderView* border() const { return m_border.get(); }
    PanelsOutOfFrames* panels() const { return m_panels.get(); }
    // Whether the capture loop has come to its end (the row limit, a failed
    // first frame, or finish).
    bool loopEnded() const { return m_loopEnded; }
    // Whether auto-scroll found the page's end and the session waits for the
    // user's choice, or for the user to scroll on by hand.
    bool atPageEnd() const { return m_atPageEnd; }
    // Frames used so far, and the grabs they took (more than one each where
    // the page was caught changing, or where every frame is checked).
    int framesTaken() const { return m_framesTaken; }
    int grabsTaken() const { return m_grabsTaken; }

private:
    struct Target {
        quint32 displayId = 0;
        QRect pixelRect;
        // Centre of the area in root-window pixels, where the scroll steps go.
        QPoint scrollPoint;
    };

    QCoro::Task<> run();
    QCoro::Task<bool> prepare();
    QCoro::Task<std::optional<QImage>> captureFrame();
    QCoro::Task<std::optional<QImage>> captureStillFrame();
    int expectedShift() const;
    void scrollStep();
    void takeKeys();
    void releaseKeys();
    void onKey(quint32 id);
    void onUserScrolled();
    bool userMovedPage(const std::optional<FrameSignature>& before, int shift);
    void setLabel(const QString& text);
    void endCaptureSeries();
    QString pixelsSoFar() const;

    QPointer<QScreen> m_screen;
    QRect m_rect;
    std::function<void()> m_onEnd;
    ScrollCaptureServices m_services;

    Stitcher m_stitcher;
    ScrollStepPlanner m_planner;
    TakeOverJudge m_takeOver;
    std::optional<Target> m_target;
    int m_clicksSinceKept = 0;
    // The last shift that one exact match told; 0 while none.
    int m_lastTrustedShift = 0;
    int m_framesTaken = 0;
    int m_grabsTaken = 0;

    bool m_running = true;
    bool m_autoScroll = false;
    bool m_loopEnded = false;
    bool m_atPageEnd = false;
    bool m_seriesOpen = false;
    std::unique_ptr<PanelsOutOfFrames> m_panels;
    std::unique_ptr<ScrollHUD> m_hud;
    std::unique_ptr<DashedBorderView> m_border;
    QList<quint32> m_keyIds;
    QMetaObject::Connection m_keyConnection;
    QMetaObject::Connection m_scrollConnection;
};
