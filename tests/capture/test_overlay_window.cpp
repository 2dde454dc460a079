// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/OffscreenScreens.h"

#include "capture/CaptureKind.h"
#include "capture/OverlayWindow.h"
#include "editor/EditorView.h"
#include "platform/fake/FakeWindowList.h"
#include "support/MouseDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>

namespace {

// Another window of the application that has the keyboard; it records the
// keys that reach it.
class KeyRecorder final : public QWidget {
public:
    // StrongFocus accepts focus by click as well as by Tab, where a plain QWidget by default takes
    // neither.
    KeyRecorder() {
        setFocusPolicy(Qt::StrongFocus);
        resize(100, 100);
    }
    // In order of arrival and without modifiers, so Ctrl+Z is recorded as Key_Z alone.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // QTest presses the modifier keys themselves too; only the key counts.
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift)
            keys << event->key();
    }
};

// Gives nullptr when no screen has the name. build() uses the result unchecked, so the name passed
// there must be that of an existing screen.
QScreen* screenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

} // namespace

// The macro has to stand outside any namespace, which is why the unnamed one is closed here and
// opened again below. QTest needs both types registered to carry them in data columns.
Q_DECLARE_METATYPE(CaptureKind)
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// Other programs' windows as the fake list hands them out, in pixels of the
// whole desktop, over the "right" screen (800, 0, 640 x 480): a dialog on top,
// a larger window under it, and one that reaches past the screen's edge.
FakeWindowList desktopWindows() {
    FakeWindowList list;
    // Topmost first: the dialog lies wholly inside the second window, so the order alone decides
    // which of the two is hit. The last one ends at x = 400, left of the right screen's edge at
    // 800, and so belongs to another screen.
    list.windows = {QRect(900, 100, 200, 150), QRect(850, 50, 400, 300), QRect(1300, 400, 300, 200),
                    QRect(100, 100, 300, 300)};
    return list;
}

// The same in the right screen's editor points.
const QRectF dialog(100, 100, 200, 150);
// Desktop x less the screen's left edge: 850 - 800 = 50. The size stays as it is.
const QRectF larger(50, 50, 400, 300);
// Starts at 1300 - 800 = 500 and would run to 800 x 600, but is cut at 640 x 480, which leaves 140
// x 80.
const QRectF pastTheEdge(500, 400, 140, 80);

} // namespace

// QTest runs the private slots as tests, with init() and cleanup() around every data row. Each
// test calls build() itself, since the kind of capture differs, and then checks the editor's state
// or the callbacks logged in m_events.
class TestOverlayWindow final : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayWindow> m_overlay;
    std::unique_ptr<KeyRecorder> m_recorder;
    // What the overlay's callbacks reported, in call order, each with the overlay's state at the
    // moment of the call.
    QStringList m_events;

    // May be called twice in one test: the new overlay is constructed first, then the assignment
    // destroys the old one.
    void build(CaptureKind kind = CaptureKind::area, const QString& screen = "right") {
        QScreen* target = screenNamed(screen);
        // The image is in device pixels while the geometry is in points, hence the factor.
        QImage image(target->geometry().size() * target->devicePixelRatio(), QImage::Format_RGB32);
        // One flat colour, so that a pixel still equal to it is known to be unveiled.
        image.fill(Qt::darkCyan);
        // Both callbacks read m_overlay, which is set only after the constructor has returned.
        // They must therefore not be called during construction.
        m_overlay = std::make_unique<OverlayWindow>(
            target, image, kind,
            [this](QRect rect) {
                m_events << QStringLiteral("scroll %1,%2 %3x%4 visible=%5")
                                .arg(rect.x())
                                .arg(rect.y())
                                .arg(rect.width())
                                .arg(rect.height())
                                .arg(m_overlay->isVisible());
            },
            [this] {
                // Logging the state here, not after the call, shows whether the window was already
                // hidden and the routing already off when the callback ran.
                m_events << QStringLiteral("close visible=%1 routing=%2")
                                .arg(m_overlay->isVisible())
                                .arg(m_overlay->isRoutingKeys());
            });
        m_overlay->present();
    }

    // A key press as the window system delivers it, to the window that has
    // the keyboard.
    void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // windowHandle() is null until the widget has a native window, so the widget must have
        // been shown before.
        QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    }

private Q_SLOTS:
    void init() {
        m_events.clear();
        m_recorder = std::make_unique<KeyRecorder>();
        m_recorder->show();
    }

    // Runs after a failed check too, so an overlay doesn't stay above the windows of the next
    // test.
    void cleanup() {
        m_overlay.reset();
        m_recorder.reset();
    }

    void coversItsScreenAboveEverything() {
        build();
        QScreen* right = screenNamed("right");
        QCOMPARE(m_overlay->geometry(), right->geometry());
        QCOMPARE(m_overlay->screen(), right);
        // The editor's coordinates start at its own corner, not at the screen's place on the
        // desktop, which is x = 800 here.
        QCOMPARE(m_overlay->editor()->geometry(), QRect(QPoint(0, 0), right->geometry().size()));
        QCOMPARE(m_overlay->editor()->bounds(), QRectF(QPointF(0, 0), right->geometry().size()));
        QCOMPARE(m_overlay->editor()->scale(), right->devicePixelRatio());
        const Qt::WindowFlags flags = m_overlay->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::X11BypassWindowManagerHint));
        QVERIFY(m_overlay->isVisible());
        // The keyboard goes to the editor at once, without a click.
        QTRY_COMPARE(QApplication::focusWidget(), m_overlay->editor());
    }

    void opensWithTheWholeScreenSelectedOnlyForFullScreen_data() {
        QTest::addColumn<CaptureKind>("kind");
        QTest::newRow("area") << CaptureKind::area;
        QTest::newRow("full screen") << CaptureKind::fullScreen;
        QTest::newRow("scrolling") << CaptureKind::scrolling;
    }

    void opensWithTheWholeScreenSelectedOnlyForFullScreen() {
        QFETCH(CaptureKind, kind);
        build(kind);
        const bool fullScreen = kind == CaptureKind::fullScreen;
        EditorView* editor = m_overlay->editor();
        // A failed QCOMPARE returns from the test, so the selection is known to be set when it is
        // dereferenced below.
        QCOMPARE(editor->selection().has_value(), fullScreen);
        if (fullScreen)
            QCOMPARE(*editor->selection(), editor->bounds());
        QCOMPARE(editor->isToolbarShown(), fullScreen);
        QCOMPARE(editor->startsScrollOnSelect, kind == CaptureKind::scrolling);
    }

    void routesKeysToTheEditorFirst_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("used");
        // The casts matter: QTest requires the streamed type to be exactly the column's, and a
        // bare Qt::Key or modifier enum is not. The overlay is new in each row, so undo, redo and
        // Delete count as used even with nothing drawn by the test.
        QTest::newRow("Ctrl+Z, undo")
            << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Shift+Z, redo")
            << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
            << true;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << true;
        QTest::newRow("A") << int(Qt::Key_A) << Qt::KeyboardModifiers() << false;
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << false;
        QTest::newRow("F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << false;
    }

    void routesKeysToTheEditorFirst() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, used);
        build();
        // Even while another window of the application has the keyboard.
        m_recorder->activateWindow();
        m_recorder->setFocus();
        press(m_recorder.get(), key, modifiers);
        // A key the editor uses must not arrive here as well; one it doesn't use must arrive
        // exactly once.
        QCOMPARE(m_recorder->keys, used ? QList<int>{} : QList<int>{key});
        QVERIFY(m_events.isEmpty());
        QVERIFY(m_overlay->isVisible());
    }

    void escapeDismissesInOrder() {
        build();
        press(m_overlay.get(), Qt::Key_Escape);
        // Both zeros were logged inside the callback: the overlay hides and stops routing before
        // it reports the close.
        QCOMPARE(m_events, QStringList{"close visible=0 routing=0"});
        QVERIFY(!m_overlay->isRoutingKeys());
    }

    void nothingIsRoutedAfterDismiss() {
        build();
        m_overlay->dismiss();
        QCOMPARE(m_events.size(), 1);
        m_recorder->activateWindow();
        m_recorder->setFocus();
        press(m_recorder.get(), Qt::Key_Escape);
        // The same keys that a live overlay keeps from the recorder in routesKeysToTheEditorFirst.
        press(m_recorder.get(), Qt::Key_Z, Qt::ControlModifier);
        // The extra parentheses keep the macro from splitting its arguments at the comma in the
        // list.
        QCOMPARE(m_recorder->keys, (QList<int>{Qt::Key_Escape, Qt::Key_Z}));
        QCOMPARE(m_events.size(), 1); // the editor did not finish a second time
    }

    void hoverOffersTheWindowUnderThePointer_data() {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<std::optional<QRectF>>("offered");

        // This point is inside the larger window too, which spans 50 to 450 by 50 to 350; the
        // upper one wins.
        QTest::newRow("dialog on top") << QPointF(150, 150) << std::optional<QRectF>(dialog);
        QTest::newRow("larger window around it")
            << QPointF(60, 60) << std::optional<QRectF>(larger);
        QTest::newRow("past the screen's edge: cut")
            << QPointF(600, 450) << std::optional<QRectF>(pastTheEdge);
        QTest::newRow("bare desktop") << QPointF(20, 400) << std::optional<QRectF>();
    }

    void hoverOffersTheWindowUnderThePointer() {
        QFETCH(QPointF, pointer);
        QFETCH(std::optional<QRectF>, offered);
        build();
        FakeWindowList list = desktopWindows();
        // The list is in desktop pixels, while the pointer and the offered rectangle are in editor
        // points, so the conversion is tested along with the choice of window.
        m_overlay->setWindows(list.stackedWindows());
        EditorView* editor = m_overlay->editor();
        MouseDriver(editor).moveTo(pointer);
        QCOMPARE(editor->offeredSelection(), offered);
        // An offer is not yet a selection; that takes a click.
        QVERIFY(!editor->selection());

        // Shown as a selection being dragged: the window clear, the rest veiled.
        const QImage shown = editor->grab().toImage();
        const QPoint inside = pointer.toPoint();
        const QColor screen = QColor(Qt::darkCyan);
        // With nothing offered, the point under the pointer is veiled like the rest.
        QCOMPARE(shown.pixelColor(inside) == screen, offered.has_value());
        // Outside all the windows: the larger one ends at x = 450 and the cut one begins at y =
        // 400.
        QVERIFY(shown.pixelColor(QPoint(630, 5)) != screen);
    }

    void clickSelectsTheWindowWhole_data() {
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<std::optional<QRectF>>("selected");

        QTest::newRow("dialog") << QPointF(150, 150) << std::optional<QRectF>(dialog);
        QTest::newRow("cut to the screen")
            << QPointF(600, 450) << std::optional<QRectF>(pastTheEdge);
        QTest::newRow("bare desktop: nothing") << QPointF(20, 400) << std::optional<QRectF>();
    }

    void clickSelectsTheWindowWhole() {
        QFETCH(QPointF, click);
        QFETCH(std::optional<QRectF>, selected);
        build();
        FakeWindowList list = desktopWindows();
        m_overlay->setWindows(list.stackedWindows());
        EditorView* editor = m_overlay->editor();
        MouseDriver mouse(editor);
        // Hovering first puts the offer up before the button goes down.
        mouse.moveTo(click);
        mouse.click(click);
        QCOMPARE(editor->selection(), selected);
        // The editor goes on as after a drag.
        QCOMPARE(editor->isToolbarShown(), selected.has_value());
        QVERIFY(!editor->isSelecting());
        // A selection made, the windows are offered no more; without one,
        // the next window is.
        mouse.moveTo(QPointF(60, 60));
        QCOMPARE(editor->offeredSelection(),
                 selected ? std::optional<QRectF>() : std::optional<QRectF>(larger));
        QCOMPARE(editor->selection(), selected);
    }

    void dragSnapsToWindowEdgesUnlessAltIsHeld_data() {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QRectF>("selected");

        // The end snaps from 298 to 300 and from 252 to 250, giving 300 - 103 = 197 by 250 - 97 =
        // 153. The start stays at (103, 97), though it is only 3 points from the dialog's corner.
        QTest::newRow("right and bottom onto the dialog's")
            << QPointF(103, 97) << QPointF(298, 252) << false << QRectF(103, 97, 197, 153);
        QTest::newRow("alt: where the pointer is")
            << QPointF(103, 97) << QPointF(298, 252) << true << QRectF(103, 97, 195, 155);
        // The moving corner goes from (104, 96) to (100, 100), so the size is 350 - 100 = 250 by
        // 330 - 100 = 230.
        QTest::newRow("left and top onto the dialog's")
            << QPointF(350, 330) << QPointF(104, 96) << false << QRectF(100, 100, 250, 230);
        // The nearest edge is the dialog's bottom at 250, 50 points away.
        QTest::newRow("far from every edge")
            << QPointF(103, 97) << QPointF(200, 200) << false << QRectF(103, 97, 97, 103);
        // The axes snap independently: 296 goes to 300, while y stays at 200.
        QTest::newRow("one axis alone")
            << QPointF(103, 97) << QPointF(296, 200) << false << QRectF(103, 97, 197, 103);
    }

    void dragSnapsToWindowEdgesUnlessAltIsHeld() {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(bool, alt);
        QFETCH(QRectF, selected);
        build();
        FakeWindowList list = desktopWindows();
        m_overlay->setWindows(list.stackedWindows());
        EditorView* editor = m_overlay->editor();
        MouseDriver mouse(editor);
        mouse.holdModifiers(alt ? Qt::AltModifier : Qt::NoModifier);
        mouse.press(from);
        mouse.moveTo((from + to) / 2);
        mouse.moveTo(to);
        // Checked before the release as well: the snap shows during the drag, and letting go must
        // not change it.
        QCOMPARE(editor->selection(), std::optional<QRectF>(selected));
        mouse.release(to);
        QCOMPARE(editor->selection(), std::optional<QRectF>(selected));
        QVERIFY(editor->isToolbarShown());
    }

    void withoutAWindowListAClickSelectsNothing() {
        build();
        EditorView* editor = m_overlay->editor();
        MouseDriver mouse(editor);
        mouse.moveTo(QPointF(150, 150));
        QCOMPARE(editor->offeredSelection(), std::optional<QRectF>());
        mouse.click(QPointF(150, 150));
        QCOMPARE(editor->selection(), std::optional<QRectF>());
        // The same drag as in the snapping test. With no edges known it gives the size of the Alt
        // row, 195 x 155.
        mouse.drag(QPointF(103, 97), QPointF(298, 252));
        QCOMPARE(editor->selection(), std::optional<QRectF>(QRectF(103, 97, 195, 155)));
    }

    void opensWithAWindowSelected() {
        build(CaptureKind::window);
        FakeWindowList list = desktopWindows();
        m_overlay->setWindows(list.stackedWindows());
        // Takes desktop pixels, as the window list has them, and selects only the part on this
        // screen.
        m_overlay->selectWindow(QRect(1300, 400, 300, 200));
        EditorView* editor = m_overlay->editor();
        QCOMPARE(editor->selection(), std::optional<QRectF>(pastTheEdge));
        QVERIFY(editor->isToolbarShown());
        // A window on another screen selects nothing there.
        build(CaptureKind::window);
        m_overlay->selectWindow(QRect(100, 100, 300, 300));
        QCOMPARE(m_overlay->editor()->selection(), std::optional<QRectF>());
    }

    void scrollSelectionDismissesBeforeHandingOver() {
        build(CaptureKind::scrolling);
        // Called directly, standing in for a finished selection in the editor.
        m_overlay->editor()->onScrollCapture(QRect(10, 20, 300, 200));
        // The close comes first, and the overlay is hidden in both entries, so it no longer covers
        // the screen when the scroll callback runs. The rectangle arrives unchanged, without the
        // screen's offset of 800.
        QCOMPARE(m_events,
                 (QStringList{"close visible=0 routing=0", "scroll 10,20 300x200 visible=0"}));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it.
TAVIK_TEST_MAIN_WITH_SCREENS(TestOverlayWindow)
#include "test_overlay_window.moc"
