// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/ScrollCaptureSession.h"

#include "capture/ScreenChoice.h"
#include "output/EditorOutputs.h"
#include "output/LinkDelivery.h"
#include "output/OutputMessages.h"
#include "output/PngWriter.h"
#include "platform/Clock.h"
#include "platform/HotKeys.h"
#include "platform/ScreenCapture.h"
#include "platform/ScrollInjector.h"
#include "platform/WindowPlacer.h"
#include "scroll/DashedBorderView.h"
#include "scroll/PageMove.h"
#include "scroll/PanelsOutOfFrames.h"
#include "scroll/ScrollHUD.h"
#include "scroll/ScrollTexts.h"
#include "shortcuts/KeyCodes.h"

#include <QLoggingCategory>
#include <QTimer>

#include <cmath>
#include <QWindow>

// Off unless asked for (QT_LOGGING_RULES="tavik.scroll.debug=true"): what
// became of every frame, to look into a stitch that went wrong on a real page.
Q_LOGGING_CATEGORY(lcScroll, "tavik.scroll", QtInfoMsg)

namespace {

using Choice = ScrollCaptureSession::Choice;

const char* matchKind(const FrameMatch& match) {
    switch (match.kind) {
    case FrameMatch::Kind::exact:
        return match.ambiguous ? "exact, one of several" : "exact";
    case FrameMatch::Kind::tolerant:
        return "tolerant";
    case FrameMatch::Kind::unchanged:
        break;
    }
    return "unchanged";
}

// The session's keys, by hot key id (firstKeyId + index). Ctrl+C counts with
// any other modifier held as well, so every combination of Shift, Alt and
// Super with it is taken.
struct SessionKey {
    // A virtual key code, or for a command the Qt key of its letter.
    quint32 key;
    quint32 modifiers;
    Choice choice;
    bool isCommandLetter = false;
};

QList<SessionKey> sessionKeys() {
    QList<SessionKey> keys{
        {VirtualKey::returnKey, 0, Choice::link},
        {VirtualKey::keypadEnter, 0, Choice::link},
        {VirtualKey::escape, 0, Choice::cancel},
    };
    const quint32 others[] = {CarbonModifier::shift, CarbonModifier::option,
                              CarbonModifier::control};
    for (quint32 subset = 0; subset < 8; ++subset) {
        quint32 modifiers = CarbonModifier::command;
        for (int bit = 0; bit < 3; ++bit)
            if (subset & (1u << bit))
                modifiers |= others[bit];
        keys.append({quint32(Qt::Key_C), modifiers, Choice::image, true});
    }
    return keys;
}

} // namespace

ScrollCaptureSession::ScrollCaptureSession(QScreen* screen, QRect rect, std::function<void()> onEnd,
                                           ScrollCaptureServices services, QObject* parent)
    : ScrollingCapture(parent), m_screen(screen), m_rect(rect), m_onEnd(std::move(onEnd)),
      m_services(services), m_planner(rect.height()) {}

ScrollCaptureSession::~ScrollCaptureSession() {
    // Torn down without a choice (the program quits): give back what was taken.
    if (m_hud) {
        releaseKeys();
        m_services.injector.end();
    }
    endCaptureSeries();
}

ScrollingCaptureFactory ScrollCaptureSession::factory(ScrollCaptureServices services) {
    return [services](QScreen* screen, QRect rect, std::function<void()> onEnd) {
        return std::make_unique<ScrollCaptureSession>(screen, rect, std::move(onEnd), services);
    };
}

QRect ScrollCaptureSession::globalRect() const {
    const QPoint origin = m_screen ? m_screen->geometry().topLeft() : QPoint();
    return m_rect.translated(origin);
}

void ScrollCaptureSession::start() {
    // Before the panels are shown: the back-end may need to see the screen
    // without them to leave them out of every frame.
    m_services.capture.beginCaptureSeries();
    m_seriesOpen = true;
    m_panels = std::make_unique<PanelsOutOfFrames>(globalRect());
    m_services.capture.setSeriesWindows(m_panels.get());
    m_autoScroll = m_services.injector.isTrusted() && m_services.injector.begin();

    m_border = showBorder(globalRect(), m_screen, m_services.overlay);
    QPointer<ScrollCaptureSession> self(this);
    auto choose = [self](Choice choice) {
        return [self, choice] {
            if (self)
                self->finish(choice);
        };
    };
    const QString start =
        m_autoScroll ? ScrollTexts::autoScrollStart() : ScrollTexts::manualStart();
    // Where the desktop shows no frame (GNOME), the user is told so.
    m_hud = std::make_unique<ScrollHUD>(m_border ? start : ScrollTexts::withoutFrame(start),
                                        choose(Choice::link), choose(Choice::image),
                                        choose(Choice::cancel));
    // Where the desktop lets the panel be placed, it is kept off the area,
    // out of the frames.
    placeHUD(*m_hud, globalRect(), m_screen, m_services.placer != nullptr);
    m_hud->show();
    m_hud->raise();
    m_panels->place(*m_hud, m_hud->pos(), m_services.placer);

    takeKeys();
    if (m_autoScroll)
        m_scrollConnection = connect(&m_services.injector, &ScrollInjector::userScrolled, this,
                                     &ScrollCaptureSession::onUserScrolled);
    // The loop runs as a task of its own, never inside the caller.
    QTimer::singleShot(0, this, [this] { run(); });
}

void ScrollCaptureSession::takeKeys() {
    const QList<SessionKey> keys = sessionKeys();
    bool works[3] = {};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const quint32 id = firstKeyId + quint32(i);
        // A key another program holds is left to it; the panel's buttons still work.
        const SessionKey& key = keys[i];
        const int status =
            key.isCommandLetter
                ? m_services.keys.registerCommandLetter(id, int(key.key), key.modifiers)
                : m_services.keys.registerHotKey(id, key.key, key.modifiers);
        if (status == HotKeys::accepted) {
            m_keyIds.append(id);
            works[int(keys[i].choice)] = true;
        }
    }
    // The panel promises only keys that work (none on GNOME's Wayland).
    if (m_hud)
        m_hud->setKeysWork(works[int(Choice::link)], works[int(Choice::image)],
                           works[int(Choice::cancel)]);
    m_keyConnection =
        connect(&m_services.keys, &HotKeys::pressed, this, &ScrollCaptureSession::onKey);
}

void ScrollCaptureSession::releaseKeys() {
    disconnect(m_keyConnection);
    for (const quint32 id : std::as_const(m_keyIds))
        m_services.keys.unregisterHotKey(id);
    m_keyIds.clear();
}

void ScrollCaptureSession::onKey(quint32 id) {
    if (!m_keyIds.contains(id))
        return;
    const Choice choice = sessionKeys()[qsizetype(id - firstKeyId)].choice;
    // Not inside the platform's key handling: finishing closes windows.
    QPointer<ScrollCaptureSession> self(this);
    QTimer::singleShot(0, this, [self, choice] {
        if (self)
            self->finish(choice);
    });
}

void ScrollCaptureSession::onUserScrolled() {
    // Past the row limit the capture takes no more frames, whoever scrolls.
    if (!m_autoScroll || m_loopEnded)
        return;
    m_autoScroll = false;
    m_atPageEnd = false;
    setLabel(ScrollTexts::userTookOver(m_stitcher.totalHeight() / 2));
}

bool ScrollCaptureSession::userMovedPage(const std::optional<FrameSignature>& before, int shift) {
    const std::optional<FrameSignature>& after = m_stitcher.lastSig();
    if (!before || !after)
        return false;
    return m_takeOver.userMoved(m_clicksSinceKept, shift, pageMove(*before, *after, shift),
                                m_planner.rowsPerClick());
}

void ScrollCaptureSession::setLabel(const QString& text) {
    if (m_hud)
        m_hud->setText(text);
}

void ScrollCaptureSession::endCaptureSeries() {
    if (!m_seriesOpen)
        return;
    m_seriesOpen = false;
    m_services.capture.endCaptureSeries();
}

QCoro::Task<bool> ScrollCaptureSession::prepare() {
    QPointer<ScrollCaptureSession> self(this);
    const ScreenCaptureDisplays listed = co_await m_services.capture.displays();
    if (!self || !m_screen || listed.error)
        co_return false;
    const quint32 wanted = m_services.capture.displayIdFor(*m_screen).value_or(0);
    const CaptureDisplay* display = displayToCapture(listed.displays, wanted);
    if (!display)
        co_return false;
    const double scale = m_screen->devicePixelRatio();
    const QRect pixels(int(m_rect.x() * scale), int(m_rect.y() * scale),
                       int(m_rect.width() * scale), int(m_rect.height() * scale));
    if (pixels.isEmpty())
        co_return false;
    m_target = Target{display->id, pixels, display->pixelGeometry.topLeft() + pixels.center()};
    co_return true;
}

QCoro::Task<std::optional<QImage>> ScrollCaptureSession::captureFrame() {
    if (!m_target)
        co_return std::nullopt;
    ScreenCaptureResult result =
        co_await m_services.capture.captureRect(m_target->displayId, m_target->pixelRect);
    if (!result.ok() || result.image.isNull())
        co_return std::nullopt;
    co_return std::move(result.image);
}

QCoro::Task<std::optional<QImage>> ScrollCaptureSession::captureStillFrame() {
    QPointer<ScrollCaptureSession> self(this);
    std::optional<QImage> frame = co_await captureFrame();
    if (!self)
        co_return std::nullopt;
    int grabs = 1;
    if (frame && m_services.capture.showsPartialRedraws()) {
        // A frame that two grabs a moment apart agree on is one the page has
        // finished drawing: a terminal has copied its lines up and drawn the
        // new ones, a toolkit has painted every piece. The last grab is used
        // even when the page never settles (a video), so the loop keeps its pace.
        while (grabs < stillnessGrabs && m_running) {
            co_await m_services.clock.sleep(stillnessGap);
            if (!self)
                co_return std::nullopt;
            std::optional<QImage> again = co_await captureFrame();
            if (!self)
                co_return std::nullopt;
            ++grabs;
            if (!again)
                break;
            const bool still = *again == *frame;
            frame = std::move(again);
            if (still)
                break;
        }
    }
    if (frame) {
        ++m_framesTaken;
        m_grabsTaken += grabs;
    }
    co_return frame;
}

int ScrollCaptureSession::expectedShift() const {
    // The program's own clicks tell how far the page should have gone; the
    // user's wheel keeps roughly the pace it had.
    if (m_autoScroll)
        return int(std::lround(m_clicksSinceKept * m_planner.rowsPerClick()));
    return m_lastTrustedShift;
}

void ScrollCaptureSession::scrollStep() {
    if (!m_target)
        return;
    const int clicks = m_planner.nextClicks();
    m_services.injector.scrollDown(m_target->scrollPoint, clicks);
    m_clicksSinceKept += clicks;
}

QCoro::Task<> ScrollCaptureSession::run() {
    QPointer<ScrollCaptureSession> self(this);
    const bool prepared = co_await prepare();
    if (!self)
        co_return;
    if (!prepared) {
        m_loopEnded = true;
        if (m_running)
            m_services.outputs.toast(ScrollTexts::couldNotStart(), m_screen);
        finish(Choice::cancel);
        co_return;
    }

    co_await m_services.clock.sleep(firstFrameDelay);
    if (!self)
        co_return;
    std::optional<QImage> first;
    if (m_running)
        first = co_await captureStillFrame();
    if (!self)
        co_return;
    if (first && m_running) {
        m_stitcher.offer(*first);
        int stillFrames = 0;
        while (m_running) {
            if (m_stitcher.totalHeight() >= Stitcher::maxHeight) {
                setLabel(ScrollTexts::rowLimit());
                break;
            }
            if (m_atPageEnd && m_services.injector.reportsUserScrolling()) {
                // Nothing to grab until the user's wheel takes the page on.
                while (m_running && m_atPageEnd) {
                    co_await m_services.clock.sleep(pageEndPoll);
                    if (!self)
                        co_return;
                }
                continue;
            }
            if (m_atPageEnd) {
                // Only the page can tell that the user scrolls on: it is
                // looked at now and then, each look a shot of the screen.
                co_await m_services.clock.sleep(pageEndWatchPause);
            } else if (m_autoScroll) {
                scrollStep();
                co_await m_services.clock.sleep(autoScrollPause);
            } else {
                co_await m_services.clock.sleep(userScrollPause);
            }
            if (!self)
                co_return;
            if (!m_running)
                break;
            std::optional<QImage> frame = co_await captureStillFrame();
            if (!self)
                co_return;
            if (!frame || !m_running)
                continue; // a frame that could not be taken is skipped
            // Where the injector cannot report the user's wheel, the page's
            // own movement tells.
            const bool judge = m_autoScroll && !m_services.injector.reportsUserScrolling();
            const std::optional<FrameSignature> before =
                judge ? m_stitcher.lastSig() : std::nullopt;
            const int expected = expectedShift();
            const Stitcher::Outcome outcome = m_stitcher.offer(*frame, expected);
            qCDebug(lcScroll,
                    "frame %d: %s, shift %d (expected %d), error %.2f, %s, grabs so far %d",
                    m_framesTaken, outcome.kept ? "kept" : "dropped", outcome.shift, expected,
                    outcome.match.error, matchKind(outcome.match), m_grabsTaken);
            const int px = m_stitcher.totalHeight() / 2;
            // At the page end the program has stopped scrolling: whatever
            // moves the page now is the user.
            if (outcome.kept && (m_atPageEnd || (judge && userMovedPage(before, outcome.shift)))) {
                onUserScrolled();
                m_clicksSinceKept = 0;
                stillFrames = 0;
            } else if (outcome.kept) {
                if (outcome.match.trusted()) {
                    m_planner.moved(m_clicksSinceKept, outcome.shift);
                    m_lastTrustedShift = outcome.shift;
                } else {
                    m_planner.distrusted();
                }
                const FixedBands bands = m_stitcher.lastBands();
                m_planner.setFixedRows(bands.top + bands.bottom);
                m_clicksSinceKept = 0;
                stillFrames = 0;
                setLabel(m_autoScroll ? ScrollTexts::autoScrolling(px)
                                      : ScrollTexts::keepScrolling(px));
            } else if (++stillFrames >= 2 && m_autoScroll && !m_atPageEnd) {
                // The end for now: a page may load more once it is reached,
                // and a user who scrolls on takes the capture on by hand.
                setLabel(ScrollTexts::pageEnd(px));
                m_atPageEnd = true;
            }
        }
    }
    // No more frames: whatever the series kept for them can go while the user
    // makes up their mind.
    qCDebug(lcScroll, "%d frames from %d grabs, %d rows", m_framesTaken, m_grabsTaken,
            m_stitcher.totalHeight());
    m_loopEnded = true;
    endCaptureSeries();
}

void ScrollCaptureSession::finish(Choice choice) {
    if (!m_hud)
        return;
    m_running = false;
    releaseKeys();
    disconnect(m_scrollConnection);
    m_services.injector.end();
    m_hud.reset();
    m_border.reset();
    endCaptureSeries();

    EditorOutputs& outputs = m_services.outputs;
    if (choice != Choice::cancel) {
        const QImage image = m_stitcher.composeImage();
        const QByteArray png = image.isNull() ? QByteArray() : encodePng(image);
        // The stitched page is kept among the recent captures once it is on
        // its way, at the screen's scale, as it was taken.
        const auto keepRecent = [&] {
            return outputs.keepRecent(image, m_screen ? m_screen->devicePixelRatio() : 1.0, {},
                                      QPointF());
        };
        if (png.isEmpty()) {
            outputs.toast(ScrollTexts::nothingCaptured(), m_screen);
        } else if (choice == Choice::image) {
            outputs.copyImageThenToast(png, ScrollTexts::imageCopied(image.height() / 2), m_screen);
            keepRecent();
        } else {
            outputs.toast(uploadingMessage, m_screen);
            // Runs on after this session is gone.
            deliverLink(outputs, png, image.size(), m_screen, keepRecent());
        }
    }
    if (m_onEnd)
        m_onEnd();
}
