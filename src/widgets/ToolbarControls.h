// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QAbstractButton>
#include <QIcon>
#include <QSlider>
#include <QWidget>

class QPainter;

// The dark rounded panel that holds the editor's toolbar. It takes every press
// that lands on it, so a click between two buttons never reaches the editor
// below (where it would start a new selection), and shows the arrow cursor. It
// stays above whatever its parent adds later, such as a text field opened where
// the toolbar stands.
class ToolbarContainer final : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarContainer(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A flat button that calls `handler` when clicked. `isSelectedItem` marks the
// button of the current tool: it is drawn on a light rounded highlight, and a
// tool button (`setToolChoice`) reads to assistive technology as a radio button,
// checked while it is the current tool; pressed through it, it clicks. Shows
// its icon, or its text when it has no icon. Tab reaches it, never a click (an
// open text field keeps the focus); Space, Return and Enter press it.
class ClosureButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClosureButton(QWidget* parent = nullptr);

    std::function<void()> handler;

    bool isSelectedItem() const { return m_selectedItem; }
    void setSelectedItem(bool selected);
    // The button chooses one of the editor's tools.
    void setToolChoice() { m_toolChoice = true; }
    bool isToolChoice() const { return m_toolChoice; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fire();

    bool m_toolChoice = false;
    bool m_selectedItem = false;
    bool m_hovered = false;
};

// A horizontal slider over whole values that calls `handler` with its value
// whenever the user changes it, and `onBegin` when a press starts a drag (before
// the value moves), so that one drag can be undone as one step. A click on the
// track jumps there and keeps dragging. Outside a drag, every change (wheel,
// keys once Tab has reached it, assistive technology) is an undo step of its
// own. `showValue` sets the value without calling `handler`.
class ClosureSlider final : public QSlider {
    Q_OBJECT
public:
    explicit ClosureSlider(QWidget* parent = nullptr);

    std::function<void(double)> handler;
    std::function<void()> onBegin;

    void showValue(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void changed(int value);
};

// A fixed-size picture, for the small size symbols beside the slider.
class SymbolView final : public QWidget {
    Q_OBJECT
public:
    SymbolView(QIcon icon, QSize size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
};

// A toolbar button of 30 x 28 points with a white icon; the scrolling-capture
// panel makes its buttons here as well and then gives them a text. Its
// accessible name is the tool tip without the keys in brackets ("Save" for
// "Save (Ctrl+S)"); the whole tool tip stays its description.
ClosureButton* makeToolbarButton(const QIcon& icon, const QString& toolTip,
                                 std::function<void()> handler);
// The desktop's accent colour, behind the default choice of a panel.
QColor accentColor();
// A thin vertical line between groups of buttons.
QWidget* makeSeparator();
// The outline a toolbar control shows while it has the keyboard focus.
void drawFocusRing(QPainter& painter, const QRectF& bounds, double radius);
