#pragma once

#include "annotation/Annotation.h"
#include "editor/SelectionGeometry.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

// The full-screen capture editor: the frozen screen, the selection with its
// handles, and the marks drawn inside it. Coordinates are points with the origin
// at the top-left of the captured screen; image pixels are points x scale.
class EditorView final : public QWidget {
    Q_OBJECT
public:
    // `size` is the screen's size in points, `image` the capture in pixels.
    EditorView(QSizeF size, QImage image, double scale, QWidget* parent = nullptr);

    std::function<void()> onFinish;
    std::function<void(QRect)> onScrollCapture;
    bool startsScrollOnSelect = false;

    const QImage& image() const { return m_image; }
    // The capture with its devicePixelRatio set to the scale: its size in points is
    // the view's, so drawing it into the bounds shows the screen 1:1.
    const QImage& screenImage() const { return m_screenImage; }
    double scale() const { return m_scale; }
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_size); }

    std::optional<QRectF> selection() const { return m_selection; }
    void setSelection(std::optional<QRectF> selection);

    const QList<Annotation>& annotations() const { return m_annotations; }
    void setAnnotations(QList<Annotation> annotations);
    const std::optional<Annotation>& current() const { return m_current; }
    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    std::optional<int> editingIndex() const { return m_editingIndex; }

    // The drags exclude each other; these name the one in progress.
    bool isSelecting() const { return m_drag == Drag::selecting; }
    bool isMovingSelection() const { return m_drag == Drag::movingSelection; }
    Edges resizeEdges() const { return m_drag == Drag::resizing ? m_resizeEdges : Edges(); }
    std::optional<int> movingIndex() const { return m_movingIndex; }

    bool isToolbarShown() const { return m_toolbarShown; }
    void showToolbar();
    void hideToolbar();
    void positionToolbar();

    // The topmost mark under p, leaving out the one being re-edited.
    std::optional<int> annotationIndexAt(QPointF p) const;
    void requestScrollCapture();
    void updateCursor(QPointF p);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { none, selecting, resizing, movingSelection, movingMark, drawingMark };

    QPointF clampedPoint(const QMouseEvent* event) const;
    std::optional<Edges> handleEdgesAt(QPointF p) const;
    bool isSelectionDrag() const;
    void press(QPointF p, QMouseEvent* event);
    void drag(QPointF p);
    void release(QPointF p);
    void commitTextEditing();
    void finish();

    QSizeF m_size;
    QImage m_image;
    QImage m_screenImage;
    QImage m_veiledScreen;
    double m_scale = 1;

    std::optional<QRectF> m_selection;
    std::optional<QPointF> m_dragStart;
    Drag m_drag = Drag::none;
    Edges m_resizeEdges;
    QRectF m_selectionAtDragStart;
    QPointF m_dragAnchor;

    QList<Annotation> m_annotations;
    std::optional<Annotation> m_current;
    std::optional<int> m_movingIndex;
    std::optional<int> m_selectedIndex;
    std::optional<int> m_editingIndex;

    bool m_toolbarShown = false;
};
