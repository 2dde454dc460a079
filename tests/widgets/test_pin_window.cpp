// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeClock.h"
#include "platform/ShownInCaptures.h"
#include "support/MouseDriver.h"
#include "widgets/PinWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

// A picture where every pixel differs from its neighbours, so any
// resampling or shift shows.
QImage stripes(QSize size) {
    // The colours are opaque, so the premultiplied format holds them exactly and images can be
    // compared for equality.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x + y) % 2 ? 255 : 0));
    return image;
}

// Delivers the event directly, so its effect can be checked on return. 120 units make one notch,
// positive for zooming in or fading up. The point is in the target's coordinates and defaults to
// its top-left corner, around which a zoom leaves the window's position alone.
void turnWheel(QWidget* target, int units, Qt::KeyboardModifiers modifiers, QPointF at = {}) {
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, units), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Drives a real pin window with synthetic wheel, key and mouse input and checks its geometry,
// opacity and signals. Before each test, init puts a fresh pin of 120 by 80 points at (100, 50),
// and the expected positions below are worked out from that. Time comes from a fake clock, so what
// the pin does after a delay happens when a test advances the clock. Signals are collected in
// lists or spies, which also show that nothing else was asked for.
class TestPinWindow final : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    // Turns null when the pin deletes itself, so a test can check for that and cleanup cannot
    // delete it twice.
    QPointer<PinWindow> m_pin;
    QImage m_image;

private Q_SLOTS:
    void init() {
        m_clock = std::make_unique<FakeClock>();
        m_image = stripes({120, 80});
        m_pin = new PinWindow(m_image, 1, *m_clock);
        m_pin->move(100, 50);
        m_pin->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pin));
    }
    void cleanup() {
        // Does nothing after a test in which the pin has deleted itself. The pin was built on the
        // clock, so it goes first.
        delete m_pin;
        m_clock.reset();
    }

    // At 100 % the window is the capture, pixel for pixel.
    void showsThePixelsAsTheyAre() {
        QCOMPARE(m_pin->size(), QSize(120, 80));
        // The grab may come in another format; converting it leaves only the pixels to compare.
        QCOMPARE(m_pin->grab().toImage().convertToFormat(m_image.format()), m_image);
        QVERIFY(m_pin->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(m_pin->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // A tool window: not in the task bar.
        QCOMPARE(m_pin->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(isShownInCaptures(*m_pin->windowHandle()));
        QCOMPARE(m_pin->accessibleName(), QStringLiteral("Pinned capture"));
    }

    // Half-size captures on a double-density screen are the same points.
    void sizeIsInPointsAtTheCapturesScale() {
        PinWindow sharp(stripes({240, 160}), 2, *m_clock);
        // 240 by 160 pixels at scale 2 are 120 by 80 points, the size of the pin at scale 1.
        QCOMPARE(sharp.naturalSize(), QSize(120, 80));
        QCOMPARE(sharp.size(), QSize(120, 80));
        QCOMPARE(sharp.image().devicePixelRatio(), 2.0);
    }

    void ctrlWheelZooms_data() {
        QTest::addColumn<QList<int>>("turns");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("label");
        QTest::newRow("one notch in") << QList<int>{120} << 110 << "110 %";
        // Three notches from 100 lead over 110 and 125 to 150.
        QTest::newRow("to 150") << QList<int>{120, 120, 120} << 150 << "150 %";
        QTest::newRow("one notch out") << QList<int>{-120} << 90 << "90 %";
        // With parentheses the list holds twenty notches of -120, more than the way down to 25
        // needs. With braces it would hold just the two numbers.
        QTest::newRow("held at the smallest") << QList<int>(20, -120) << 25 << "25 %";
        QTest::newRow("in and back") << QList<int>{120, -120} << 100 << "100 %";
    }
    void ctrlWheelZooms() {
        QFETCH(QList<int>, turns);
        QFETCH(int, percent);
        QFETCH(QString, label);
        for (int units : turns)
            turnWheel(m_pin, units, Qt::ControlModifier);
        QCOMPARE(m_pin->zoomPercent(), percent);
        // The size is worked out from the natural size, not from the previous step, so nothing
        // adds up over several notches: 110 % gives 132 by 88.
        QCOMPARE(m_pin->size(), (QSizeF(120, 80) * (percent / 100.0)).toSize());
        QCOMPARE(m_pin->pos(), QPoint(100, 50)); // zoomed around the pointer at its corner
        // With Ctrl held, the wheel must not fade the pin as well.
        QCOMPARE(m_pin->opacityPercent(), 100);
        QVERIFY(m_pin->zoomLabel());
        QCOMPARE(m_pin->zoomLabel()->text(), label);
        // Shown briefly, then out of the way.
        m_clock->advance(2s);
        QVERIFY(!m_pin->zoomLabel());
    }

    void zoomKeepsThePointUnderThePointer() {
        // 600 units in one event count as five notches: 110, 125, 150, 175, 200.
        turnWheel(m_pin, 120 * 5, Qt::ControlModifier, QPointF(60, 40)); // to 200 %
        QCOMPARE(m_pin->zoomPercent(), 200);
        // The pointer is at (60, 40) in the pin, which is (160, 90) on the desktop and the middle
        // of the pin. At 240 by 160 the middle stays there if the corner moves to 160 - 120 = 40
        // and 90 - 80 = 10.
        QCOMPARE(m_pin->geometry(), QRect(40, 10, 240, 160));
    }

    void plainWheelFades_data() {
        QTest::addColumn<QList<int>>("turns");
        QTest::addColumn<int>("percent");
        QTest::newRow("one notch down") << QList<int>{-120} << 90;
        // Twelve notches of ten would go below zero, so the floor has to hold.
        QTest::newRow("down to the floor") << QList<int>(12, -120) << pinOpacityFloor;
        QTest::newRow("down and back") << QList<int>{-120, -120, 120} << 90;
        QTest::newRow("never past opaque") << QList<int>{120} << 100;
    }
    void plainWheelFades() {
        QFETCH(QList<int>, turns);
        QFETCH(int, percent);
        for (int units : turns)
            turnWheel(m_pin, units, Qt::NoModifier);
        QCOMPARE(m_pin->opacityPercent(), percent);
        // Qt keeps a window's opacity in 255 steps, so 0.9 comes back as about 0.898 and needs
        // rounding.
        QCOMPARE(qRound(m_pin->windowOpacity() * 100), percent);
        QCOMPARE(m_pin->zoomPercent(), 100);
        QVERIFY(!m_pin->zoomLabel());
    }

    void keysAsk_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("asked");
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << "copy";
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << "save";
        // An empty expectation means that no signal may come: joining an empty list gives an empty
        // string.
        QTest::newRow("plain C") << int(Qt::Key_C) << int(Qt::NoModifier) << "";
    }
    void keysAsk() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, asked);
        QStringList heard;
        connect(m_pin, &PinWindow::copyAsked, this, [&] { heard << "copy"; });
        connect(m_pin, &PinWindow::saveAsked, this, [&] { heard << "save"; });
        QTest::keyClick(m_pin, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(heard.join(','), asked);
        // Neither copying nor saving closes the pin.
        QVERIFY(m_pin->isVisible());
    }

    void escapeCloses() {
        QSignalSpy closed(m_pin, &PinWindow::closed);
        QTest::keyClick(m_pin, Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!m_pin->isVisible());
        // A deferred deletion waits for the event loop, which this test does not return to, so the
        // event is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_pin); // it deletes itself
    }

    void doubleClickAsksForTheEditor() {
        QSignalSpy reopen(m_pin, &PinWindow::reopenAsked);
        MouseDriver(m_pin).doubleClick(QPointF(30, 30));
        QCOMPARE(reopen.size(), 1);
        QCOMPARE(m_pin->pos(), QPoint(100, 50)); // the clicks moved nothing
    }

    void leftButtonDrags() {
        MouseDriver(m_pin).drag(QPointF(10, 10), QPointF(70, 35));
        // The pin moves by the pointer's way, (60, 25), from (100, 50).
        QCOMPARE(m_pin->pos(), QPoint(160, 75));
        QCOMPARE(m_pin->size(), QSize(120, 80));
    }

    // The right button's menu offers the same, each item named.
    void menuOffersTheActions_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("asked");
        QTest::newRow("Copy Image") << "Copy Image"
                                    << "copy";
        QTest::newRow("Save…") << "Save…"
                               << "save";
        QTest::newRow("Edit") << "Edit"
                              << "edit";
        QTest::newRow("Close") << "Close"
                               << "closed";
    }
    void menuOffersTheActions() {
        QFETCH(QString, item);
        QFETCH(QString, asked);
        QStringList heard;
        connect(m_pin, &PinWindow::copyAsked, this, [&] { heard << "copy"; });
        connect(m_pin, &PinWindow::saveAsked, this, [&] { heard << "save"; });
        connect(m_pin, &PinWindow::reopenAsked, this, [&] { heard << "edit"; });
        connect(m_pin, &PinWindow::closed, this, [&] { heard << "closed"; });
        QAction* found = nullptr;
        for (QAction* action : m_pin->menu()->actions()) {
            // Only a separator may go without a text.
            QVERIFY(action->isSeparator() || !action->text().isEmpty());
            if (action->text() == item)
                found = action;
        }
        // Stops here when no item has the expected text, before the null pointer would be used.
        QVERIFY(found);
        found->trigger();
        // Comparing the whole list shows that the item sends its own signal, once, and none of the
        // others.
        QCOMPARE(heard, QStringList{asked});
    }

    void actualSizeUndoesTheZoom() {
        // Three notches in one event, turned at the corner, so the position is still (100, 50)
        // when the zoom is undone.
        turnWheel(m_pin, 360, Qt::ControlModifier);
        QCOMPARE(m_pin->zoomPercent(), 150);
        for (QAction* action : m_pin->menu()->actions()) {
            if (action->text() == QStringLiteral("Actual Size"))
                action->trigger();
        }
        // This also fails when no item is called "Actual Size", since the loop would then leave
        // the zoom at 150.
        QCOMPARE(m_pin->zoomPercent(), 100);
        QCOMPARE(m_pin->geometry(), QRect(100, 50, 120, 80));
        QCOMPARE(m_pin->zoomLabel()->text(), QStringLiteral("100 %"));
        // Waits out the zoom label, so the comparison is about the picture alone.
        m_clock->advance(2s);
        QCOMPARE(m_pin->grab().toImage().convertToFormat(m_image.format()), m_image);
    }
};

QTEST_MAIN(TestPinWindow)
#include "test_pin_window.moc"
