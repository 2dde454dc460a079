// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeDesktop.h"
#include "support/FakeEditorOutputs.h"
#include "support/MouseDriver.h"
#include "support/OffscreenScreens.h"

#include "capture/CaptureController.h"
#include "capture/PinBoard.h"
#include "platform/fake/FakeClock.h"
#include "widgets/PinWindow.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

// Every pixel gets the same color, so in an exact comparison a differing pixel is one that a test
// changed on purpose.
QImage filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A capture of `size` points at `area`'s place with one arrow, and the same
// with the arrow drawn in (here: a corner pixel that differs).
struct Made {
    StoredCapture capture;
    QImage shown;
};

// The image takes the size of `area` at scale 1, so one pixel stands for one point: an area of 60
// by 40 points gives a 60 by 40 image.
Made makeCapture(QRectF area, QColor color) {
    Made made;
    made.capture.image = filled(area.size().toSize(), color);
    made.capture.scale = 1;
    made.capture.area = area;
    made.capture.marks = {Annotation{.tool = Tool::arrow, .points = {{2, 2}, {20, 10}}}};
    made.shown = made.capture.image;
    made.shown.setPixelColor(0, 0, Qt::magenta);
    // Three different low channel values: swapped channels or rounding on the way to the clipboard
    // or a file would change this pixel and break the exact comparison.
    made.shown.setPixelColor(1, 0, QColor(1, 2, 3));
    return made;
}

} // namespace

// Each test gets a fresh board over a fake clock and fake outputs. Pins are real windows, driven
// by key, mouse and wheel events. What the board does shows up in its list of pins, in `m_outputs`
// (clipboard, toasts, beeps) and in `m_reopened`, which the reopen callback from `init` fills.
class TestPinBoard final : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeEditorOutputs> m_outputs;
    // Declared after the clock and the outputs it is built from, so it is also destroyed before
    // them if `cleanup` has not already reset it.
    std::unique_ptr<PinBoard> m_board;
    QList<StoredCapture> m_reopened;
    // Runs parallel to `m_reopened`: entry i of both lists comes from the same call.
    QList<double> m_reopenDelays;
    // Read by the callback at the moment of each reopen, so a test can set it to false after
    // `init` has built the board.
    bool m_reopenAccepted = true;
    bool m_hideInCaptures = false;

    // Lets everything that is queued happen. Three rounds give events that post further events a
    // chance to finish. The explicit DeferredDelete pass is needed because `processEvents` does
    // not deliver `deleteLater` requests made outside a running event loop; without it a closed
    // pin would still exist.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Makes a capture, pins it on the named screen and waits until the window is exposed, so that
    // visibility checks and mouse events meet a window that is really up. The result can be null,
    // and then the wait is skipped.
    PinWindow* pinOn(const QString& screen, QRectF area, QColor color = Qt::yellow) {
        Made made = makeCapture(area, color);
        PinWindow* pin = m_board->pin(made.capture, made.shown, FakeDesktop::named(screen));
        if (pin)
            QTest::qWaitForWindowExposed(pin);
        return pin;
    }

private Q_SLOTS:
    // The tests look up screens by name and rely on their positions. If the count is wrong here,
    // Qt Test runs none of the test functions.
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 3); }

    // Qt Test calls this before every test function and every data row, so no toast, beep or
    // recorded reopen carries over from one row to the next.
    void init() {
        m_clock = std::make_unique<FakeClock>();
        m_outputs = std::make_unique<FakeEditorOutputs>();
        m_reopened.clear();
        m_reopenDelays.clear();
        m_reopenAccepted = true;
        m_hideInCaptures = false;
        m_board = std::make_unique<PinBoard>(*m_outputs, *m_clock,
                                             [this](StoredCapture capture, double delay) {
                                                 // A refusal records nothing, so `m_reopened` holds
                                                 // accepted captures only.
                                                 if (!m_reopenAccepted)
                                                     return false;
                                                 m_reopened << capture;
                                                 m_reopenDelays << delay;
                                                 return true;
                                             });
        // The lambda reads the flag when the board asks, not now, so a test can simply set
        // `m_hideInCaptures` later.
        m_board->setHidesInCaptures([this] { return m_hideInCaptures; });
    }
    // The order matters: the board goes first, while the outputs and the clock it was given still
    // exist. Then `settle` delivers the deletions still queued for its pins, and only after that
    // do the fakes go.
    void cleanup() {
        m_board.reset();
        settle();
        m_outputs.reset();
        m_clock.reset();
    }

    // Where it was taken: the area is in the screen's points.
    void pinsWhereTheCaptureWasTaken_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("left") << "left" << QRectF(100, 50, 60, 40) << QRect(100, 50, 60, 40);
        // The right screen starts at x 800, so the area's x of 10 becomes 810 on the desktop. Its
        // y stays 20.
        QTest::newRow("right") << "right" << QRectF(10, 20, 60, 40) << QRect(810, 20, 60, 40);
    }
    void pinsWhereTheCaptureWasTaken() {
        QFETCH(QString, screen);
        QFETCH(QRectF, area);
        QFETCH(QRect, geometry);
        PinWindow* pin = pinOn(screen, area);
        QVERIFY(pin);
        QVERIFY(pin->isVisible());
        QCOMPARE(pin->geometry(), geometry);
        QCOMPARE(m_board->pins(), QList<PinWindow*>{pin});
    }

    // The pinned pixels, marks and all, as PNG, through the editor's copy.
    void ctrlCCopiesTheExactPixels() {
        const Made made = makeCapture(QRectF(100, 50, 60, 40), Qt::yellow);
        PinWindow* pin = m_board->pin(made.capture, made.shown, FakeDesktop::named("left"));
        turnWheel(pin); // a zoom changes what is shown, not what is pinned
        QTest::keyClick(pin, Qt::Key_C, Qt::ControlModifier);
        // QImage equality also compares the pixel format, so the clipboard picture is converted
        // first. Otherwise equal pixels in another format would count as different.
        QCOMPARE(m_outputs->clipboardPicture().convertToFormat(made.shown.format()), made.shown);
        QCOMPARE(m_outputs->toasts, QStringList{QStringLiteral("Image copied")});
        QVERIFY(pin->isVisible());
    }

    void ctrlSSavesThroughTheEditorsSave_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("saved") << true << QStringList{QStringLiteral("Saved")};
        QTest::newRow("dialog cancelled")
            << false << QStringList{QStringLiteral("Not saved — image copied instead")};
    }
    void ctrlSSavesThroughTheEditorsSave() {
        QFETCH(bool, chosen);
        QFETCH(QStringList, toasts);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pin.png"));
        // Set only for the "saved" row. The cancelled row keeps the behavior of the fresh fake,
        // and the image then has to reach the clipboard instead.
        if (chosen)
            m_outputs->choosePath = [&](const QString&) { return std::optional<QString>(path); };
        const Made made = makeCapture(QRectF(100, 50, 60, 40), Qt::yellow);
        PinWindow* pin = m_board->pin(made.capture, made.shown, FakeDesktop::named("left"));
        QTest::keyClick(pin, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_outputs->toasts, toasts);
        // Built after the key press, because QImage reads the file in its constructor.
        const QImage written(path);
        if (chosen)
            QCOMPARE(written.convertToFormat(made.shown.format()), made.shown);
        else
            QCOMPARE(m_outputs->clipboardPicture().convertToFormat(made.shown.format()),
                     made.shown);
    }

    // The editor opens where the pin is now, with the marks of the capture
    // (not drawn in), and the pin goes.
    void doubleClickReopensWithTheMarks() {
        const Made made = makeCapture(QRectF(100, 50, 60, 40), Qt::yellow);
        // A QPointer turns null when the window is deleted, which is how the end of the test can
        // tell a deleted pin from a hidden one.
        QPointer<PinWindow> pin =
            m_board->pin(made.capture, made.shown, FakeDesktop::named("right"));
        // Moves the pin by 20 points right and 10 down, so the capture's old place is no longer
        // the right answer.
        MouseDriver(pin).drag(QPointF(5, 5), QPointF(25, 15));
        MouseDriver(pin).doubleClick(QPointF(10, 10));
        QCOMPARE(m_reopened.size(), 1);
        const StoredCapture& reopened = m_reopened[0];
        QCOMPARE(reopened.image, made.capture.image);
        QCOMPARE(reopened.marks, made.capture.marks);
        QCOMPARE(reopened.scale, 1.0);
        // 100 + 20 and 50 + 10. The area stays in the right screen's own points: it is 120, not
        // the desktop's 920.
        QCOMPARE(reopened.area, QRectF(120, 60, 60, 40));
        QVERIFY(m_reopenDelays[0] > 0); // the pin leaves the screen first
        settle();
        QVERIFY(!pin);
        QVERIFY(m_board->pins().isEmpty());
    }

    void aRefusedReopenKeepsThePin() {
        m_reopenAccepted = false;
        PinWindow* pin = pinOn("left", QRectF(100, 50, 60, 40));
        MouseDriver(pin).doubleClick(QPointF(10, 10));
        // Gives a wrongly queued close or deletion time to happen before the pin is checked.
        settle();
        QCOMPARE(m_board->pins(), QList<PinWindow*>{pin});
        QVERIFY(pin->isVisible());
        QCOMPARE(m_outputs->beeps, 1);
    }

    // Each pin keeps its own capture: two at once, each closed on its own.
    void twoPinsAtOnce() {
        PinWindow* first = pinOn("left", QRectF(100, 50, 60, 40), Qt::yellow);
        PinWindow* second = pinOn("left", QRectF(300, 200, 30, 20), Qt::cyan);
        QCOMPARE(m_board->pins(), (QList<PinWindow*>{first, second}));
        QVERIFY(first->isVisible() && second->isVisible());

        QTest::keyClick(second, Qt::Key_C, Qt::ControlModifier);
        // The pixel at (5, 5) is clear of the two that `makeCapture` changes in the top row, so it
        // shows the fill color and tells the two pins apart.
        QCOMPARE(m_outputs->clipboardPicture().pixelColor(5, 5), QColor(Qt::cyan));
        QTest::keyClick(first, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(m_outputs->clipboardPicture().pixelColor(5, 5), QColor(Qt::yellow));

        QTest::keyClick(first, Qt::Key_Escape);
        // Checked without `settle`: a closed pin has to leave the list at once, even if the window
        // object is deleted later.
        QCOMPARE(m_board->pins(), QList<PinWindow*>{second});
        MouseDriver(second).doubleClick(QPointF(3, 3));
        QCOMPARE(m_reopened.size(), 1);
        QCOMPARE(m_reopened[0].area, QRectF(300, 200, 30, 20));
        settle();
        QVERIFY(m_board->pins().isEmpty());
    }

    void closeAllClosesEveryPin() {
        // Created before the first pin, so that it counts the signals for pinning as well as those
        // for closing.
        QSignalSpy changed(m_board.get(), &PinBoard::pinsChanged);
        QPointer<PinWindow> first = pinOn("left", QRectF(100, 50, 60, 40));
        QPointer<PinWindow> second = pinOn("right", QRectF(10, 10, 60, 40));
        m_board->closeAll();
        // The list is empty and the windows are hidden as soon as `closeAll` returns. The objects
        // themselves are only gone after `settle`.
        QVERIFY(m_board->pins().isEmpty());
        QVERIFY(!first->isVisible() && !second->isVisible());
        settle();
        QVERIFY(!first && !second);
        // Two pins added and two closed make four signals, so closing both is not reported as a
        // single change.
        QCOMPARE(changed.size(), 4);
    }

    // Left in later captures unless the user says otherwise; then off the
    // screen for the shot, and back after it.
    void hiddenForAShotOnlyWhenAsked_data() {
        QTest::addColumn<bool>("hide");
        QTest::newRow("shown in captures") << false;
        QTest::newRow("hidden in captures") << true;
    }
    void hiddenForAShotOnlyWhenAsked() {
        QFETCH(bool, hide);
        m_hideInCaptures = hide;
        PinWindow* first = pinOn("left", QRectF(100, 50, 60, 40));
        PinWindow* second = pinOn("left", QRectF(300, 50, 60, 40));
        // The return value tells the caller whether pins went off the screen. With the setting off
        // it is false and both pins stay visible.
        QCOMPARE(m_board->hideForShot(), hide);
        QCOMPARE(first->isVisible(), !hide);
        QCOMPARE(second->isVisible(), !hide);
        second->close(); // closed meanwhile: stays closed
        // Called in both rows, so it also has to do no harm after a `hideForShot` that hid
        // nothing.
        m_board->showAfterShot();
        QVERIFY(first->isVisible());
        QCOMPARE(m_board->pins(), QList<PinWindow*>{first});
        QVERIFY(m_board->pins()[0]->isVisible());
    }

private:
    // Sends one wheel notch with Ctrl held: Qt counts the angle in eighths of a degree, so 120 is
    // 15 degrees. `sendEvent` delivers it directly, so the pin has handled the wheel before the
    // next line of the test runs.
    static void turnWheel(QWidget* pin) {
        QWheelEvent event(QPointF(0, 0), pin->mapToGlobal(QPointF(0, 0)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pin, &event);
    }
};

TAVIK_TEST_MAIN_WITH_SCREENS(TestPinBoard)
#include "test_pin_board.moc"
