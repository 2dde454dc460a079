// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/PinSteps.h"

#include <QImage>
#include <QWidget>

#include <optional>

class Clock;
class QLabel;
class QMenu;

// One capture left floating above every window, to keep it in view while
// working: frameless, kept on top, out of the task bar. The left button drags
// it, Ctrl+wheel zooms it around the pointer (the zoom shows over it for a
// moment), the plain wheel makes it see-through down to a floor and back.
// Ctrl+C, Ctrl+S and a double-click ask for a copy, a save and the editor;
// Escape closes it. The right button offers the same in a menu.
//
// The window only asks: whoever made it carries the copy, the save and the
// editor out (it knows where the capture goes). It deletes itself once closed.
class PinWindow final : public QWidget {
    Q_OBJECT
public:
    // `image` is the pinned pixels, `scale` their pixels per point: at 100 %
    // the pin is `image` pixel for pixel on a screen of that scale. `clock`
    // times the zoom's label and outlives the window.
    PinWindow(QImage image, double scale, Clock& clock, QWidget* parent = nullptr);
    ~PinWindow() override;

    // The pinned pixels, with their devicePixelRatio set to the scale.
    const QImage& image() const { return m_image; }
    double scale() const { return m_scale; }
    // The capture's size in points at 100 %.
    QSize naturalSize() const { return m_naturalSize; }

    int zoomPercent() const { return m_zoom; }
    int opacityPercent() const { return m_opacity; }
    // `notches` steps larger (negative: smaller), around `anchor` in the
    // window's own points.
    void zoomBy(int notches, QPointF anchor);
    // `notches` steps more opaque (negative: more see-through).
    void fadeBy(int notches);

    // The zoom's label while it shows, or null.
    QLabel* zoomLabel() const;
    // The right button's menu; its actions carry the names a screen reader says.
    QMenu* menu() const { return m_menu; }

Q_SIGNALS:
    void copyAsked();
    void saveAsked();
    // A double-click: the capture back in the editor with its marks.
    void reopenAsked();
    // Closed by the user (or by closeAll); the window deletes itself next.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void zoomTo(int percent, QPointF anchor);
    void showZoomLabel();

    QImage m_image;
    double m_scale;
    Clock& m_clock;
    QSize m_naturalSize;
    int m_zoom = 100;
    int m_opacity = 100;
    WheelNotches m_zoomWheel;
    WheelNotches m_opacityWheel;
    // Where the button went down, from the window's top-left, while dragging.
    std::optional<QPoint> m_grab;
    QLabel* m_zoomLabel = nullptr;
    quint64 m_zoomLabelShown = 0;
    QMenu* m_menu = nullptr;
};
