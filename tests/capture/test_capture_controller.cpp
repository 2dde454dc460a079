// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeDesktop.h"
#include "support/OffscreenScreens.h"

#include "capture/CaptureController.h"
#include "capture/OverlayWindow.h"
#include "editor/EditorView.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeScreenCapture.h"
#include "platform/fake/FakeWindowList.h"
#include "platform/PassingWindows.h"
#include "support/FakeEditorOutputs.h"
#include "support/FakeTextRecognizer.h"
#include "support/MouseDriver.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// QTest keeps the values of a data column in QVariants, so a type used with addColumn() and QFETCH
// has to be known to the meta-type system.
Q_DECLARE_METATYPE(RecognizedText)
Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// A scrolling capture that runs until the test ends it.
class HeldScrollingCapture final : public ScrollingCapture {
public:
    // Takes over the controller's end callback and keeps it for the test. Nothing here calls it,
    // so the session lasts until a test does.
    explicit HeldScrollingCapture(std::function<void()> end) : onEnd(std::move(end)) {}
    void start() override { started = true; }
    // Calling this is how a test ends the session. The controller counts as idle when the call
    // returns, without a further settle().
    std::function<void()> onEnd;
    bool started = false;
};

// Windows of the program's own that report each time they are taken down
// and put back.
class RecordedPassingWindows final : public PassingWindows {
public:
    // The answer tells the controller whether anything was on the screen: true makes it wait a
    // menu's time before the capture and call showAfterShot() at the end, false makes it do
    // neither. The call is recorded in both cases.
    bool hideForShot() override {
        calls << QStringLiteral("hide");
        return up;
    }
    void showAfterShot() override { calls << QStringLiteral("show"); }
    QStringList calls;
    bool up = true;
};

// RGB32 has no alpha, so images read back from a file or from bytes are converted to it before
// they are compared with one of these.
QImage filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// What a caller that waits for its capture heard.
struct CallerLog {
    // Unset means the caller heard nothing, while set but empty means success with no bytes to
    // hand over, as when the image went to a file.
    std::optional<QByteArray> delivered;
    // A list and not a flag, so that a failure reported twice fails the comparison with a single
    // entry.
    QStringList failures;

    // Builds a request whose two callbacks write into this log. They hold its address, so the log
    // has to stay alive and in place until the capture has ended.
    CallerCapture order(bool fullScreen, QString file = {}, bool toStandardOutput = false,
                        bool toClipboard = false, bool toText = false) {
        // Designated initializers must follow the order in which CallerCapture declares its
        // members; a new field goes in at its declared place.
        return CallerCapture{.fullScreen = fullScreen,
                             .file = std::move(file),
                             .toStandardOutput = toStandardOutput,
                             .toClipboard = toClipboard,
                             .toText = toText,
                             .delivered = [this](const QByteArray& out) { delivered = out; },
                             .failed = [this](const QString& why) { failures << why; }};
    }
};

} // namespace

// Runs the capture controller against a fake screen service, desktop, window list and clock. A
// test makes a request, which queues a task; settle() runs it, advancing the clock ends its wait,
// and the result shows in m_capture->calls, in the overlay or in m_alerts. Ending the editor hides
// the overlay at once, but the controller lets go of it in a later task, so tests settle again
// before they expect isIdle(). Each test starts from init() with the pointer on "left".
class TestCaptureController final : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    // The controller is built on this very object, so a test that puts another in its place has to
    // call makeController() before its next request.
    std::unique_ptr<FakeScreenCapture> m_capture;
    std::unique_ptr<FakeDesktop> m_desktop;
    // The controller holds this member's address. init() resets it by assignment, which leaves the
    // address as it is.
    FakeWindowList m_windows;
    std::unique_ptr<CaptureController> m_controller;

    // One entry per alert, the message and its detail joined by " | ".
    QStringList m_alerts;
    int m_denied = 0;
    // Set while an alert is up; the test closes it by advancing the clock.
    bool m_alertUp = false;

    // What the controller passed and how it stood at the moment it asked for a session; by the
    // time a test looks, the overlay may have been cleared.
    struct ScrollStart {
        QScreen* screen;
        QRect rect;
        bool overlayStillSet;
    };
    QList<ScrollStart> m_scrollStarts;
    // The controller owns the session; this only watches it and turns null when the session is
    // deleted.
    QPointer<HeldScrollingCapture> m_session;

    // Builds the controller on the current fakes, with reactions that record instead of showing
    // anything. init() calls it last, and so does a test that has replaced m_capture.
    void makeController() {
        CaptureFailureReactions reactions;
        // A coroutine, because the controller waits for the alert to be closed before it takes the
        // next request. m_alertUp is true for just that time.
        reactions.alert = [this](const QString& message, const QString& detail) -> QCoro::Task<> {
            m_alerts << message + QStringLiteral(" | ") + detail;
            m_alertUp = true;
            // Suspends until a test advances the clock by 1000 ms. Without that the controller
            // stays in its capturing state, which the tests of a busy controller rely on.
            co_await m_clock->sleep(1000ms); // the user reads it and clicks OK
            m_alertUp = false;
        };
        reactions.screenRecordingDenied = [this] { ++m_denied; };
        auto scrolling = [this](QScreen* screen, QRect rect, std::function<void()> onEnd) {
            // m_controller is looked up when the session is asked for, not when this lambda is
            // made, so it may be named here before it is assigned below.
            m_scrollStarts << ScrollStart{screen, rect, m_controller->overlay() != nullptr};
            auto session = std::make_unique<HeldScrollingCapture>(std::move(onEnd));
            // The plain pointer is noted before ownership moves to the controller with the return
            // value.
            m_session = session.get();
            return std::unique_ptr<ScrollingCapture>(std::move(session));
        };
        m_controller = std::make_unique<CaptureController>(
            *m_capture, *m_desktop, *m_clock, reactions, scrolling, nullptr, &m_windows);
    }

    // Lets the scheduled tasks of the controller run.
    static void settle() {
        // A task may queue another one as it runs, so a single pass could stop halfway through a
        // capture. Waits on the fake clock are not affected; they end when the clock is advanced.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // All three have to be checked: an open editor has an overlay but is no longer capturing, a
    // waiting capture has no overlay yet, and a scrolling session outlives its overlay.
    bool isIdle() const {
        return !m_controller->overlay() && !m_controller->isCapturing() &&
               !m_controller->scrollSession();
    }

    // An area capture up to its open overlay.
    void openOverlay(bool scrolling = false) {
        // Both kinds run without a delay, so one settle() is enough. The checks below leave just
        // this helper when they fail; the calling test goes on and reports its own failures.
        scrolling ? m_controller->captureScrolling(0) : m_controller->captureArea(0);
        settle();
        QVERIFY(m_controller->overlay());
        QVERIFY(!m_controller->isCapturing());
    }

private Q_SLOTS:
    // The geometry used throughout needs the three screens "left", "right" and "lower" that the
    // test's main function sets up. Without them later failures would be hard to read.
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 3); }

    void init() {
        m_clock = std::make_unique<FakeClock>();
        m_capture = std::make_unique<FakeScreenCapture>();
        // The names match those of the screens, which is how the controller finds the display for
        // a screen. Each display has its own colour, so a pixel of the overlay tells which one was
        // captured.
        m_capture->addDisplay({1, QStringLiteral("left"), {0, 0, 800, 600}, {800, 600}},
                              filled({800, 600}, Qt::red));
        m_capture->addDisplay({2, QStringLiteral("right"), {800, 0, 640, 480}, {640, 480}},
                              filled({640, 480}, Qt::green));
        // Overlaps "left" from (400, 300) to (800, 600), so a pointer in that area is on two
        // screens at once.
        m_capture->addDisplay({3, QStringLiteral("lower"), {400, 300, 800, 600}, {800, 600}},
                              filled({800, 600}, Qt::blue));
        m_desktop = std::make_unique<FakeDesktop>();
        m_desktop->pointAt(QStringLiteral("left"));
        m_alerts.clear();
        m_denied = 0;
        m_alertUp = false;
        m_scrollStarts.clear();
        m_windows = FakeWindowList();
        makeController();
    }

    void cleanup() {
        // The controller goes first because it was built on the other three and may still have a
        // task waiting on the clock.
        m_controller.reset();
        m_capture.reset();
        m_desktop.reset();
        m_clock.reset();
        // processEvents() does not carry out deferred deletes when no event loop is running, so
        // objects released with deleteLater() are deleted here and do not leak into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A window of the program's own that gives way to the capture (a
    // question at start) has to be off the screen first, as a menu has.
    void waitsTheCallersDelayBeforeCapturing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("delay");
        QTest::addColumn<bool>("windowGivesWay");
        QTest::newRow("menu, area") << "area" << menuCaptureDelay << false;
        QTest::newRow("menu, full screen") << "fullscreen" << menuCaptureDelay << false;
        QTest::newRow("menu, scrolling") << "scrolling" << menuCaptureDelay << false;
        QTest::newRow("welcome window") << "area" << welcomeCaptureDelay << false;
        // This kind of request has no wait of its own; the window that gives way raises it to a
        // menu's, so it ends up at 250 ms.
        QTest::newRow("hot key, a window gives way") << "area" << hotKeyCaptureDelay << true;
        QTest::newRow("welcome window, a window gives way")
            << "area" << welcomeCaptureDelay << true;
    }

    void waitsTheCallersDelayBeforeCapturing() {
        QFETCH(QString, kind);
        QFETCH(double, delay);
        QFETCH(bool, windowGivesWay);
        int asked = 0;
        // Stands for the question whether one of the program's own windows had to make room.
        // Counting the calls shows that one capture asks once.
        m_controller->setGiveWay([&] {
            ++asked;
            return windowGivesWay;
        });
        // The longer of the two waits applies: a window giving way lifts a shorter delay to a
        // menu's and does not add to a longer one.
        if (windowGivesWay)
            delay = std::max(delay, menuCaptureDelay);
        if (kind == "area")
            m_controller->captureArea(delay);
        else if (kind == "fullscreen")
            m_controller->captureFullScreen(delay);
        else
            m_controller->captureScrolling(delay);
        QVERIFY(m_controller->isCapturing());
        settle();
        // Delays are given in seconds, so 0.25 becomes 250 ms. Rounding keeps a product just below
        // a whole number from losing a millisecond.
        const auto wait = std::chrono::milliseconds(qRound(delay * 1000));
        // Stops one millisecond short to show that nothing is taken early; the next advance has to
        // set it off.
        m_clock->advance(wait - 1ms);
        settle();
        QVERIFY(m_capture->calls.isEmpty());
        QVERIFY(!m_controller->overlay());
        m_clock->advance(1ms);
        settle();
        QCOMPARE(m_capture->calls, QStringList{"display 1 800x600"});
        QVERIFY(m_controller->overlay());
        QVERIFY(!m_controller->isCapturing());
        // Asked once, and not for a request refused while the overlay is open.
        m_controller->captureArea(0);
        QCOMPARE(asked, 1);
    }

    // Without a wait the capture still runs in a task of its own: the request returns with
    // isCapturing() true and nothing taken, and the first settle() takes it.
    void hotKeyCapturesWithoutWaiting() {
        m_controller->captureArea(hotKeyCaptureDelay);
        QVERIFY(m_controller->isCapturing());
        QVERIFY(m_capture->calls.isEmpty()); // never inside the caller
        settle();
        QCOMPARE(m_capture->calls.size(), 1);
        QVERIFY(m_controller->overlay());
        // The capture must not have gone through a sleep of zero length either, which would leave
        // an entry with the clock.
        QCOMPARE(m_clock->pendingCount(), 0);
    }

    void refusesRequestsWhileBusy_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("capturing, during the menu's wait") << "waiting";
        QTest::newRow("editing") << "editing";
        QTest::newRow("dismissed, not yet cleared") << "dismissed";
        QTest::newRow("scrolling") << "scrolling";
        QTest::newRow("alert up") << "alert";
    }

    // Brings the controller into one busy state, notes what can be observed, makes three requests
    // and expects none of it to change. A request is turned down when it is made and is not kept
    // for later, which the settle() at the end would bring to light.
    void refusesRequestsWhileBusy() {
        QFETCH(QString, state);
        if (state == "waiting") {
            m_controller->captureArea(menuCaptureDelay);
            settle();
        } else if (state == "editing" || state == "dismissed") {
            openOverlay();
            // There is no settle() after this, so the overlay is hidden while the controller still
            // holds it.
            if (state == "dismissed")
                m_controller->overlay()->dismiss();
        } else if (state == "scrolling") {
            openOverlay(true);
            // Calls the editor's callback directly in place of a drag. After the settle() the
            // overlay is gone and the session alone keeps the controller busy.
            m_controller->overlay()->editor()->onScrollCapture(QRect(10, 10, 200, 100));
            settle();
            QVERIFY(m_controller->scrollSession());
            QVERIFY(!m_controller->overlay());
        } else {
            // The alert coroutine is now waiting on the clock, so this state has one pending entry
            // before the requests are made.
            m_capture->error = ScreenCaptureError{ScreenCaptureError::Kind::other, "Boom", 5};
            m_controller->captureArea(0);
            settle();
            QVERIFY(m_alertUp);
        }
        const QStringList callsBefore = m_capture->calls;
        const bool capturingBefore = m_controller->isCapturing();
        const int pendingBefore = m_clock->pendingCount();

        m_controller->captureArea(0);
        // Has a wait where its neighbours have none: if it were accepted, the clock would hold one
        // more pending entry.
        m_controller->captureFullScreen(menuCaptureDelay);
        m_controller->captureScrolling(0);
        // Compared before settling as well, since an accepted request would set the flag inside
        // the call.
        QCOMPARE(m_controller->isCapturing(), capturingBefore);
        settle();

        QCOMPARE(m_capture->calls, callsBefore);
        QCOMPARE(m_clock->pendingCount(), pendingBefore);
        QCOMPARE(m_alerts.size(), state == "alert" ? 1 : 0);
    }

    void choosesTheScreenAfterTheWait() {
        m_controller->captureArea(menuCaptureDelay);
        settle();
        // Moves the pointer while the capture is still waiting. The screen has to be chosen when
        // the wait ends, so display 2 is taken although the request was made over "left".
        m_desktop->pointAt(QStringLiteral("right"));
        m_clock->advance(250ms);
        settle();
        QCOMPARE(m_capture->calls, QStringList{"display 2 640x480"});
        QCOMPARE(m_controller->overlay()->geometry(), QRect(800, 0, 640, 480));
    }

    // The screens cover (0, 0) to (800, 600), (800, 0) to (1440, 480) and (400, 300) to (1200,
    // 900). In the overlap row "lower" is made the primary screen, so the expected "left" shows
    // that the order of the list decides there and not the primary.
    void choosesTheScreenUnderThePointer_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("expected");
        QTest::newRow("right") << QPoint(900, 100) << "left"
                               << "right";
        QTest::newRow("overlap of left and lower: first listed") << QPoint(500, 400) << "lower"
                                                                 << "left";
        QTest::newRow("only lower") << QPoint(1100, 800) << "left"
                                    << "lower";
        QTest::newRow("outside every screen: primary") << QPoint(-300, 2000) << "right"
                                                       << "right";
    }

    void choosesTheScreenUnderThePointer() {
        QFETCH(QPoint, pointer);
        QFETCH(QString, primary);
        QFETCH(QString, expected);
        m_desktop->pointer = pointer;
        m_desktop->primary = FakeDesktop::named(primary);
        QCOMPARE(m_controller->screenUnderPointer(), FakeDesktop::named(expected));
    }

    // With no screen listed and no primary there is nothing to fall back to. The chooser returns
    // null, and the capture that follows ends in an ordinary alert.
    void withoutAnyScreenTheCaptureFails() {
        m_desktop->listed.clear();
        m_desktop->primary = nullptr;
        QCOMPARE(m_controller->screenUnderPointer(), nullptr);
        m_controller->captureArea(0);
        settle();
        QCOMPARE(m_alerts, QStringList{"Tavik couldn't take a screenshot | " +
                                       CaptureController::noDisplayText()});
    }

    // When no display has the screen's name, display 0 is preferred, and without one the first
    // listed is taken. Display 9 is added first in both rows, so the first row shows that 0 wins
    // by its number and not by its place.
    void unknownScreenFallsBackToADisplay_data() {
        QTest::addColumn<bool>("displayZeroExists");
        QTest::addColumn<QString>("expectedCall");
        QTest::newRow("display 0 listed") << true << "display 0 640x480";
        QTest::newRow("first display") << false << "display 9 640x480";
    }

    void unknownScreenFallsBackToADisplay() {
        QFETCH(bool, displayZeroExists);
        QFETCH(QString, expectedCall);
        // The service knows none of the screens by name.
        m_capture = std::make_unique<FakeScreenCapture>();
        m_capture->addDisplay({9, "elsewhere", {0, 0, 640, 480}, {640, 480}},
                              filled({640, 480}, Qt::yellow));
        if (displayZeroExists)
            m_capture->addDisplay({0, "zero", {0, 0, 640, 480}, {640, 480}},
                                  filled({640, 480}, Qt::cyan));
        // The controller from init() was built on the replaced service, so a new one is needed.
        makeController();
        m_desktop->pointAt(QStringLiteral("right"));

        m_controller->captureArea(0);
        settle();
        QCOMPARE(m_capture->calls, QStringList{expectedCall});
        // The overlay still goes on the screen under the pointer.
        QVERIFY(m_controller->overlay());
        QCOMPARE(m_controller->overlay()->geometry(), FakeDesktop::named("right")->geometry());
    }

    // At 1.5 a 2560-pixel display is 1706.67 points, listed as 1706: the
    // capture must still be the display's 2560 pixels as they stand.
    void capturesTheDisplaysOwnPixels() {
        // Neighbouring columns differ in red and neighbouring rows in green, so any scaling would
        // blend or repeat them and show up in the comparison.
        QImage pixels(2560, 1440, QImage::Format_RGB32);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y, qRgb(x % 2 ? 255 : 0, y % 3 * 100, (x / 7) % 256));
        m_capture = std::make_unique<FakeScreenCapture>();
        // The rectangle has the display's 2560 by 1440 pixels and the size its 1706 by 960 points.
        // The call has to ask for the former; 1706 times 1.5 would give 2559 and cost a column.
        m_capture->addDisplay({1, "left", {0, 0, 2560, 1440}, {1706, 960}}, pixels);
        makeController();

        m_controller->captureArea(0);
        settle();
        QCOMPARE(m_capture->calls, QStringList{"display 1 2560x1440"});
        QVERIFY(m_controller->overlay());
        QImage shown = m_controller->overlay()->editor()->image();
        // QCOMPARE on images compares the device pixel ratio too. Setting it to 1 changes no pixel
        // and makes it equal to that of the original.
        shown.setDevicePixelRatio(1);
        QCOMPARE(shown, pixels);
    }

    // The service is there but lists nothing. The failure is found before a capture is tried,
    // which is why the list of calls stays empty.
    void noDisplayListedIsAFailure() {
        m_capture = std::make_unique<FakeScreenCapture>();
        makeController();
        m_controller->captureArea(0);
        settle();
        QCOMPARE(m_alerts, QStringList{"Tavik couldn't take a screenshot | " +
                                       CaptureController::noDisplayText()});
        QVERIFY(m_capture->calls.isEmpty());
    }

    void oneAlertPerFailureThenANewRequestIsAccepted() {
        // The text becomes the detail of the alert as it stands.
        m_capture->error = ScreenCaptureError{ScreenCaptureError::Kind::other,
                                              "The X server refused the image.", 8};
        m_controller->captureArea(0);
        settle();
        QCOMPARE(m_alerts,
                 QStringList{"Tavik couldn't take a screenshot | The X server refused the image."});
        // Still capturing while the alert is up.
        QVERIFY(m_controller->isCapturing());
        // Closes the alert by ending its sleep; the controller becomes idle in the task that then
        // resumes.
        m_clock->advance(1000ms);
        settle();
        QVERIFY(isIdle());
        QCOMPARE(m_alerts.size(), 1);

        m_capture->error.reset();
        m_controller->captureArea(0);
        settle();
        QVERIFY(m_controller->overlay());
        QCOMPARE(m_alerts.size(), 1);
    }

    void refusedPermissionGoesToThePermissionFlow() {
        // This kind of error goes to screenRecordingDenied and not to the alert. Nothing waits on
        // the clock there, so the controller is idle again without an advance.
        m_capture->error =
            ScreenCaptureError{ScreenCaptureError::Kind::permissionRefused, "Not allowed", -3801};
        m_controller->captureFullScreen(0);
        settle();
        QCOMPARE(m_denied, 1);
        QVERIFY(m_alerts.isEmpty());
        QVERIFY(isIdle());
    }

    void overlayIsClearedOnlyInALaterTask() {
        openOverlay();
        // A guarded pointer, so that the test can see when the overlay is deleted.
        QPointer<OverlayWindow> overlay = m_controller->overlay();
        // The cancel runs inside the overlay's own editor, and deleting the overlay right there
        // would take the object away from under its running code. So it is hidden now and released
        // by a later task.
        overlay->editor()->cancel();
        QVERIFY(!overlay->isVisible());
        QCOMPARE(m_controller->overlay(), overlay.data());
        m_controller->captureArea(0); // refused: the overlay is not cleared yet
        QVERIFY(!m_controller->isCapturing());

        settle();
        QVERIFY(isIdle());
        // Clearing the overlay leaves its deletion to the event loop, so the deferred delete is
        // sent by hand before the guarded pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!overlay); // released once cleared

        m_controller->captureArea(0);
        settle();
        QVERIFY(m_controller->overlay());
    }

    void overlayOpensAsRequested_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("selectedAll");
        QTest::addColumn<bool>("scrollOnSelect");
        QTest::newRow("area") << "area" << false << false;
        QTest::newRow("full screen") << "fullscreen" << true << false;
        QTest::newRow("scrolling") << "scrolling" << false << true;
    }

    // Checks what each kind of request hands to the editor. Without a selection the toolbar stays
    // hidden, so a full screen is the one kind here that opens with it.
    void overlayOpensAsRequested() {
        QFETCH(QString, kind);
        QFETCH(bool, selectedAll);
        QFETCH(bool, scrollOnSelect);
        m_desktop->pointAt(QStringLiteral("right"));
        if (kind == "area")
            m_controller->captureArea(0);
        else if (kind == "fullscreen")
            m_controller->captureFullScreen(0);
        else
            m_controller->captureScrolling(0);
        settle();
        OverlayWindow* overlay = m_controller->overlay();
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        EditorView* editor = overlay->editor();
        QCOMPARE(overlay->geometry(), QRect(800, 0, 640, 480));
        // The editor counts from the corner of its own screen: "right" starts at x 800 on the
        // desktop, yet its bounds start at 0.
        QCOMPARE(editor->bounds(), QRectF(0, 0, 640, 480));
        // Green is the image of "right", so the overlay shows the display it covers.
        QCOMPARE(editor->image().pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(editor->scale(), FakeDesktop::named("right")->devicePixelRatio());
        QCOMPARE(editor->selection().has_value(), selectedAll);
        if (selectedAll)
            QCOMPARE(*editor->selection(), editor->bounds());
        QCOMPARE(editor->isToolbarShown(), selectedAll);
        QCOMPARE(editor->startsScrollOnSelect, scrollOnSelect);
    }

    // The windows are read as the screen is frozen, for picking one; a full
    // screen is selected whole and needs none.
    void overlayOffersTheWindowsReadAsTheScreenIsTaken_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reads");
        QTest::newRow("area") << "area" << 1;
        QTest::newRow("scrolling") << "scrolling" << 1;
        QTest::newRow("window") << "window" << 1;
        QTest::newRow("full screen") << "fullscreen" << 0;
    }

    void overlayOffersTheWindowsReadAsTheScreenIsTaken() {
        QFETCH(QString, kind);
        QFETCH(int, reads);
        m_desktop->pointAt(QStringLiteral("right"));
        // Given in desktop coordinates. "right" starts at x 800, so the editor should offer the
        // same window at (100, 100).
        m_windows.windows = {QRect(900, 100, 200, 150)};
        if (kind == "area")
            m_controller->captureArea(0);
        else if (kind == "scrolling")
            m_controller->captureScrolling(0);
        else if (kind == "window")
            m_controller->captureWindow(0);
        else
            m_controller->captureFullScreen(0);
        // The request alone reads nothing. Windows read before a wait could have moved by the time
        // the screen is frozen.
        QCOMPARE(m_windows.reads, 0); // not before the screen is taken
        settle();
        QVERIFY(m_controller->overlay());
        QCOMPARE(m_windows.reads, reads);
        if (reads) {
            EditorView* editor = m_controller->overlay()->editor();
            // (150, 150) lies inside the window, which reaches from (100, 100) to (300, 250) in
            // the editor. It is offered but not selected.
            MouseDriver(editor).moveTo(QPointF(150, 150));
            QCOMPARE(editor->offeredSelection(), std::optional<QRectF>(QRectF(100, 100, 200, 150)));
        }
    }

    // The window with the keyboard decides the screen, and is selected as
    // after a drag; where none has it the capture is an area one.
    void windowCaptureSelectsTheActiveWindow_data() {
        QTest::addColumn<std::optional<QRect>>("active");
        QTest::addColumn<QRect>("overlay");
        QTest::addColumn<std::optional<QRectF>>("selected");
        // init() leaves the pointer on "left", so an overlay on "right" shows that the window was
        // followed and not the pointer.
        QTest::newRow("on the right screen, pointer on the left")
            << std::optional<QRect>(QRect(900, 100, 200, 150)) << QRect(800, 0, 640, 480)
            << std::optional<QRectF>(QRectF(100, 100, 200, 150));
        // "right" ends at x 1440, so 140 of the window's 300 columns lie on it and the rest is cut
        // off. Its left edge becomes 1300 - 800 = 500.
        QTest::newRow("across two: the screen with most of it, cut")
            << std::optional<QRect>(QRect(1300, 10, 300, 100)) << QRect(800, 0, 640, 480)
            << std::optional<QRectF>(QRectF(500, 10, 140, 100));
        QTest::newRow("none: an area capture under the pointer")
            << std::optional<QRect>() << QRect(0, 0, 800, 600) << std::optional<QRectF>();
    }

    void windowCaptureSelectsTheActiveWindow() {
        QFETCH(std::optional<QRect>, active);
        QFETCH(QRect, overlay);
        QFETCH(std::optional<QRectF>, selected);
        m_windows.active = active;
        m_controller->captureWindow(0);
        settle();
        QVERIFY(m_controller->overlay());
        QCOMPARE(m_controller->overlay()->geometry(), overlay);
        EditorView* editor = m_controller->overlay()->editor();
        // Compares the optionals themselves, so the row without an active window also checks that
        // nothing is selected.
        QCOMPARE(editor->selection(), selected);
        QCOMPARE(editor->isToolbarShown(), selected.has_value());
    }

    // A script's window goes where it asked without the editor: the
    // window's own pixels off the frozen screen.
    void aCallersWindowSkipsTheEditor() {
        // The window's area is painted so that each pixel's red and green follow from its place,
        // with x running on from 0 after 255. A crop that is off by one pixel would not match.
        QImage right = filled({640, 480}, Qt::green);
        for (int y = 100; y < 250; ++y)
            for (int x = 100; x < 300; ++x)
                right.setPixelColor(x, y, QColor(x % 256, y % 256, 7));
        m_capture = std::make_unique<FakeScreenCapture>();
        m_capture->addDisplay({2, QStringLiteral("right"), {800, 0, 640, 480}, {640, 480}}, right);
        makeController();
        m_windows.active = QRect(900, 100, 200, 150);
        CallerLog log;
        CallerCapture order = log.order(false, {}, true);
        // order() has no parameter for this, so the field is set on the finished request.
        order.activeWindow = true;
        m_controller->captureForCaller(std::move(order));
        settle();
        QVERIFY(!m_controller->overlay());
        QVERIFY(isIdle());
        QCOMPARE(log.failures, QStringList());
        QVERIFY(log.delivered);
        // The delivered bytes are an encoded image. The decoder may choose another pixel format,
        // so the result is converted before it is compared with the part cut from the screen.
        QCOMPARE(QImage::fromData(*log.delivered).convertToFormat(QImage::Format_RGB32),
                 right.copy(100, 100, 200, 150));
    }

    // init() leaves the window list without an active window. captureWindow() would turn into an
    // area capture then, but a caller has asked for a result without an editor and gets a failure
    // instead.
    void aCallersWindowFailsWhenNoWindowHasTheKeyboard() {
        CallerLog log;
        CallerCapture order = log.order(false, {}, true);
        order.activeWindow = true;
        m_controller->captureForCaller(std::move(order));
        settle();
        QVERIFY(!m_controller->overlay());
        QVERIFY(isIdle());
        QVERIFY(!log.delivered);
        QCOMPARE(log.failures, QStringList{"no window has the keyboard"});
    }

    void scrollingSelectionGoesFromEditingToScrollingWithoutIdle() {
        // The offset counts from the corner of "lower" at (400, 300), which puts the pointer at
        // (1100, 800), beyond the right edge of "left". Inside the overlap "left" would be chosen.
        m_desktop->pointAt(QStringLiteral("lower"), {700, 500}); // only on "lower"
        openOverlay(true);
        OverlayWindow* overlay = m_controller->overlay();
        QCOMPARE(overlay->geometry(), FakeDesktop::named("lower")->geometry());

        MouseDriver mouse(overlay->editor());
        // Releasing the button starts the session inside this call. The selection runs from (10,
        // 10) to (310, 410), which makes 300 by 400 in the screen's own coordinates.
        mouse.drag({10, 10}, {310, 410});

        QCOMPARE(m_scrollStarts.size(), 1);
        QCOMPARE(m_scrollStarts[0].screen, FakeDesktop::named("lower"));
        QCOMPARE(m_scrollStarts[0].rect, QRect(10, 10, 300, 400));
        // The session is asked for while the overlay is still held, so there is no moment in
        // between at which another request would be accepted.
        QVERIFY(m_scrollStarts[0].overlayStillSet);
        QVERIFY(!overlay->isVisible());
        QVERIFY(m_session && m_session->started);
        QCOMPARE(m_controller->scrollSession(), m_session.data());
        QVERIFY(m_controller->overlay()); // cleared only in the next task

        settle();
        QVERIFY(!m_controller->overlay());
        QVERIFY(m_controller->scrollSession());
        // Refused, now on account of the session alone; the number of calls stays at the one that
        // opened the overlay.
        m_controller->captureArea(0);
        settle();
        QVERIFY(m_capture->calls.size() == 1);

        // Ends the session as its own Done would, and the next request is accepted straight away.
        m_session->onEnd();
        QVERIFY(isIdle());
        m_controller->captureArea(0);
        settle();
        QVERIFY(m_controller->overlay());
    }

    void reopenedCaptureIsSelectedWithItsMarks_data() {
        QTest::addColumn<QRectF>("asked");
        QTest::addColumn<QRectF>("selected");
        QTest::addColumn<bool>("screenTaken");
        QTest::newRow("where it was") << QRectF(100, 50, 40, 30) << QRectF(100, 50, 40, 30) << true;
        // The stored image is 40 wide, and 780 + 40 = 820 goes past the 800 of "left", so the
        // selection moves to the corner and keeps its size.
        QTest::newRow("off the screen: top-left")
            << QRectF(780, 500, 40, 30) << QRectF(0, 0, 40, 30) << true;
        // An area without a size takes that of the image: 40 by 30 pixels at a scale of 1.
        QTest::newRow("no size: the image's")
            << QRectF(100, 50, 0, 0) << QRectF(100, 50, 40, 30) << true;
        // A failed capture does not stop the reopening. The stored image is shown over black, and
        // no alert comes up.
        QTest::newRow("screen refused: over black")
            << QRectF(100, 50, 40, 30) << QRectF(100, 50, 40, 30) << false;
    }

    // The stored pixels show at the selected rectangle over the screen as it
    // is now, and the marks come back relative to it, editable and as one
    // state that undo does not take apart.
    void reopenedCaptureIsSelectedWithItsMarks() {
        QFETCH(QRectF, asked);
        QFETCH(QRectF, selected);
        QFETCH(bool, screenTaken);
        if (!screenTaken)
            m_capture->error = ScreenCaptureError{ScreenCaptureError::Kind::other, "Boom", 5};
        QImage stored = filled({40, 30}, Qt::yellow);
        // One corner pixel in another colour shows where the image was placed and that it was not
        // flipped.
        stored.setPixelColor(0, 0, Qt::magenta);
        // The points count from the corner of the stored capture. On the screen the selection's
        // corner is added, so (5, 5) becomes (105, 55) for a capture at (100, 50).
        const Annotation arrow{.tool = Tool::arrow, .points = {{5, 5}, {30, 20}}};
        const Annotation text{.tool = Tool::text, .points = {{2, 3}}, .text = QStringLiteral("a")};
        QVERIFY(m_controller->reopenCapture(StoredCapture{stored, 1, asked, {text, arrow}}));
        QVERIFY(m_controller->isCapturing());
        settle();

        OverlayWindow* overlay = m_controller->overlay();
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), FakeDesktop::named("left")->geometry());
        EditorView* editor = overlay->editor();
        QCOMPARE(editor->selection(), std::optional<QRectF>(selected));
        QVERIFY(editor->isToolbarShown());
        const QPoint corner = selected.topLeft().toPoint();
        QCOMPARE(editor->image().pixelColor(corner), QColor(Qt::magenta));
        QCOMPARE(editor->image().copy(selected.toRect()), stored);
        // This is the first pixel diagonally beyond the stored image, so it belongs to what lies
        // underneath: the red screen, or black where the screen could not be taken.
        QCOMPARE(editor->image().pixelColor(corner + QPoint(40, 30)),
                 screenTaken ? QColor(Qt::red) : QColor(Qt::black));
        QCOMPARE(editor->annotations(), marksMovedBy({text, arrow}, selected.topLeft()));
        // The marks are the state the editor starts from and not steps in its history, so undo has
        // nothing to take away yet.
        QVERIFY(editor->marks().history().isEmpty());
        QVERIFY(m_alerts.isEmpty());
        QVERIFY(!m_controller->isCapturing());

        // Editable: the arrow can be picked and moved like a fresh one.
        const QPointF onArrow = selected.topLeft() + QPointF(17.5, 12.5);
        // The point is the middle of the arrow, (5 + 30) / 2 and (5 + 20) / 2 from the corner.
        // Index 1 is the arrow because the text comes first in the list.
        QCOMPARE(editor->annotationIndexAt(onArrow), std::optional<int>(1));
        MouseDriver mouse(editor);
        // Both ends of the drag are rounded alike, so the move is exactly 3 to the right and the
        // arrow's first point goes from 5 to 8.
        mouse.drag(onArrow.toPoint(), onArrow.toPoint() + QPoint(3, 0));
        QCOMPARE(editor->annotations()[1].points[0], selected.topLeft() + QPointF(8, 5));
        // Takes back the move and leaves both reopened marks in place.
        editor->undo();
        QCOMPARE(editor->annotations(), marksMovedBy({text, arrow}, selected.topLeft()));
    }

    void reopeningWaitsAndIsRefusedWhileBusy() {
        const StoredCapture stored{filled({10, 10}, Qt::yellow), 1, QRectF(5, 5, 10, 10), {}};
        // Accepted and now waiting. The two requests after it are refused although nothing has
        // been captured yet, and the return value tells a caller of reopenCapture() so.
        QVERIFY(m_controller->reopenCapture(stored, 0.25));
        QVERIFY(!m_controller->reopenCapture(stored));
        m_controller->captureArea(0);
        settle();
        QVERIFY(m_capture->calls.isEmpty());
        m_clock->advance(250ms);
        settle();
        QVERIFY(m_controller->overlay());
        // The open overlay refuses a reopening just as the wait did.
        QVERIFY(!m_controller->reopenCapture(stored));
    }

    // The editor's Pin hands the selection on with the screen it was taken on.
    void pinHandsTheSelectionOnWithItsScreen() {
        QList<QRectF> areas;
        QList<QScreen*> screens;
        // Called while the editor handles the key press, before the controller clears the overlay.
        // The area counts from the corner of the screen, which is why the screen is handed over
        // with it.
        m_controller->setPinning([&](StoredCapture capture, QImage shown, QScreen* screen) {
            areas << capture.area;
            screens << screen;
            QCOMPARE(shown.size(), QSize(300, 200));
        });
        m_desktop->pointAt(QStringLiteral("right"));
        openOverlay();
        OverlayWindow* overlay = m_controller->overlay();
        overlay->editor()->setSelection(QRectF(10, 20, 300, 200));
        QTest::keyClick(overlay->editor(), Qt::Key_P, Qt::ControlModifier);
        // The area stays at (10, 20) and is not moved by the 800 at which "right" starts.
        QCOMPARE(areas, QList<QRectF>{QRectF(10, 20, 300, 200)});
        QCOMPARE(screens, QList<QScreen*>{FakeDesktop::named("right")});
        QVERIFY(!overlay->isVisible());
        settle();
        QVERIFY(isIdle());
    }

    // Windows kept out of captures leave the screen as a capture is taken on
    // (with a menu's wait for them to go) and come back once it is over.
    void keptOutWindowsAreDownForTheWholeCapture_data() {
        // The rows cover each way a capture can end: cancelled, gone over into scrolling, reopened
        // and failed. "up" says whether there was anything to take down.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("up");
        QTest::newRow("area, pins up") << "area" << true;
        QTest::newRow("area, none up") << "area" << false;
        QTest::newRow("scrolling, pins up") << "scrolling" << true;
        QTest::newRow("reopened, pins up") << "reopen" << true;
        QTest::newRow("failed, pins up") << "failed" << true;
    }
    void keptOutWindowsAreDownForTheWholeCapture() {
        QFETCH(QString, kind);
        QFETCH(bool, up);
        RecordedPassingWindows pins;
        pins.up = up;
        m_controller->setKeptOutOfCaptures(&pins);
        if (kind == "failed")
            m_capture->error = ScreenCaptureError{ScreenCaptureError::Kind::other, "Boom", 5};
        if (kind == "reopen")
            QVERIFY(m_controller->reopenCapture(
                StoredCapture{filled({10, 10}, Qt::yellow), 1, QRectF(5, 5, 10, 10), {}}, 0));
        else if (kind == "scrolling")
            m_controller->captureScrolling(0);
        else
            m_controller->captureArea(0);
        // The windows are asked to go inside the request itself, before any task has run, so that
        // the whole wait counts for them.
        QCOMPARE(pins.calls, QStringList{"hide"});
        settle();
        // Taken only once they had a menu's time to leave the screen.
        const auto taken = [&] { return !m_capture->calls.isEmpty() || !m_alerts.isEmpty(); };
        // A failed capture may show up as an alert alone, so either sign counts. With nothing
        // taken down there is no reason to wait, and the capture is already done.
        QCOMPARE(taken(), !up);
        m_clock->advance(std::chrono::milliseconds(qint64(menuCaptureDelay * 1000)));
        settle();
        QVERIFY(taken());
        // The editor is open or the alert is up by now, and the windows still have to stay away.
        QCOMPARE(pins.calls, QStringList{"hide"});
        if (kind == "failed") {
            m_clock->advance(1000ms); // the alert is read
        } else {
            OverlayWindow* overlay = m_controller->overlay();
            QVERIFY(overlay);
            if (kind == "scrolling") {
                MouseDriver(overlay->editor()).drag({10, 10}, {310, 410});
                settle();
                // The overlay is cleared at this point but the session is running, and a window
                // that came back now would end up in the scrolled image.
                QCOMPARE(pins.calls, QStringList{"hide"});
                m_session->onEnd();
            } else {
                overlay->editor()->cancel();
                // The cancel does not bring them back by itself; that happens with the task that
                // clears the overlay.
                QCOMPARE(pins.calls, QStringList{"hide"});
            }
        }
        settle();
        QVERIFY(isIdle());
        // Windows that were not up must not be shown, so in that case the list ends with the one
        // question.
        QCOMPARE(pins.calls, up ? (QStringList{"hide", "show"}) : QStringList{"hide"});
    }

    // Last: it unplugs "lower", which the tests above need.
    void aScrollingSelectionOnAnUnpluggedScreenEndsCleanly() {
        // Test functions run in the order of their declaration, so those further down run without
        // this screen. They capture on "left".
        m_desktop->pointAt(QStringLiteral("lower"), {700, 500});
        openOverlay(true);
        QScreen* lower = FakeDesktop::named("lower");
        // Taken off the fake desktop's list before it is deleted, so that no pointer to the
        // deleted screen stays in it.
        m_desktop->listed.removeOne(lower);
        delete lower; // what Qt does when the monitor goes
        QVERIFY(!FakeDesktop::named("lower"));

        // The overlay is still open and takes the drag, but its screen no longer exists, so the
        // selection cannot become a session and the capture just ends.
        MouseDriver mouse(m_controller->overlay()->editor());
        mouse.drag({10, 10}, {310, 410});
        QVERIFY(m_scrollStarts.isEmpty());
        settle();
        QVERIFY(isIdle());
        // Shows that the controller is usable after such an ending and did not stay in a busy
        // state.
        m_controller->captureArea(0);
        settle();
        QVERIFY(m_controller->overlay());
    }

    // A script's full screen goes where it asked without the editor: the
    // screen's own pixels.
    void aCallersFullScreenSkipsTheEditor_data() {
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<bool>("toStandardOutput");
        QTest::addColumn<bool>("toClipboard");
        QTest::newRow("standard output") << false << true << false;
        QTest::newRow("file") << true << false << false;
        QTest::newRow("file and clipboard") << true << false << true;
        QTest::newRow("standard output and clipboard") << false << true << true;
    }
    void aCallersFullScreenSkipsTheEditor() {
        QFETCH(bool, toFile);
        QFETCH(bool, toStandardOutput);
        QFETCH(bool, toClipboard);
        FakeEditorOutputs outputs;
        m_controller->setEditorOutputs(&outputs);
        QTemporaryDir dir;
        // An empty name means that no file was asked for.
        const QString file = toFile ? dir.filePath("shot.png") : QString();
        CallerLog log;
        m_controller->captureForCaller(log.order(true, file, toStandardOutput, toClipboard));
        settle();
        QVERIFY(!m_controller->overlay());
        QVERIFY(isIdle());
        QCOMPARE(log.failures, QStringList());
        QVERIFY(log.delivered);
        const QImage screen = filled({800, 600}, Qt::red).convertToFormat(QImage::Format_RGB32);
        // Bytes are handed over only where standard output was asked for. Otherwise the delivery
        // is empty but still made, since it is also the sign of success.
        if (toStandardOutput)
            QCOMPARE(QImage::fromData(*log.delivered).convertToFormat(QImage::Format_RGB32),
                     screen);
        else
            QVERIFY(log.delivered->isEmpty());
        if (toFile)
            QCOMPARE(QImage(file).convertToFormat(QImage::Format_RGB32), screen);
        // The clipboard is left alone unless it was asked for, even though the image went through
        // the controller.
        QCOMPARE(outputs.clipboardImage.isEmpty(), !toClipboard);
        if (toClipboard)
            QCOMPARE(outputs.clipboardPicture().convertToFormat(QImage::Format_RGB32), screen);
    }

    // A file that cannot be written fails the caller, and the image waits on
    // the clipboard instead of being lost.
    void aCallersUnwritableFileLeavesTheImageOnTheClipboard() {
        FakeEditorOutputs outputs;
        m_controller->setEditorOutputs(&outputs);
        QTemporaryDir dir;
        // The folder "missing" does not exist in the temporary directory, so the file cannot be
        // created.
        const QString file = dir.filePath("missing/shot.png");
        CallerLog log;
        m_controller->captureForCaller(log.order(true, file));
        settle();
        QVERIFY(!log.delivered);
        QCOMPARE(log.failures.size(), 1);
        // The middle of the message is the reason given for the failed write and can vary, so the
        // beginning and the end are checked apart from it.
        QVERIFY2(log.failures.first().startsWith("cannot write " + file + ": "),
                 qPrintable(log.failures.first()));
        QVERIFY(log.failures.first().endsWith("; the image is on the clipboard"));
        // The request did not ask for the clipboard; the image gets there because the file could
        // not be written.
        QCOMPARE(outputs.clipboardPicture().size(), QSize(800, 600));
        QVERIFY(!QFileInfo::exists(file));
    }

    // A script's area goes where it asked when the editor copies it, and
    // every other ending of the editor is a cancelled capture.
    void aCallersAreaGoesThereWhenTheEditorCopies_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("Ctrl+C") << "copy";
        QTest::newRow("Escape") << "cancel";
        QTest::newRow("overlay dismissed") << "dismiss";
    }
    void aCallersAreaGoesThereWhenTheEditorCopies() {
        QFETCH(QString, ending);
        FakeEditorOutputs outputs;
        m_controller->setEditorOutputs(&outputs);
        QTemporaryDir dir;
        const QString file = dir.filePath("area.png");
        CallerLog log;
        m_controller->captureForCaller(log.order(false, file));
        settle();
        QVERIFY(m_controller->overlay());
        // With the editor open the caller has heard neither success nor failure and goes on
        // waiting.
        QVERIFY(!log.delivered && log.failures.isEmpty()); // the user is still at it
        EditorView* editor = m_controller->overlay()->editor();
        // Set in all three cases, so the two cancelled ones show that a selection alone does not
        // write the file.
        editor->setSelection(QRectF(10, 20, 120, 80));
        if (ending == "copy")
            editor->copyImageAndFinish();
        else if (ending == "cancel")
            QTest::keyClick(editor, Qt::Key_Escape);
        else
            m_controller->overlay()->dismiss();
        settle();
        QVERIFY(isIdle());
        if (ending == "copy") {
            QCOMPARE(log.failures, QStringList());
            QVERIFY(log.delivered && log.delivered->isEmpty());
            QCOMPARE(QImage(file).size(), QSize(120, 80));
            // A copy in the editor fills the clipboard as usual, and the caller's file gets the
            // same picture in addition.
            QCOMPARE(outputs.clipboardPicture(), QImage(file));
        } else {
            QVERIFY(!log.delivered);
            QCOMPARE(log.failures, QStringList{"capture cancelled"});
            QVERIFY(!QFileInfo::exists(file));
        }
    }

    // `fullscreen --text`: the screen's own pixels are read without the
    // editor, and the caller gets the text with a line break at its end, or
    // why there is none.
    void aCallersFullScreenTextIsRead_data() {
        QTest::addColumn<RecognizedText>("read");
        QTest::addColumn<QByteArray>("delivered");
        QTest::addColumn<QString>("failure");
        // One line break is added at the end of the text; the one between the lines stays as it
        // was read.
        QTest::newRow("two lines") << RecognizedText{.text = "one\ntwo", .lineCount = 2}
                                   << QByteArray("one\ntwo\n") << QString();
        // An answer with neither text nor a failure of its own becomes a failure with a fixed
        // message, while a failure from the recognizer is passed on word for word.
        QTest::newRow("no text") << RecognizedText{} << QByteArray() << "no text found";
        QTest::newRow("no language pack")
            << RecognizedText{.failure = "Text recognition needs the package tesseract-ocr-eng"}
            << QByteArray() << "Text recognition needs the package tesseract-ocr-eng";
    }
    void aCallersFullScreenTextIsRead() {
        QFETCH(RecognizedText, read);
        QFETCH(QByteArray, delivered);
        QFETCH(QString, failure);
        FakeEditorOutputs outputs;
        FakeTextRecognizer recognizer;
        recognizer.readyAnswer = read;
        m_controller->setEditorOutputs(&outputs);
        m_controller->setTextRecognizer(&recognizer);
        CallerLog log;
        m_controller->captureForCaller(log.order(true, {}, false, false, true));
        // The reading may finish later than the passes of settle() reach, so this keeps running
        // events until the caller has heard something.
        QTRY_VERIFY(log.delivered || !log.failures.isEmpty());
        QVERIFY(!m_controller->overlay());
        QCOMPARE(recognizer.images.size(), 1);
        QCOMPARE(recognizer.images.first().convertToFormat(QImage::Format_RGB32),
                 filled({800, 600}, Qt::red));
        // In the failing rows nothing is delivered, which stands for the empty bytes in their
        // column; the comparison of the failures tells the two apart.
        QCOMPARE(log.delivered.value_or(QByteArray()), delivered);
        QCOMPARE(log.failures, failure.isEmpty() ? QStringList() : QStringList{failure});
        // A full screen's text goes to the caller alone, unlike that of an area, which is copied
        // as well.
        QVERIFY(outputs.clipboardText.isEmpty());
    }

    // `area --text`: the selection is read as soon as it is made; the text
    // goes to the caller and the clipboard, and Escape is a cancelled capture.
    void aCallersAreaTextIsReadOnceSelected_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("selected") << false;
        QTest::newRow("Escape") << true;
    }
    void aCallersAreaTextIsReadOnceSelected() {
        QFETCH(bool, cancel);
        FakeEditorOutputs outputs;
        FakeTextRecognizer recognizer;
        recognizer.readyAnswer = RecognizedText{.text = "area text", .lineCount = 1};
        m_controller->setEditorOutputs(&outputs);
        m_controller->setTextRecognizer(&recognizer);
        CallerLog log;
        m_controller->captureForCaller(log.order(false, {}, false, false, true));
        settle();
        QVERIFY(m_controller->overlay());
        EditorView* editor = m_controller->overlay()->editor();
        if (cancel) {
            QTest::keyClick(editor, Qt::Key_Escape);
        } else {
            MouseDriver mouse(editor);
            // Releasing the button is all it takes: no key or toolbar button follows before the
            // reading starts. The selection is 120 by 80.
            mouse.drag({10, 20}, {130, 100});
        }
        QTRY_VERIFY(log.delivered || !log.failures.isEmpty());
        // The caller may hear the result before the overlay is cleared, so the remaining tasks
        // have to run before the controller is idle.
        settle();
        QVERIFY(isIdle());
        if (cancel) {
            QCOMPARE(log.failures, QStringList{"capture cancelled"});
            QVERIFY(recognizer.images.isEmpty());
        } else {
            QCOMPARE(log.failures, QStringList());
            QCOMPARE(*log.delivered, QByteArray("area text\n"));
            QCOMPARE(recognizer.images.first().size(), QSize(120, 80));
            // The clipboard gets the text as it was read; the line break at the end is for the
            // caller alone.
            QCOMPARE(outputs.clipboardText, QStringLiteral("area text"));
        }
    }

    // While anything is in progress a caller hears so at once; a capture that
    // fails tells the caller why, in place of an alert nobody at a terminal sees.
    void aCallerHearsWhyThereIsNoCapture_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("failure");
        QTest::newRow("busy") << "editing"
                              << "another capture is in progress";
        QTest::newRow("capture failed") << "error"
                                        << "Boom";
    }
    void aCallerHearsWhyThereIsNoCapture() {
        QFETCH(QString, state);
        QFETCH(QString, failure);
        if (state == "editing")
            openOverlay();
        else
            m_capture->error = ScreenCaptureError{ScreenCaptureError::Kind::other, "Boom", 5};
        CallerLog log;
        // Made in the same way for both rows: in the first it is turned down at once, in the
        // second it is accepted and the capture itself fails.
        m_controller->captureForCaller(log.order(true, {}, true));
        settle();
        QVERIFY(!log.delivered);
        QCOMPARE(log.failures, QStringList{failure});
        QVERIFY(m_alerts.isEmpty());
        // A failure shown in an alert would keep the controller capturing until the clock moved.
        // Here the clock stands still, so the caller's failure has to end the capture by itself.
        QCOMPARE(m_controller->isCapturing(), false);
    }
};

// Starts the program with the three screens that initTestCase() counts, which a plain test main
// would not provide.
TAVIK_TEST_MAIN_WITH_SCREENS(TestCaptureController)
#include "test_capture_controller.moc"
