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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void pickColor(const QMouseEvent* event);

    std::function<void()> m_onBegin;
    std::function<void(const QColor&)> m_onPick;
    QColor m_selectedColor = QColor(255, 59, 48); // the editor's first colour
    std::optional<double> m_markerX;
};
