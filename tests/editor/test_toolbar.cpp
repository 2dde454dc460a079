// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/OverlayWindow.h"
#include "editor/ColorStrip.h"
#include "editor/EditorView.h"
#include "editor/StripColors.h"
#include "support/FakeEditorOutputs.h"
#include "support/MouseDriver.h"
#include "widgets/ToolbarControls.h"

#include <algorithm>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

// Drives the editor's toolbar with simulated mouse, keyboard and accessibility calls, then checks
// the editor's marks, style, selection and outputs. Two fixtures carry the tests: one shows a bare
// editor view and drags out a selection, which brings the toolbar up; the other opens the whole
// overlay window, for tests that depend on keyboard focus and key routing. Free helpers turn
// slider values and strip positions into drags and read what a screen reader would get. The
// history tests rely on a whole drag, from press to release, counting as one undo step.
constexpr QSizeF screenSize(1280, 800);
const QRectF someSelection(200, 150, 600, 400);

QImage screen() {
    QImage image(screenSize.toSize(), QImage::Format_RGB32);
    image.fill(QColor(90, 120, 150));
    return image;
}

// An editor on the offscreen screen with a selection dragged out by the mouse.
struct Editor {
    // The view has scale 1, so points and pixels agree in these tests. The mouse driver holds the
    // view's address, which is why view is declared before mouse below: members are built in
    // declaration order. A test can pass another selection to move the toolbar elsewhere.
    explicit Editor(QRectF selection = someSelection)
        : view(screenSize, screen(), 1), mouse(&view) {
        view.show();
        mouse.drag(selection.topLeft(), selection.bottomRight());
    }

    QWidget* toolbar() const { return view.toolbar(); }

    // The toolbar's buttons as they are laid out: row by row, left to right.
    QList<ClosureButton*> buttons() const {
        // findChildren gives the object tree's order, not the visible one, so the list is sorted
        // by position. Tests index into the result, with the tools first and the actions after
        // them.
        QList<ClosureButton*> all = toolbar()->findChildren<ClosureButton*>();
        std::sort(all.begin(), all.end(), [this](QWidget* a, QWidget* b) {
            // Positions are mapped to the toolbar so that buttons can be compared whatever widget
            // directly holds them.
            const QPoint pa = a->mapTo(toolbar(), QPoint(0, 0));
            const QPoint pb = b->mapTo(toolbar(), QPoint(0, 0));
            // The pair compares y first and x second, so buttons of one row must share the same y
            // to come out left to right.
            return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
        });
        return all;
    }
    // Matches the full tool tip, shortcut included, as in "Save (Ctrl+S)". Gives nullptr when no
    // button has it.
    ClosureButton* button(const QString& toolTip) const {
        for (ClosureButton* b : buttons())
            if (b->toolTip() == toolTip)
                return b;
        return nullptr;
    }
    void click(const QString& toolTip) const {
        ClosureButton* b = button(toolTip);
        // A missing button fails here, by name, before it could be clicked. The macro returns from
        // this helper, not from the test that called it.
        QVERIFY2(b, qPrintable(toolTip));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    ColorStripView* strip() const { return toolbar()->findChild<ColorStripView*>(); }
    ClosureSlider* slider() const { return toolbar()->findChild<ClosureSlider*>(); }

    // Leaves one pen mark through (300, 300), (340, 320) and (400, 350), and that mark selected.
    // The points lie inside the default selection; a press outside it would start a new selection
    // instead.
    void drawPenStroke() {
        click(QStringLiteral("Pen"));
        mouse.press({300, 300});
        mouse.moveTo({340, 320});
        mouse.moveTo({400, 350});
        mouse.release({400, 350});
    }

    EditorView view;
    MouseDriver mouse;
};

// Where the pointer must be for the slider's knob to stand at `value`.
double sliderX(const QSlider* slider, int value) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QStyle* style = slider->style();
    const QRect groove =
        style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle =
        style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // QRect's right() is x + width - 1, so this is the groove's width less the handle's: the
    // distance the knob's left edge can travel. A groove 110 wide with a handle 20 wide would give
    // 90.
    const int span = groove.right() - handle.width() + 1 - groove.x();
    return groove.x() +
           QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span) +
           (handle.center() - handle.topLeft()).x();
}

// One drag of the slider's knob through the given values.
void dragSlider(QSlider* slider, std::initializer_list<int> through) {
    MouseDriver mouse(slider);
    const double y = slider->height() / 2.0;
    // The press lands on the knob where it stands now, so the moves that follow drag it from its
    // current value. The list must not be empty, as its last value is where the button is
    // released.
    mouse.press({sliderX(slider, slider->value()), y});
    for (int v : through)
        mouse.moveTo({sliderX(slider, v), y});
    mouse.release({sliderX(slider, *std::prev(through.end())), y});
}

// Unlike the slider's drag, this takes x positions in the strip's own coordinates, not values. The
// press is at the first position, and the same press lasts through all of them. The list must hold
// at least one.
void dragStrip(QWidget* strip, std::initializer_list<double> through) {
    MouseDriver mouse(strip);
    const double y = strip->height() / 2.0;
    mouse.press({*through.begin(), y});
    for (double x : through)
        mouse.moveTo({x, y});
    mouse.release({*std::prev(through.end()), y});
}

// A widget without an accessible interface gives a marker text, so the comparison in the test
// fails with a readable message instead of a null pointer being used.
QString accessibleText(QWidget* widget, QAccessible::Text text) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(text) : QStringLiteral("<no interface>");
}

QAccessible::Role accessibleRole(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->role() : QAccessible::NoRole;
}

// A full-screen capture as the program shows it: the overlay in front with the
// keyboard, routing every key to the editor first, and the toolbar up.
struct Overlay {
    // The close callback writes to closed, and the editor is given the address of outputs. Both
    // are declared before window, so they exist before it is built and outlive it when the fixture
    // is destroyed.
    Overlay()
        : window(QGuiApplication::primaryScreen(), screenOf(QGuiApplication::primaryScreen()),
                 CaptureKind::fullScreen, {}, [this] { closed = true; }) {
        editor()->setOutputs(&outputs);
        window.present();
        // Qt reports a focus widget just for an active window, so the focus checks would mean
        // nothing without this wait. The run is aborted because a failed check in a constructor
        // could not stop the test.
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the overlay never became active");
    }

    static QImage screenOf(const QScreen* shown) {
        // A QScreen's size is in device independent units, and the pixel ratio turns it into the
        // number of pixels: 800 x 600 at ratio 2 needs an image of 1600 x 1200.
        QImage image(shown->size() * shown->devicePixelRatio(), QImage::Format_RGB32);
        image.fill(QColor(90, 120, 150));
        return image;
    }

    EditorView* editor() const { return window.editor(); }
    QWidget* toolbar() const { return editor()->toolbar(); }
    // Looks up by accessible name, which has no shortcut in it: "Save" here, where the other
    // fixture's lookup wants "Save (Ctrl+S)".
    ClosureButton* button(const QString& name) const {
        for (auto* b : toolbar()->findChildren<ClosureButton*>())
            if (b->accessibleName() == name)
                return b;
        return nullptr;
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // Keys as the X server sends them: to the window, not to a widget.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
    // The Tab ring has 20 stops: 17 buttons, the strip, the slider and the editor. Thirty presses
    // therefore go all the way round from any of them, and the limit ends the loop if the target
    // can't be reached. Nothing is typed when the target has the focus already.
    void tabTo(QWidget* target) {
        for (int i = 0; i < 30 && focused() != target; ++i)
            type(Qt::Key_Tab);
        QCOMPARE(focused(), target);
    }

    FakeEditorOutputs outputs;
    bool closed = false;
    OverlayWindow window;
};

// The point is where the text is placed; tests select the mark by clicking 10 right of and 10
// below it.
Annotation textMark(QPointF at, double fontSize) {
    Annotation a;
    a.tool = Tool::text;
    a.points = {at};
    a.text = QStringLiteral("Hello there");
    a.fontSize = fontSize;
    return a;
}

} // namespace

// Each test slot builds its own fixture, so no style, mark or undo step carries over from one test
// to another.
class TestToolbar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonsInOrderWithTheirToolTips() {
        Editor e;
        QStringList tips;
        QList<int> rows;
        for (ClosureButton* b : e.buttons()) {
            tips << b->toolTip();
            rows << b->mapTo(e.toolbar(), QPoint(0, 0)).y();
        }
        QCOMPARE(tips, (QStringList{"Arrow", "Line", "Rectangle", "Pen", "Marker", "Text",
                                    "Numbered steps", "Blur (hide private info)",
                                    "Scrolling capture of this area", "Pin (Ctrl+P)",
                                    "Save (Ctrl+S)", "Copy image (Ctrl+C)",
                                    "Copy text (Ctrl+Shift+C)", "Copy link (Enter)", "Cancel (Esc)",
                                    "Undo (Ctrl+Z)", "Redo (Ctrl+Shift+Z)"}));
        // Eight tools and seven actions share the first row. Undo and Redo come last in the sorted
        // list and must lie on a lower row.
        QCOMPARE(rows.count(rows.first()), 15);
        QVERIFY(rows.last() > rows.first());
        for (ClosureButton* b : e.buttons()) {
            QCOMPARE(b->size(), QSize(30, 28));
            QVERIFY(!b->icon().isNull());
            // A click must leave the focus where it is: an open text field.
            QCOMPARE(b->focusPolicy(), Qt::TabFocus);
        }
        QCOMPARE(e.slider()->toolTip(), QStringLiteral("Size: line width, text and numbers"));
        QCOMPARE(e.strip()->toolTip(), QStringLiteral("Color"));
        QCOMPARE(e.strip()->size(), QSize(180, 16));
        QCOMPARE(e.slider()->width(), 110);
    }

    // What a screen reader says: the tool's or action's name, not the keys;
    // the strip and the slider say what they set.
    void controlsAreNamedForScreenReaders() {
        Editor e;
        QStringList names;
        for (ClosureButton* b : e.buttons()) {
            names << accessibleText(b, QAccessible::Name);
            // The key shortcut is left to the description, which repeats the tool tip; the name
            // stays short, as in "Blur" for "Blur (hide private info)".
            QCOMPARE(accessibleText(b, QAccessible::Description), b->toolTip());
        }
        QCOMPARE(names, (QStringList{"Arrow", "Line", "Rectangle", "Pen", "Marker", "Text",
                                     "Numbered steps", "Blur", "Scrolling capture of this area",
                                     "Pin", "Save", "Copy image", "Copy text", "Copy link",
                                     "Cancel", "Undo", "Redo"}));
        QCOMPARE(accessibleText(e.slider(), QAccessible::Name), QStringLiteral("Size"));
        QCOMPARE(accessibleRole(e.slider()), QAccessible::Slider);
        QCOMPARE(accessibleText(e.strip(), QAccessible::Name), QStringLiteral("Color"));
        // The strip has to be announced as a slider, since it too sets a value along a line.
        QCOMPARE(accessibleRole(e.strip()), QAccessible::Slider);
    }

    // The in-place field says what it is for, as its placeholder does.
    void textFieldIsNamed() {
        Editor e;
        e.click(QStringLiteral("Text"));
        // A press and release on the same spot inside the selection opens the text field there.
        e.mouse.press({400, 300});
        e.mouse.release({400, 300});
        QVERIFY(e.view.textField());
        QCOMPARE(accessibleText(e.view.textField(), QAccessible::Name), QStringLiteral("Type…"));
    }

    // The tools read as radio buttons, the current one checked; pressed as a
    // screen reader presses them, they choose their tool.
    void toolsReadAsRadioButtons() {
        Editor e;
        QAccessibleInterface* pen = QAccessible::queryAccessibleInterface(e.button("Pen"));
        QCOMPARE(pen->actionInterface()->actionNames(),
                 QStringList{QAccessibleActionInterface::pressAction()});
        pen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The second press is deliberate: pressing the current tool again must leave it chosen, as
        // with a radio button, and not switch it off.
        pen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(e.view.marks().tool, Tool::pen);
        for (int i = 0; i < int(allTools.size()); ++i) {
            // The first buttons in layout order stand in the same order as allTools, so one index
            // serves both. Just the pen may be reported as checked.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(e.buttons()[i]);
            QCOMPARE(face->role(), QAccessible::RadioButton);
            QCOMPARE(bool(face->state().checked), allTools[i] == Tool::pen);
        }
        QAccessibleInterface* save =
            QAccessible::queryAccessibleInterface(e.button("Save (Ctrl+S)"));
        QCOMPARE(save->role(), QAccessible::Button);
        // An action has no lasting state, so it must not be announced as something that can be
        // checked.
        QVERIFY(!save->state().checkable);
    }

    void stripReadsTheColourItChose() {
        Editor e;
        // 90 is the middle of the 180 wide strip.
        dragStrip(e.strip(), {90});
        QCOMPARE(accessibleText(e.strip(), QAccessible::Value), QStringLiteral("Cyan"));
        QAccessibleValueInterface* value =
            QAccessible::queryAccessibleInterface(e.strip())->valueInterface();
        QVERIFY(value);
        // The accessible value runs along the strip as the pointer's x does: 178 is near the right
        // end, where the strip gives black.
        value->setCurrentValue(178.0); // as a screen reader sets it
        QCOMPARE(e.view.marks().color, QColor(Qt::black));
        QCOMPARE(accessibleText(e.strip(), QAccessible::Value), QStringLiteral("Black"));
    }

    void colourNames_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("name");
        // The positions are for a strip 180 wide. Both ends are plain colours, white and black,
        // and the hues lie between them: 13 from the left edge is already red, and 13 from the
        // right edge, at 167, is still magenta.
        QTest::newRow("left end") << 4.0 << "White";
        QTest::newRow("first hue") << 13.0 << "Red";
        QTest::newRow("orange") << 24.0 << "Orange";
        QTest::newRow("yellow") << 35.0 << "Yellow";
        QTest::newRow("green") << 65.0 << "Green";
        QTest::newRow("blue") << 115.0 << "Blue";
        QTest::newRow("purple") << 137.0 << "Purple";
        QTest::newRow("last hue") << 167.0 << "Magenta";
        QTest::newRow("right end") << 176.0 << "Black";
    }
    void colourNames() {
        QFETCH(double, x);
        QFETCH(QString, name);
        // 180 is the strip's real width, checked in the first test, so these positions mean the
        // same as the pointer's in the drag tests.
        QCOMPARE(colorName(colorAtX(x, 180)), name);
    }

    // Tab walks the toolbar in the order it reads, left to right and row by
    // row, and comes back to the editor; Shift+Tab walks back. (Tab rather
    // than the arrow keys: they set the strip's and the slider's values, and
    // Tab is how every other window of the desktop is crossed.)
    void tabWalksTheToolbar() {
        Overlay o;
        QCOMPARE(o.focused(), o.editor());
        QList<QWidget*> expected;
        for (const char* name :
             {"Arrow", "Line", "Rectangle", "Pen", "Marker", "Text", "Numbered steps", "Blur",
              "Scrolling capture of this area", "Pin", "Save", "Copy image", "Copy text",
              "Copy link", "Cancel", "Undo", "Redo"})
            expected << o.button(QString::fromLatin1(name));
        // The strip and the slider follow the buttons, and the editor closes the ring, so one Tab
        // per expected entry ends where the walk began.
        expected << o.toolbar()->findChild<ColorStripView*>()
                 << o.toolbar()->findChild<ClosureSlider*>() << o.editor();
        QList<QWidget*> visited;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            o.type(Qt::Key_Tab);
            visited << o.focused();
        }
        QCOMPARE(visited, expected);
        // From the editor, one step back must reach the last control of the toolbar, which proves
        // that the ring can be walked in both directions.
        o.type(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(o.focused(), o.toolbar()->findChild<ClosureSlider*>());
    }

    void keysPressTheFocusedButton_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("space") << Qt::Key_Space << Qt::KeyboardModifiers();
        QTest::newRow("return") << Qt::Key_Return << Qt::KeyboardModifiers();
        // Qt marks keypad keys with their own modifier, so a button that accepted Enter only
        // without modifiers would fail this row.
        QTest::newRow("keypad enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void keysPressTheFocusedButton() {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Overlay o;
        o.tabTo(o.button(QStringLiteral("Rectangle")));
        o.type(key, modifiers);
        // The check is retried for a while, so the test also holds if the tool changes shortly
        // after the key event has been handled.
        QTRY_COMPARE(o.editor()->marks().tool, Tool::rectangle);
        // Return there is the button's, not the editor's "copy link".
        QVERIFY(o.outputs.uploadedPngs.isEmpty());
        QVERIFY(!o.closed);
    }

    // The editor's own keys still act wherever the focus is, Return as
    // "copy link" on the editor itself.
    void editorKeysWorkBesideTheToolbar_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("outcome");
        const Qt::KeyboardModifiers none;
        QTest::newRow("Return on the editor") << "" << Qt::Key_Return << none << "link";
        QTest::newRow("Ctrl+C on a button")
            << "Rectangle" << Qt::Key_C << Qt::KeyboardModifiers(Qt::ControlModifier) << "image";
        QTest::newRow("Escape on a button") << "Undo" << Qt::Key_Escape << none << "closed";
        QTest::newRow("Escape on the slider") << "Size" << Qt::Key_Escape << none << "closed";
        // An empty outcome means that nothing was uploaded, copied or closed: Return on the slider
        // must not fall through to the editor's "copy link".
        QTest::newRow("Return on the slider") << "Size" << Qt::Key_Return << none << "";
    }
    void editorKeysWorkBesideTheToolbar() {
        QFETCH(QString, focus);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, outcome);
        Overlay o;
        // The slider is not a ClosureButton, so the lookup by button name can't find it. With an
        // empty focus no Tab is typed and the editor keeps the focus it starts with.
        if (focus == "Size")
            o.tabTo(o.toolbar()->findChild<ClosureSlider*>());
        else if (!focus.isEmpty())
            o.tabTo(o.button(focus));
        o.type(key, modifiers);
        // The outputs are looked at before the closed flag, because copying and uploading finish
        // the editor too. Checked the other way round, they could be reported as "closed".
        QString got;
        if (!o.outputs.uploadedPngs.isEmpty())
            got = "link";
        else if (!o.outputs.clipboardImage.isEmpty())
            got = "image";
        else if (o.closed)
            got = "closed";
        QCOMPARE(got, outcome);
    }

    // The strip and the slider take the arrow keys as the mouse's drags,
    // one undo step a key.
    void stripAndSliderTakeKeys() {
        Overlay o;
        auto* strip = o.toolbar()->findChild<ColorStripView*>();
        o.tabTo(strip);
        // End and Home go to the strip's two plain colours. One Right from white must already
        // reach red, so a single key leaves the white end.
        o.type(Qt::Key_End);
        QCOMPARE(o.editor()->marks().color, QColor(Qt::black));
        o.type(Qt::Key_Home);
        QCOMPARE(o.editor()->marks().color, QColor(Qt::white));
        o.type(Qt::Key_Right);
        QCOMPARE(colorName(o.editor()->marks().color), QStringLiteral("Red"));
        auto* slider = o.toolbar()->findChild<ClosureSlider*>();
        o.tabTo(slider);
        // The starting width is read, not assumed; two presses of Right must then add exactly 2,
        // one per key.
        const double before = o.editor()->marks().lineWidth;
        o.type(Qt::Key_Right);
        o.type(Qt::Key_Right);
        QCOMPARE(o.editor()->marks().lineWidth, before + 2);
    }

    void toolButtonSelectsItsTool_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(allTools.size()); ++i)
            QTest::addRow("tool %d", i) << i;
    }
    void toolButtonSelectsItsTool() {
        QFETCH(int, index);
        Editor e;
        QVERIFY(e.buttons()[0]->isSelectedItem()); // the arrow is the first tool
        QTest::mouseClick(e.buttons()[index], Qt::LeftButton);
        QCOMPARE(e.view.marks().tool, allTools[index]);
        // All 15 buttons of the first row are checked, not just the tools, so an action that
        // showed itself as selected would fail as well.
        for (int i = 0; i < 15; ++i)
            QCOMPARE(e.buttons()[i]->isSelectedItem(), i == index);
    }

    void placement_data() {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QString>("place");
        // The selection ends at y = 150 + 400 = 550, which leaves room below: the bar's top is
        // expected at 558 and its right edge at the selection's, 800.
        QTest::newRow("below") << someSelection << "below";
        // The selection ends at 780 of 800, and the remaining 20 can't hold even one row of
        // buttons 28 high. The bar goes above, with its bottom at 300 - 8 = 292.
        QTest::newRow("ending 20 above the bottom") << QRectF(300, 300, 600, 480) << "above";
        // There is no room on either side, so the bar lies over the selection, 8 from the screen's
        // bottom and right edges: at 792 and 1272.
        QTest::newRow("whole screen") << QRectF(QPointF(0, 0), screenSize) << "inside";
        // Lined up with the selection's right edge at 100, the bar would start left of the screen,
        // as the strip alone is 180 wide. It is held at x = 8 instead.
        QTest::newRow("narrow at the left edge") << QRectF(0, 200, 100, 100) << "left edge";
        // The selection reaches x = 1280, the screen's edge, but the bar stops 8 short of it, at
        // 1272.
        QTest::newRow("against the right edge") << QRectF(900, 200, 380, 100) << "right edge";
    }
    void placement() {
        QFETCH(QRectF, selection);
        QFETCH(QString, place);
        Editor e(selection);
        QVERIFY(e.view.isToolbarShown());
        const QRect bar = e.toolbar()->geometry();
        // Worked out by hand because QRect's right() and bottom() give the last pixel inside, one
        // less than the edge that QRectF reports for the selection.
        const int right = bar.x() + bar.width();
        const int bottom = bar.y() + bar.height();
        if (place == "below") {
            QCOMPARE(bar.y(), selection.bottom() + 8);
            QCOMPARE(right, selection.right());
        } else if (place == "above") {
            QCOMPARE(bottom, selection.top() - 8);
            QCOMPARE(right, selection.right());
        } else if (place == "inside") {
            QCOMPARE(bottom, screenSize.height() - 8);
            QCOMPARE(right, screenSize.width() - 8);
        } else if (place == "left edge") {
            QCOMPARE(bar.x(), 8);
            QCOMPARE(bar.y(), selection.bottom() + 8);
        } else {
            QCOMPARE(right, screenSize.width() - 8);
        }
    }

    void toolbarFollowsTheSelectionAndHidesForANewOne() {
        Editor e;
        const QPoint before = e.toolbar()->pos();
        // Grab the selection's border band and move it by (-50, -40).
        e.mouse.drag({400, someSelection.top()}, {350, someSelection.top() - 40});
        QCOMPARE(e.toolbar()->pos(), before - QPoint(50, 40));
        // The moved selection spans (150, 110) to (750, 510), so this press is outside it and
        // begins a new one. The toolbar must stay hidden until the release.
        e.mouse.press({1000, 700});
        QVERIFY(!e.view.isToolbarShown());
        e.mouse.moveTo({1200, 760});
        e.mouse.release({1200, 760});
        QVERIFY(e.view.isToolbarShown());
        QCOMPARE(e.toolbar()->y(), 700 - 8 - e.toolbar()->height()); // no room below
    }

    // Between the tools and the outputs lies bare panel: a press there must not
    // reach the editor underneath and start a new selection.
    void pressOnThePanelStaysOnTheToolbar() {
        Editor e;
        const QList<ClosureButton*> b = e.buttons();
        // Button 7 is the last tool and button 8 the first action. The midpoint between their
        // facing corners falls in the bare panel, and the next check makes sure that it touches
        // neither button.
        const QPoint gap = (b[7]->geometry().topRight() + b[8]->geometry().bottomLeft()) / 2;
        QVERIFY(!b[7]->geometry().contains(gap) && !b[8]->geometry().contains(gap));
        QTest::mouseClick(e.toolbar(), Qt::LeftButton, {}, gap);
        QCOMPARE(e.view.selection(), someSelection);
        QVERIFY(!e.view.isSelecting());
        QVERIFY(e.view.isToolbarShown());
        QCOMPARE(e.toolbar()->cursor().shape(), Qt::ArrowCursor);
    }

    // A text field opened just left of the toolbar runs under it; the buttons
    // must stay on top and clickable.
    void textFieldOpensUnderTheToolbar() {
        // Selecting the whole screen forces the toolbar inside the selection, where a text field
        // can run into it.
        Editor e(QRectF(QPointF(0, 0), screenSize));
        e.click(QStringLiteral("Text"));
        const QPoint corner = e.toolbar()->pos();
        e.mouse.click(QPointF(corner.x() - 40, corner.y() + 4));
        QVERIFY(e.view.textField());
        // Without a real overlap the check below would prove nothing, so the overlap is checked
        // first.
        QVERIFY(e.view.textField()->geometry().intersects(e.toolbar()->geometry()));
        ClosureButton* pen = e.button(QStringLiteral("Pen"));
        const QPoint onPen = pen->mapTo(&e.view, pen->rect().center());
        // childAt gives the topmost child at a point, so getting the pen button back shows that
        // the text field is not above it.
        QCOMPARE(e.view.childAt(onPen), pen);
    }

    void stripPicksWhatIsUnderThePointer_data() {
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("markerX");
        QTest::addColumn<QColor>("color");
        QTest::newRow("left end") << 5.0 << 5.0 << QColor(Qt::white);
        QTest::newRow("middle") << 90.0 << 90.0 << QColor::fromHsvF(0.46f, 0.9f, 0.95f);
        QTest::newRow("right end") << 175.0 << 175.0 << QColor(Qt::black);
        // The pointer may leave the strip during a drag. The marker is then held to the strip's
        // range, so 260 becomes 180 and, in the next row, -40 becomes 0.
        QTest::newRow("dragged past the end") << 260.0 << 180.0 << QColor(Qt::black);
        QTest::newRow("dragged past the start") << -40.0 << 0.0 << QColor(Qt::white);
    }
    void stripPicksWhatIsUnderThePointer() {
        QFETCH(double, to);
        QFETCH(double, markerX);
        QFETCH(QColor, color);
        Editor e;
        // The marker has no position until a colour is picked on the strip, even though the editor
        // has a current colour from the start.
        QVERIFY(!e.strip()->markerX());
        // Passing 60 and 120 first shows that the colour follows the pointer and that the last
        // position decides.
        dragStrip(e.strip(), {60, 120, to});
        QCOMPARE(e.strip()->markerX(), markerX);
        QCOMPARE(e.strip()->selectedColor(), color);
        QCOMPARE(e.view.marks().color, color);
        // The marker is drawn where the pointer left it, filled with the colour.
        const QImage shot = e.strip()->grab().toImage();
        // Keeps the sampled pixel inside the 180 wide image: a marker at 180 is read at 177 and
        // one at 0 is read at 2. Row 8 is the middle of the strip's 16.
        const int x = std::clamp(int(markerX), 2, 177);
        // The rgb() values are compared because QColor's equality also looks at the colour model,
        // and a colour made from HSV would differ from a pixel read as RGB.
        QCOMPARE(shot.pixelColor(x, 8).rgb(), color.rgb());
    }

    // Choosing a tool must not reset the strip: both the marker's place and the colour have to
    // survive the click.
    void markerStaysWhenAToolIsChosen() {
        Editor e;
        dragStrip(e.strip(), {90});
        const QColor picked = e.strip()->selectedColor();
        e.click(QStringLiteral("Rectangle"));
        QCOMPARE(e.strip()->markerX(), 90.0);
        QCOMPARE(e.strip()->selectedColor(), picked);
    }

    // One drag of a control is one undo step however far it goes.
    void styleDragsMakeOneSnapshotEach_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("drags");
        QTest::newRow("slider, one drag") << "slider" << 1;
        QTest::newRow("slider, two drags") << "slider" << 2;
        QTest::newRow("strip, one drag") << "strip" << 1;
        QTest::newRow("strip, two drags") << "strip" << 2;
        QTest::newRow("slider, two values from a screen reader") << "slider value" << 2;
        QTest::newRow("strip, two values from a screen reader") << "strip value" << 2;
    }
    void styleDragsMakeOneSnapshotEach() {
        QFETCH(QString, control);
        QFETCH(int, drags);
        Editor e;
        e.drawPenStroke();
        QCOMPARE(e.view.annotations().size(), 1);
        QCOMPARE(e.view.selectedIndex(), 0);
        // The stroke itself is the first undo step, so the restyling steps are counted on top of
        // this one.
        QCOMPARE(e.view.marks().history().size(), 1);
        const Annotation drawn = e.view.annotations()[0];

        if (control == "slider") {
            // The drag passes through several values under one press and ends on 6, which must be
            // the stroke's width. If every move were stored, the history would grow by more than
            // one.
            dragSlider(e.slider(), {6, 10, 8, 6});
            QCOMPARE(e.view.annotations()[0].width, 6.0);
            if (drags == 2)
                dragSlider(e.slider(), {12, 9});
        } else if (control == "strip") {
            dragStrip(e.strip(), {30, 60, 90});
            if (drags == 2)
                dragStrip(e.strip(), {170, 175});
        } else {
            // A screen reader sets values without a press or release, so there is no drag to group
            // them: the two calls must make two steps.
            QWidget* target =
                control == "slider value" ? static_cast<QWidget*>(e.slider()) : e.strip();
            QAccessibleValueInterface* value =
                QAccessible::queryAccessibleInterface(target)->valueInterface();
            value->setCurrentValue(5);
            value->setCurrentValue(9);
        }
        // The stroke plus one step per drag: two drags give 3.
        QCOMPARE(e.view.marks().history().size(), 1 + drags);
        for (int i = 0; i < drags; ++i)
            e.click(QStringLiteral("Undo (Ctrl+Z)"));
        // Undoing the restyling steps must bring back the exact mark as drawn. One more undo
        // removes the stroke, and a redo returns it in its first style, not in the restyled one.
        QCOMPARE(e.view.annotations(), QList<Annotation>{drawn});
        e.click(QStringLiteral("Undo (Ctrl+Z)"));
        QVERIFY(e.view.annotations().isEmpty());
        e.click(QStringLiteral("Redo (Ctrl+Shift+Z)"));
        QCOMPARE(e.view.annotations(), QList<Annotation>{drawn});
    }

    void sliderShowsAndSetsATextMarksSize_data() {
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("fontSize");
        // The sizes in these tests fit 10 + 2 x value: 7 gives 24, 1 gives 12 and 16 gives 42. The
        // reverse applies when a mark is selected, so a font size of 18 shows as 4.
        QTest::newRow("7") << 7 << 24.0;
        QTest::newRow("smallest") << 1 << 12.0;
        QTest::newRow("largest") << 16 << 42.0;
    }
    void sliderShowsAndSetsATextMarksSize() {
        QFETCH(int, to);
        QFETCH(double, fontSize);
        Editor e;
        e.view.setAnnotations({textMark({300, 300}, 18)});
        e.mouse.click({310, 310});
        QCOMPARE(e.view.selectedIndex(), 0);
        QCOMPARE(e.slider()->value(), 4);
        dragSlider(e.slider(), {to});
        QCOMPARE(e.slider()->value(), to);
        // One drag sets the selected mark, the font size for later text and the line width. The
        // slider's value is the line width itself but has to be converted for the font size.
        QCOMPARE(e.view.annotations()[0].fontSize, fontSize);
        QCOMPARE(e.view.marks().fontSize, fontSize);
        QCOMPARE(e.view.marks().lineWidth, double(to));
    }

    void sliderFollowsTheSelectedMark() {
        Editor e;
        e.drawPenStroke();
        dragSlider(e.slider(), {11});
        // The stroke has width 11 and the text a font size of 30, shown as (30 - 10) / 2 = 10. As
        // the two values differ, the slider must really change when the selection does.
        e.view.setAnnotations({e.view.annotations()[0], textMark({500, 400}, 30)});
        e.mouse.click({510, 410});
        QCOMPARE(e.slider()->value(), 10);
        e.mouse.click({340, 320}); // on the stroke
        QCOMPARE(e.view.selectedIndex(), 0);
        QCOMPARE(e.slider()->value(), 11);
    }

    void toolButtonStoresTheOpenTextFirst() {
        Editor e;
        e.click(QStringLiteral("Text"));
        e.mouse.click({300, 300});
        QVERIFY(e.view.textField());
        QTest::keyClicks(e.view.textField(), QStringLiteral("note"));
        e.click(QStringLiteral("Pen"));
        QVERIFY(!e.view.textField());
        // Leaving the text tool must store what was typed, once, and close the field; the text
        // must not be lost when the tool changes.
        QCOMPARE(e.view.annotations().size(), 1);
        QCOMPARE(e.view.annotations()[0].text, QStringLiteral("note"));
        QVERIFY(e.button(QStringLiteral("Pen"))->isSelectedItem());
        QVERIFY(!e.button(QStringLiteral("Text"))->isSelectedItem());
    }

    // Colour and size change while typing: the field stays open and the text
    // comes out in the new style.
    void stripAndSliderRestyleTheOpenText() {
        Editor e;
        // The focus checks below need an active window, as Qt reports no focus widget otherwise.
        QApplication::setActiveWindow(&e.view);
        QVERIFY(QTest::qWaitForWindowActive(&e.view));
        e.click(QStringLiteral("Text"));
        e.mouse.click({300, 300});
        QLineEdit* field = e.view.textField();
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("ab"));
        // Clicks through the window system, which is where focus would move.
        QTest::mouseClick(e.strip(), Qt::LeftButton, {}, QPoint(175, 8));
        // A click on the groove where the knob would stand for 9 sets that value, which as a font
        // size is 10 + 2 x 9 = 28.
        QTest::mouseClick(e.slider(), Qt::LeftButton, {},
                          QPoint(int(sliderX(e.slider(), 9)), e.slider()->height() / 2));
        QCOMPARE(e.view.textField(), field);
        QCOMPARE(QApplication::focusWidget(), field); // typing goes on
        // Typed after the restyling: the mark must hold "abc", so the first two letters were kept,
        // and the whole text takes the last style.
        QTest::keyClicks(field, QStringLiteral("c"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(e.view.annotations().size(), 1);
        const Annotation mark = e.view.annotations()[0];
        QCOMPARE(mark.text, QStringLiteral("abc"));
        QCOMPARE(mark.color, QColor(Qt::black));
        QCOMPARE(mark.fontSize, 28.0);
    }

    void scrollCaptureAndCancelButtonsHandOver_data() {
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("scrolling capture") << "Scrolling capture of this area"
                                           << "scroll";
        QTest::newRow("cancel") << "Cancel (Esc)"
                                << "finish";
    }
    void scrollCaptureAndCancelButtonsHandOver() {
        QFETCH(QString, toolTip);
        QFETCH(QString, outcome);
        // The half point start is on purpose: the selection covers x from 200.5 to 600.5, and the
        // area handed over is rounded outwards to 200 and 601, which makes it 401 wide.
        Editor e(QRectF(200.5, 150, 400, 300));
        QString got;
        QRect scrollArea;
        // The handlers append to one string, so a handler called twice, or both being called,
        // spoils the comparison just as a missing call does.
        e.view.onFinish = [&] { got += QStringLiteral("finish"); };
        e.view.onScrollCapture = [&](QRect r) {
            got += QStringLiteral("scroll");
            scrollArea = r;
        };
        e.click(toolTip);
        QCOMPARE(got, outcome);
        if (outcome == "scroll")
            QCOMPARE(scrollArea, QRect(200, 150, 401, 300));
    }

    void copyLinkIsTintedWithTheAccentColour() {
        Editor e;
        // Counts the pixels with a visible hue, meaning that the strongest and weakest channel
        // differ by more than 40. A grey such as (128, 128, 128) differs by 0 and is not counted,
        // while (90, 120, 150) differs by 60 and is.
        const auto tinted = [](QWidget* w) {
            const QImage shot = w->grab().toImage();
            int count = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    count += std::max({c.red(), c.green(), c.blue()}) -
                                 std::min({c.red(), c.green(), c.blue()}) >
                             40;
                }
            return count;
        };
        // A few tinted pixels are not enough; more than 10 are asked for. The Save button serves
        // as the contrast and must have none.
        QVERIFY(tinted(e.button(QStringLiteral("Copy link (Enter)"))) > 10);
        QCOMPARE(tinted(e.button(QStringLiteral("Save (Ctrl+S)"))), 0);
    }
};

// The tests create real widgets, so this main sets up a full application, unlike a test that just
// handles images.
QTEST_MAIN(TestToolbar)
#include "test_toolbar.moc"
