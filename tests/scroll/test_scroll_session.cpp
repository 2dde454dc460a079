// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyntheticPage.h"

#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeScrollInjector.h"
#include "platform/PassingWindows.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowPlacer.h"
#include "scroll/DashedBorderView.h"
#include "scroll/PanelsOutOfFrames.h"
#include "scroll/ScrollCaptureSession.h"
#include "scroll/ScrollHUD.h"
#include "scroll/ScrollTexts.h"
#include "shortcuts/KeyCodes.h"
#include "support/FakeEditorOutputs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <cstring>

using namespace std::chrono_literals;
using Choice = ScrollCaptureSession::Choice;

namespace {

// A screen whose captured rectangle shows a page that scrolls when the fake
// injector (or the test, playing the user) moves it.
class PageCapture final : public ScreenCapture {
public:
    explicit PageCapture(const SyntheticPage& page) : m_page(page) {}

    bool preflight() const override { return true; }
    QCoro::Task<ScreenCaptureDisplays> displays() override {
        ScreenCaptureDisplays listed;
        if (listError)
            listed.error = ScreenCaptureError{ScreenCaptureError::Kind::other,
                                              QStringLiteral("no displays"), 5};
        else
            listed.displays.push_back(
                {7, QStringLiteral("fake"), QRect(0, 0, 800, 600), QSize(800, 600)});
        co_return listed;
    }
    std::optional<quint32> displayIdFor(const QScreen&) const override { return 7; }
    QCoro::Task<ScreenCaptureResult> captureDisplay(quint32, QSize) override {
        co_return ScreenCaptureResult::failure({});
    }
    QCoro::Task<ScreenCaptureResult> captureRect(quint32 displayId, QRect pixelRect) override {
        rects.append(pixelRect);
        // As the portal's shots, which show Tavik's own windows.
        if (m_seriesWindows) {
            const bool hidden = m_seriesWindows->hideForShot();
            if (onShot)
                onShot();
            if (hidden)
                m_seriesWindows->showAfterShot();
        }
        if (failRects || displayId != 7)
            co_return ScreenCaptureResult::failure(
                {ScreenCaptureError::Kind::other, QStringLiteral("gone"), 1});
        QImage frame = m_page.frame(pixelRect.height(), scrollY);
        if (m_tornGrabsLeft > 0) {
            // Drawn from the top down: the lower part of what came in still
            // shows the rows that were there before, less of it each grab.
            const QImage before = m_page.frame(pixelRect.height(), m_scrolledFrom);
            const int stale = (scrollY - m_scrolledFrom) * m_tornGrabsLeft / tornGrabs;
            for (int r = frame.height() - stale; r < frame.height(); ++r)
                std::memcpy(frame.scanLine(r), before.constScanLine(r),
                            size_t(frame.bytesPerLine()));
            --m_tornGrabsLeft;
        }
        co_return ScreenCaptureResult{frame, std::nullopt};
    }
    bool showsPartialRedraws() const override { return tornGrabs > 0; }
    void beginCaptureSeries() override { ++seriesBegun; }
    void endCaptureSeries() override {
        ++seriesEnded;
        m_seriesWindows = nullptr;
    }
    void setSeriesWindows(PassingWindows* windows) override { m_seriesWindows = windows; }

    // Scrolls down by `rows` (up when negative), stopping at either end of
    // the page.
    void scrollBy(int rows, int frameHeight) {
        m_scrolledFrom = scrollY;
        const int pageEnd = end > 0 ? end : m_page.content().height();
        scrollY = std::clamp(scrollY + rows, 0, pageEnd - frameHeight);
        if (scrollY > m_scrolledFrom)
            m_tornGrabsLeft = tornGrabs;
    }

    int scrollY = 0;
    bool listError = false;
    bool failRects = false;
    QList<QRect> rects;
    int seriesBegun = 0;
    int seriesEnded = 0;
    // Grabs after each move down that catch the page half redrawn, as an X
    // server shows a terminal that has copied its lines up but not yet drawn
    // the new ones.
    int tornGrabs = 0;
    // Where the page ends for now, when above 0: a page that loads more later.
    int end = 0;
    // Called at the moment of each shot.
    std::function<void()> onShot;

private:
    const SyntheticPage& m_page;
    PassingWindows* m_seriesWindows = nullptr;
    int m_scrolledFrom = 0;
    int m_tornGrabsLeft = 0;
};

constexpr QRect area(20, 40, 360, 480);
constexpr int rowsPerClick = 72;

// A desktop that places windows when asked (sway, KWin), at once or never.
class FakePlacer final : public WindowPlacer {
public:
    void place(QWindow&, QPoint topLeft, Placed placed) override {
        asked.append(topLeft);
        if (places && placed)
            placed();
    }
    bool places = true;
    QList<QPoint> asked;
};

QAbstractButton* hudButton(ScrollHUD* hud, const QString& title) {
    for (QAbstractButton* button : hud->findChildren<QAbstractButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace

class TestScrollSession final : public QObject {
    Q_OBJECT

    SyntheticPage m_page{{.width = 360, .contentHeight = 2600, .headerHeight = 44, .seed = 5}};
    // The page of the current test.
    const SyntheticPage* m_shown = &m_page;
    std::unique_ptr<PageCapture> m_capture;
    // Made afresh for every test.
    std::unique_ptr<FakeScrollInjector> m_injectorHolder;
    std::unique_ptr<FakeHotKeys> m_keysHolder;
    std::unique_ptr<FakeClock> m_clockHolder;
    std::unique_ptr<FakeEditorOutputs> m_outputsHolder;
    std::unique_ptr<FakePlacer> m_placer;
    std::unique_ptr<ScrollCaptureSession> m_session;
    int m_ends = 0;

    void makeSession(bool trusted = true, const SyntheticPage* page = nullptr, QRect rect = area) {
        m_shown = page ? page : &m_page;
        m_capture = std::make_unique<PageCapture>(*m_shown);
        m_injectorHolder->trusted = trusted;
        m_injectorHolder->onStep = [this](int clicks) {
            m_capture->scrollBy(clicks * rowsPerClick, area.height());
        };
        m_session = std::make_unique<ScrollCaptureSession>(
            QGuiApplication::primaryScreen(), rect, [this] { ++m_ends; }, services());
        m_session->start();
    }

    ScrollCaptureServices services() {
        return {*m_capture,     *m_injectorHolder, *m_keysHolder,
                *m_clockHolder, *m_outputsHolder,  m_placer.get()};
    }

    // Lets the loop start, then moves the fake time on in small slices.
    void run(std::chrono::milliseconds duration) {
        QCoreApplication::processEvents();
        for (auto passed = 0ms; passed < duration; passed += 10ms) {
            m_clockHolder->advance(10ms);
            QCoreApplication::processEvents();
        }
    }

    QString label() const { return m_session->hud() ? m_session->hud()->text() : QString(); }

    void press(quint32 keyCode, quint32 modifiers = 0) {
        QVERIFY(m_keysHolder->press(keyCode, modifiers));
        QCoreApplication::processEvents();
    }

    // The page from the top to where it was scrolled, header once.
    QImage truth() const {
        const int y = m_capture->scrollY;
        return m_shown->truth(area.height(), y > 0 ? QList<int>{0, y} : QList<int>{0});
    }

private Q_SLOTS:
    void init() {
        m_injectorHolder = std::make_unique<FakeScrollInjector>();
        m_keysHolder = std::make_unique<FakeHotKeys>();
        m_clockHolder = std::make_unique<FakeClock>();
        m_outputsHolder = std::make_unique<FakeEditorOutputs>();
        m_placer.reset();
        m_ends = 0;
    }
    void cleanup() {
        m_session.reset();
        m_capture.reset();
    }

    void autoScrollRunsToThePageEndAndCopiesTheImage_data() {
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("footer");
        QTest::addColumn<int>("secondStepClicks");
        // 60 % of the 436 rows under the header is 261: three clicks of 72.
        QTest::newRow("header") << 44 << 0 << 3;
        // Bands of 40 % leave 288 rows that scroll: two clicks (144 rows)
        // keep the page's part of two frames overlapping.
        QTest::newRow("header and footer, 40 %") << 110 << 82 << 2;
    }

    void autoScrollRunsToThePageEndAndCopiesTheImage() {
        QFETCH(int, header);
        QFETCH(int, footer);
        QFETCH(int, secondStepClicks);
        const SyntheticPage page({.width = 360,
                                  .contentHeight = 2600,
                                  .headerHeight = header,
                                  .footerHeight = footer,
                                  .seed = 5});
        makeSession(true, &page);
        QCOMPARE(label(), ScrollTexts::autoScrollStart());
        QVERIFY(m_session->autoScroll());
        QCOMPARE(m_capture->seriesBegun, 1);
        QVERIFY(m_session->border());
        QVERIFY(m_session->border()->isVisible());
        QVERIFY(m_session->hud()->isVisible());

        run(150ms);
        QVERIFY(m_capture->rects.isEmpty()); // the first frame waits 200 ms
        run(100ms);
        QCOMPARE(m_capture->rects.size(), 1);
        QCOMPARE(m_capture->rects.first(), area); // scale 1: pixels are points
        QCOMPARE(m_session->stitcher().totalHeight(), 480);
        QCOMPARE(label(), ScrollTexts::autoScrollStart());

        run(20s);
        QVERIFY(m_session->atPageEnd());
        const int height = m_session->stitcher().totalHeight();
        QCOMPARE(height, truth().height());
        QCOMPARE(label(), ScrollTexts::pageEnd(height / 2));
        // Open for the user's wheel until the choice.
        QCOMPARE(m_capture->seriesEnded, 0);

        // The first step learns how far a click goes, then steps aim at 60 %
        // of what scrolls.
        QVERIFY(m_injectorHolder->steps.size() > 3);
        QCOMPARE(m_injectorHolder->steps[0].clicks, 1);
        QCOMPARE(m_injectorHolder->steps[1].clicks, secondStepClicks);
        QCOMPARE(m_injectorHolder->steps[0].point, area.center());

        press(VirtualKey::c, CarbonModifier::command);
        QCOMPARE(m_ends, 1);
        QVERIFY(!m_session->hud());
        QVERIFY(!m_session->border());
        QCOMPARE(pixelDifference(m_outputsHolder->clipboardPicture(), truth()), QString());
        QCOMPARE(m_outputsHolder->toasts, QStringList{ScrollTexts::imageCopied(height / 2)});
        QVERIFY(m_keysHolder->held.isEmpty());
        QCOMPARE(m_injectorHolder->ends, 1);
        QCOMPARE(m_capture->seriesEnded, 1);
    }

    // Where a grab can catch the page half redrawn, a frame is used only once
    // two grabs agree; where it cannot, one grab a frame is all it costs.
    void framesAreTakenOnceThePageIsStill_data() {
        QTest::addColumn<int>("tornGrabs");
        QTest::newRow("a compositor's whole frames") << 0;
        QTest::newRow("caught half redrawn") << 1;
        QTest::newRow("caught half redrawn three times") << 3;
    }

    void framesAreTakenOnceThePageIsStill() {
        QFETCH(int, tornGrabs);
        makeSession();
        m_capture->tornGrabs = tornGrabs;
        run(20s);
        QVERIFY(m_session->atPageEnd());
        QCOMPARE(m_capture->scrollY, m_page.content().height() - area.height());
        const int frames = m_session->framesTaken();
        if (tornGrabs == 0)
            QCOMPARE(m_session->grabsTaken(), frames);
        else
            // Every frame two grabs that agree, and after a step the torn ones
            // before them.
            QVERIFY(m_session->grabsTaken() >= 2 * frames + tornGrabs);
        press(VirtualKey::c, CarbonModifier::command);
        QCOMPARE(pixelDifference(m_outputsHolder->clipboardPicture(), truth()), QString());
    }

    void userTakesOverDuringAutoScroll() {
        makeSession();
        run(250ms + 350ms);
        const qsizetype stepsBefore = m_injectorHolder->steps.size();
        m_injectorHolder->simulateUserScroll();
        QVERIFY(!m_session->autoScroll());
        QCOMPARE(label(), ScrollTexts::userTookOver(m_session->stitcher().totalHeight() / 2));

        // From now on a frame every 120 ms, and the page moves only when the
        // user scrolls: slowly, 50 rows a frame.
        const qsizetype capturesBefore = m_capture->rects.size();
        run(400ms); // the pause already running, then 120 ms frames
        for (int i = 0; i < 30; ++i) {
            m_capture->scrollBy(50, area.height());
            run(120ms);
        }
        QCOMPARE(m_injectorHolder->steps.size(), stepsBefore);
        QVERIFY(m_capture->rects.size() - capturesBefore >= 30);
        QVERIFY(!m_session->loopEnded()); // no automatic end without auto-scroll
        QCOMPARE(label(), ScrollTexts::keepScrolling(m_session->stitcher().totalHeight() / 2));

        press(VirtualKey::c, CarbonModifier::command | CarbonModifier::shift);
        QCOMPARE(pixelDifference(m_outputsHolder->clipboardPicture(), truth()), QString());
    }

    // As on Wayland: the injector cannot say whose wheel it was, so a move of
    // the page that the program's clicks cannot explain is the user's.
    void pageMovementTellsWhenTheUserTookOver_data() {
        QTest::addColumn<bool>("reportsUser");
        QTest::addColumn<bool>("smooth");
        // What the user scrolls while the program's second step is on its way.
        QTest::addColumn<int>("userRows");
        QTest::addColumn<bool>("tookOver");
        QTest::newRow("the program alone") << false << false << 0 << false;
        QTest::newRow("the program alone, smooth scrolling") << false << true << 0 << false;
        QTest::newRow("the user scrolls back up") << false << false << -300 << true;
        QTest::newRow("the user scrolls far down") << false << false << 150 << true;
        QTest::newRow("the user scrolls a frame further down") << false << false << 480 << true;
        QTest::newRow("the user scrolls far down, smooth scrolling")
            << false << true << 150 << true;
        // On X11 the injector tells of the user's wheel itself; the page's
        // movement is not judged.
        QTest::newRow("an injector that reports the user") << true << false << 150 << false;
    }

    void pageMovementTellsWhenTheUserTookOver() {
        QFETCH(bool, reportsUser);
        QFETCH(bool, smooth);
        QFETCH(int, userRows);
        QFETCH(bool, tookOver);
        m_injectorHolder->reportsUser = reportsUser;
        makeSession();
        if (smooth) {
            // 85 % of a step has arrived when the frame is taken; the rest
            // comes with the next step.
            m_injectorHolder->onStep = [this, rest = 0](int clicks) mutable {
                const int rows = clicks * rowsPerClick;
                m_capture->scrollBy(rest + rows * 85 / 100, area.height());
                rest = rows - rows * 85 / 100;
            };
        }
        // The first frame at 200 ms, the first step's frame 350 ms later; the
        // second step is posted right after it.
        run(200ms + 350ms + 100ms);
        QCOMPARE(m_injectorHolder->steps.size(), 2);
        m_capture->scrollBy(userRows, area.height());
        run(300ms);
        QCOMPARE(m_session->autoScroll(), !tookOver);
        if (tookOver) {
            QCOMPARE(label(), ScrollTexts::userTookOver(m_session->stitcher().totalHeight() / 2));
            run(2s);
            QCOMPARE(m_injectorHolder->steps.size(), 2);
            QVERIFY(!m_session->loopEnded());
        } else {
            run(20s);
            QVERIFY(m_session->atPageEnd());
            QVERIFY(m_session->autoScroll());
            QCOMPARE(label(), ScrollTexts::pageEnd(m_session->stitcher().totalHeight() / 2));
        }
        m_injectorHolder->onStep = {};
    }

    void withoutTrustTheUserScrolls() {
        makeSession(false);
        QCOMPARE(label(), ScrollTexts::manualStart());
        QVERIFY(!m_session->autoScroll());
        run(200ms + 5 * 120ms);
        QCOMPARE(m_capture->rects.size(), 6);
        QVERIFY(m_injectorHolder->steps.isEmpty());
        QVERIFY(!m_session->loopEnded()); // still frames never end it
        // Nobody listens for the user's scrolling.
        m_injectorHolder->simulateUserScroll();
        QCOMPARE(label(), ScrollTexts::manualStart());
    }

    void pageThatDoesNotMoveIsDoneAfterTwoStillFrames() {
        makeSession();
        m_injectorHolder->onStep = {};
        run(200ms + 2 * 350ms);
        QVERIFY(m_session->atPageEnd());
        QCOMPARE(m_capture->rects.size(), 3);
        QCOMPARE(label(), ScrollTexts::pageEnd(240));
        // Where the user's wheel is reported, nothing is grabbed meanwhile.
        run(5s);
        QCOMPARE(m_capture->rects.size(), 3);
    }

    void oneStillFrameBetweenMovingOnesGoesOn() {
        makeSession();
        int step = 0;
        m_injectorHolder->onStep = [this, &step](int clicks) {
            if (++step != 2) // the second step does not move the page
                m_capture->scrollBy(clicks * rowsPerClick, area.height());
        };
        run(200ms + 3 * 350ms);
        QVERIFY(!m_session->atPageEnd());
        run(20s);
        QVERIFY(m_session->atPageEnd());
        m_session->finish(Choice::image);
        QCOMPARE(pixelDifference(m_outputsHolder->clipboardPicture(), truth()), QString());
        m_injectorHolder->onStep = {};
    }

    void stopsAtTheRowLimit() {
        const SyntheticPage tall({.width = 64, .contentHeight = 32000, .seed = 9});
        m_capture = std::make_unique<PageCapture>(tall);
        m_injectorHolder->onStep = [this](int clicks) { m_capture->scrollBy(clicks * 200, 480); };
        m_session = std::make_unique<ScrollCaptureSession>(
            QGuiApplication::primaryScreen(), QRect(0, 0, 64, 480), [this] { ++m_ends; },
            services());
        m_session->start();
        run(200s);
        QVERIFY(m_session->loopEnded());
        QCOMPARE(label(), ScrollTexts::rowLimit());
        const int height = m_session->stitcher().totalHeight();
        QVERIFY(height >= Stitcher::maxHeight);
        QVERIFY(height < Stitcher::maxHeight + 480);
        const qsizetype captures = m_capture->rects.size();
        run(5s);
        QCOMPARE(m_capture->rects.size(), captures);
        // The limit holds whoever scrolls.
        m_injectorHolder->simulateUserScroll();
        m_capture->scrollBy(300, 480);
        run(2s);
        QCOMPARE(m_capture->rects.size(), captures);
        QCOMPARE(label(), ScrollTexts::rowLimit());
    }

    // "Done" can come too early: a page that loads more once its end is
    // reached, a user who wants more. The user's wheel after it takes the
    // capture on by hand, reported by the platform (X11) or seen in the page's
    // movement (Wayland).
    void userScrollsOnAfterThePageEnd_data() {
        QTest::addColumn<bool>("reportsUser");
        QTest::newRow("the wheel reported") << true;
        QTest::newRow("only the page tells") << false;
    }

    void userScrollsOnAfterThePageEnd() {
        QFETCH(bool, reportsUser);
        m_injectorHolder->reportsUser = reportsUser;
        makeSession();
        // The page ends at 900 rows until it has been reached.
        m_capture->end = 900;
        run(20s);
        QVERIFY(m_session->atPageEnd());
        QCOMPARE(m_capture->scrollY, 900 - area.height());
        const qsizetype steps = m_injectorHolder->steps.size();
        m_capture->end = 0;
        for (int i = 0; i < 12; ++i) {
            m_capture->scrollBy(90, area.height());
            if (reportsUser)
                m_injectorHolder->simulateUserScroll();
            run(1100ms);
        }
        QVERIFY(!m_session->atPageEnd());
        QVERIFY(!m_session->autoScroll());
        QCOMPARE(m_injectorHolder->steps.size(), steps);
        const int height = m_session->stitcher().totalHeight();
        QCOMPARE(height, truth().height());
        QCOMPARE(label(), ScrollTexts::keepScrolling(height / 2));
        press(VirtualKey::c, CarbonModifier::command);
        QCOMPARE(pixelDifference(m_outputsHolder->clipboardPicture(), truth()), QString());
    }

    void laterFailedFramesAreSkipped() {
        makeSession(false);
        run(250ms);
        m_capture->failRects = true;
        run(3 * 120ms);
        QCOMPARE(m_capture->rects.size(), 4); // same cadence
        QVERIFY(!m_session->loopEnded());
        m_capture->failRects = false;
        m_capture->scrollBy(100, area.height());
        run(120ms);
        QCOMPARE(m_session->stitcher().totalHeight(), 580);
    }

    void escapeBeforePreparationEndsAtOnce() {
        makeSession();
        press(VirtualKey::escape); // the loop has not even started
        QCOMPARE(m_ends, 1);
        QVERIFY(!m_session->hud());
        QVERIFY(!m_session->border());
        QVERIFY(m_keysHolder->held.isEmpty());
        run(2s);
        QVERIFY(m_capture->rects.isEmpty());
        QVERIFY(m_session->loopEnded());
        QVERIFY(m_outputsHolder->clipboardImage.isEmpty());
        QVERIFY(m_outputsHolder->toasts.isEmpty());
        QCOMPARE(m_capture->seriesEnded, 1);
    }

    void preparationFailureSaysSoAndEnds() {
        m_capture = std::make_unique<PageCapture>(m_page);
        m_capture->listError = true;
        m_session = std::make_unique<ScrollCaptureSession>(
            QGuiApplication::primaryScreen(), area, [this] { ++m_ends; }, services());
        m_session->start();
        run(1s);
        QCOMPARE(m_outputsHolder->toasts, QStringList{ScrollTexts::couldNotStart()});
        QCOMPARE(m_ends, 1);
        QVERIFY(!m_session->hud());
        QVERIFY(m_capture->rects.isEmpty());
    }

    void linkWithNothingCapturedUploadsNothing() {
        makeSession();
        m_capture->failRects = true;
        run(1s);
        QVERIFY(m_session->loopEnded()); // the first frame failed
        QCOMPARE(label(), ScrollTexts::autoScrollStart());
        press(VirtualKey::returnKey);
        QCOMPARE(m_outputsHolder->toasts, QStringList{ScrollTexts::nothingCaptured()});
        QVERIFY(m_outputsHolder->uploadedPngs.isEmpty());
        QCOMPARE(m_ends, 1);
    }

    void returnTwiceUploadsOnce() {
        makeSession();
        run(250ms);
        QVERIFY(m_keysHolder->press(VirtualKey::keypadEnter, 0));
        QVERIFY(m_keysHolder->press(VirtualKey::returnKey, 0));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(m_ends, 1);
        QCOMPARE(m_outputsHolder->uploadedPngs.size(), 1);
        QCOMPARE(m_outputsHolder->uploadedSizes.first(), QSize(360, 480));
        QCOMPARE(m_outputsHolder->clipboardText, QStringLiteral("https://img.example/i/abc.png"));
        QCOMPARE(m_outputsHolder->toasts,
                 (QStringList{QStringLiteral("Uploading…"),
                              QStringLiteral("Link copied  ·  img.example/i/abc.png")}));
    }

    void panelButtonsChoose_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<int>("uploads");
        QTest::newRow("Link") << QStringLiteral("Link ⏎") << false << 1;
        QTest::newRow("Image") << QStringLiteral("Image Ctrl+C") << true << 0;
        QTest::newRow("Esc") << QStringLiteral("Esc") << false << 0;
    }

    void panelButtonsChoose() {
        QFETCH(QString, title);
        QFETCH(bool, copied);
        QFETCH(int, uploads);
        makeSession();
        run(250ms);
        QAbstractButton* button = hudButton(m_session->hud(), title);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(m_ends, 1);
        QVERIFY(!m_session->hud());
        QCOMPARE(!m_outputsHolder->clipboardImage.isEmpty(), copied);
        QCOMPARE(m_outputsHolder->uploadedPngs.size(), uploads);
    }

    // Where the shots show Tavik's windows, the panel is in none of them: it
    // draws nothing for the moment of a shot unless the desktop has put it
    // off the area (the offscreen screen is 800 x 800).
    void panelKeepsOutOfFrames_data() {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QPoint>("asked");
        QTest::addColumn<bool>("aside");
        QTest::newRow("placed below the area")
            << area << QStringLiteral("places") << QPoint(8, 530) << false;
        QTest::newRow("full height: placed beside the area")
            << QRect(20, 0, 300, 800) << QStringLiteral("places") << QPoint(330, 736) << false;
        QTest::newRow("full height, no room beside: over the area")
            << QRect(20, 0, 360, 800) << QStringLiteral("places") << QPoint(8, 736) << true;
        QTest::newRow("not placed yet")
            << area << QStringLiteral("never") << QPoint(8, 530) << true;
        QTest::newRow("the desktop places windows itself (GNOME)")
            << area << QStringLiteral("none") << QPoint() << true;
    }

    void panelKeepsOutOfFrames() {
        QFETCH(QRect, rect);
        QFETCH(QString, desktop);
        QFETCH(QPoint, asked);
        QFETCH(bool, aside);
        if (desktop != QLatin1String("none")) {
            m_placer = std::make_unique<FakePlacer>();
            m_placer->places = desktop == QLatin1String("places");
        }
        QList<bool> asideInShots;
        const SyntheticPage page({.width = rect.width(), .contentHeight = 2600, .seed = 9});
        makeSession(false, &page, rect);
        m_capture->onShot = [&] {
            const ScrollHUD* hud = m_session->hud();
            asideInShots.append(hud && m_session->panels()->isAside(*hud));
        };
        if (m_placer)
            QCOMPARE(m_placer->asked, QList<QPoint>{asked});
        run(1s);
        QVERIFY(asideInShots.size() > 3);
        QCOMPARE(asideInShots, QList<bool>(asideInShots.size(), aside));
        // Between the shots it is there for the user.
        QVERIFY(!m_session->panels()->isAside(*m_session->hud()));
        QVERIFY(m_session->hud()->isVisible());
        m_capture->onShot = nullptr;
    }

    // The panel names a key only where it was taken: on GNOME's Wayland
    // none can be, and a key another program holds is left to it.
    void panelPromisesOnlyTheKeysTaken_data() {
        QTest::addColumn<bool>("returnRefused");
        QTest::addColumn<bool>("allRefused");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("all taken")
            << false << false
            << QStringList{QStringLiteral("Link ⏎"), QStringLiteral("Image Ctrl+C"),
                           QStringLiteral("Esc")};
        // Keypad Enter still links.
        QTest::newRow("Return held elsewhere")
            << true << false
            << QStringList{QStringLiteral("Link ⏎"), QStringLiteral("Image Ctrl+C"),
                           QStringLiteral("Esc")};
        QTest::newRow("none can be taken")
            << false << true
            << QStringList{QStringLiteral("Link"), QStringLiteral("Image"),
                           QStringLiteral("Cancel")};
    }

    void panelPromisesOnlyTheKeysTaken() {
        QFETCH(bool, returnRefused);
        QFETCH(bool, allRefused);
        QFETCH(QStringList, titles);
        if (returnRefused)
            m_keysHolder->refuse(VirtualKey::returnKey, 0, 10);
        if (allRefused)
            m_keysHolder->refuseAll(-100);
        makeSession();
        for (const QString& title : titles)
            QVERIFY2(hudButton(m_session->hud(), title), qPrintable(title));
    }

    void onlyCtrlCTakesTheImage() {
        makeSession();
        QVERIFY(!m_keysHolder->press(VirtualKey::c, 0)); // C alone goes to the page
        QVERIFY(!m_keysHolder->press(VirtualKey::c, CarbonModifier::shift));
        press(VirtualKey::c,
              CarbonModifier::command | CarbonModifier::option | CarbonModifier::control);
        QCOMPARE(m_ends, 1);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestScrollSession test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_scroll_session.moc"
