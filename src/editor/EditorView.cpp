#include "editor/EditorView.h"

#include "annotation/Geometry.h"
#include "editor/EditorDrawing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Screens are opaque; a capture with an alpha channel keeps it.
QImage asPaintableImage(QImage image) {
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}
} // namespace

EditorView::EditorView(QSizeF size, QImage image, double scale, QWidget* parent)
    : QWidget(parent), m_size(size), m_image(asPaintableImage(std::move(image))), m_scale(scale) {
    m_screenImage = m_image;
    m_screenImage.setDevicePixelRatio(m_image.width() / size.width());
    m_veiledScreen = makeVeiledScreen(m_screenImage);
    resize(size.toSize());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void EditorView::setSelection(std::optional<QRectF> selection) {
    m_selection = selection;
    update();
}

void EditorView::setAnnotations(QList<Annotation> annotations) {
    m_annotations = std::move(annotations);
    update();
}

void EditorView::showToolbar() {
    m_toolbarShown = true;
    positionToolbar();
}

void EditorView::hideToolbar() { m_toolbarShown = false; }

void EditorView::positionToolbar() {}

std::optional<int> EditorView::annotationIndexAt(QPointF p) const {
    for (int i = int(m_annotations.size()) - 1; i >= 0; --i)
        if (i != m_editingIndex && hits(m_annotations[i], p))
            return i;
    return std::nullopt;
}

QPointF EditorView::clampedPoint(const QMouseEvent* event) const {
    return clampToBounds(event->position(), bounds());
}

bool EditorView::isSelectionDrag() const {
    return m_drag == Drag::selecting || m_drag == Drag::resizing || m_drag == Drag::movingSelection;
}

std::optional<Edges> EditorView::handleEdgesAt(QPointF p) const {
    if (!m_selection || isSelectionDrag())
        return std::nullopt;
    return ::handleEdgesAt(*m_selection, p);
}

void EditorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    press(clampedPoint(event), event);
}

void EditorView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        drag(clampedPoint(event));
    else
        updateCursor(event->position());
}

void EditorView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    release(clampedPoint(event));
}

void EditorView::press(QPointF p, QMouseEvent*) {
    commitTextEditing();
    if (m_selection && !isSelectionDrag()) {
        if (const auto edges = handleEdgesAt(p)) {
            m_drag = Drag::resizing;
            m_resizeEdges = *edges;
            m_selectionAtDragStart = *m_selection;
            m_dragAnchor = p;
            return;
        }
        if (borderBandContains(*m_selection, p)) {
            m_drag = Drag::movingSelection;
            m_selectionAtDragStart = *m_selection;
            m_dragAnchor = p;
            setCursor(Qt::ClosedHandCursor);
            return;
        }
        if (rectContains(*m_selection, p))
            return; // marks are picked and drawn here
    }
    // Once there are marks the selection can only be resized or moved.
    if (!m_annotations.isEmpty())
        return;
    hideToolbar();
    m_drag = Drag::selecting;
    m_dragStart = p;
    m_selection = QRectF(p, QSizeF(0, 0));
    update();
}

void EditorView::drag(QPointF p) {
    if (m_drag == Drag::resizing) {
        m_selection = resizedSelection(m_selectionAtDragStart, m_resizeEdges, p - m_dragAnchor, bounds());
        positionToolbar();
    } else if (m_drag == Drag::movingSelection) {
        m_selection = movedSelection(m_selectionAtDragStart, p - m_dragAnchor, bounds());
        positionToolbar();
    } else if (m_drag == Drag::selecting && m_dragStart) {
        m_selection = normalizedRect(*m_dragStart, p);
    }
    update();
}

void EditorView::release(QPointF p) {
    if (m_drag == Drag::resizing || m_drag == Drag::movingSelection) {
        m_drag = Drag::none;
        m_resizeEdges = {};
        if (m_selection && !isUsableSelection(*m_selection))
            m_selection = m_selectionAtDragStart;
        positionToolbar();
    } else if (m_drag != Drag::movingMark) {
        if (m_drag == Drag::selecting) {
            m_drag = Drag::none;
            if (m_selection && isUsableSelection(*m_selection)) {
                if (startsScrollOnSelect) {
                    requestScrollCapture();
                    return;
                }
                showToolbar();
            } else {
                m_selection.reset();
            }
        }
        update();
        return;
    } else {
        m_drag = Drag::none;
        m_movingIndex.reset();
    }
    updateCursor(p);
    update();
}

void EditorView::updateCursor(QPointF p) {
    if (const auto edges = handleEdgesAt(p)) {
        if (*edges == Edges(Edge::left) || *edges == Edges(Edge::right))
            setCursor(Qt::SizeHorCursor);
        else if (*edges == Edges(Edge::top) || *edges == Edges(Edge::bottom))
            setCursor(Qt::SizeVerCursor);
        else
            setCursor(Qt::CrossCursor);
    } else if (m_selection && !isSelectionDrag() && borderBandContains(*m_selection, p)) {
        setCursor(Qt::OpenHandCursor);
    } else if (annotationIndexAt(p)) {
        setCursor(Qt::OpenHandCursor);
    } else {
        setCursor(Qt::CrossCursor);
    }
}

void EditorView::requestScrollCapture() {
    commitTextEditing();
    if (m_selection) {
        if (const auto area = scrollCaptureArea(*m_selection, bounds())) {
            if (onScrollCapture)
                onScrollCapture(*area);
            return;
        }
    }
    QApplication::beep();
}

void EditorView::commitTextEditing() {}

void EditorView::finish() {
    if (onFinish)
        onFinish();
}

void EditorView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawEditor(painter, EditorScene{
                            .screenImage = m_screenImage,
                            .veiledScreen = m_veiledScreen,
                            .bounds = bounds(),
                            .selection = m_selection,
                            .isSelecting = isSelecting(),
                            .annotations = m_annotations,
                            .current = m_current ? &*m_current : nullptr,
                            .selectedIndex = m_selectedIndex,
                            .editingIndex = m_editingIndex,
                        });
}
