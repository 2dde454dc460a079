// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <QColor>
#include <QWidget>

// The toolbar's colour picker: a bar running white, the hues, black. A press
// calls `onBegin` (a new undo step begins) and then picks; every drag event picks
// again. A pick moves the marker under the pointer and calls `onPick` with the
// colour there. The marker shows `selectedColor`; there is none before the first
// pick, and choosing a colour elsewhere only recolours it, it stays put.
// From the keyboard (Tab reaches it) the arrow keys, Page Up/Down, Home and End
// move the marker and pick, one undo step a key; assistive technology reads it
// as a slider named "Color" whose value is the colour's name.
class ColorStripView final : public QWidget {
    Q_OBJECT
public:
    ColorStripView(std::function<void()> onBegin, std::function<void(const QColor&)> onPick,
                   QWidget* parent = nullptr);

    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& color);
    std::optional<double> markerX() const { return m_markerX; }

    // The strip's colour at x, in the strip's own coordinates.
    QColor colorAtX(double x) const;
    // One pick at x, as a press there would make.
    void pickAt(double x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pickColor(double x);

    std::function<void()> m_onBegin;
    std::function<void(const QColor&)> m_onPick;
    QColor m_selectedColor = QColor(255, 59, 48); // the editor's first colour
    std::optional<double> m_markerX;
};
