// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorView.h"

#include "annotation/Geometry.h"
#include "editor/EditorDrawing.h"
#include "platform/CaptureTrace.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
// Screens are opaque; a capture with an alpha channel keeps it.
QImage asPaintableImage(QImage image) {
    // Formats the raster painter draws quickly. An image already in the right one is passed on
    // without a conversion.
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}
} // namespace

EditorView::EditorView(QSizeF size, QImage image, double scale, QWidget* parent)
    : QWidget(parent), m_size(size), m_image(asPaintableImage(std::move(image))), m_scale(scale) {
    // Tagged on the only copy: on a shared QImage this would copy a whole screen.
    // A screen at a fractional scale has no whole number of points (2560 pixels
    // at 1.5 are 1707 points to Qt): a capture of the screen's own pixels keeps
    // the screen's scale, so it is drawn pixel for pixel and not stretched over
    // the rounded points. Any other image is fitted to the view.
    const bool ownPixels = qRound(m_image.width() / scale) == qRound(size.width()) &&
                           qRound(m_image.height() / scale) == qRound(size.height());
    // For example, an image 1000 pixels wide for a view of 500 points at scale 1.5 comes to 667
    // points, not 500, so its ratio becomes 1000 / 500 = 2. Width and height must both match for
    // the screen's scale to be kept.
    m_image.setDevicePixelRatio(ownPixels ? scale : m_image.width() / size.width());
    resize(size.toSize());
    // Without tracking, moves would arrive only with a button held, and neither the offered window
    // nor the cursor could follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background first, so each paint has to cover the whole area it was
    // asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Capture editor"));
    setAccessibleDescription(editorHintText);
}

EditorView::~EditorView() {
    // The override cursor belongs to the whole application, so a view that goes while a mark is
    // being drawn must take its blank cursor back.
    if (m_cursorHidden)
        QApplication::restoreOverrideCursor();
}

// Takes the rectangle as given, without clamping it, and leaves the toolbar alone; showToolbar()
// is a separate call.
void EditorView::setSelection(std::optional<QRectF> selection) {
    m_selection = selection;
    update();
}

void EditorView::setSelectionGuide(const SelectionGuide* guide) {
    m_guide = guide;
    // The offer came from the previous guide and may not exist in the new one.
    m_offered.reset();
    update();
}

void EditorView::offerSelectionAt(QPointF p) {
    std::optional<QRectF> offer;
    // An offer is made only where a click would start a new selection. In any other state `offer`
    // stays empty, which also clears one left from before.
    if (m_guide && !m_selection && !isSelectionDrag() && annotations().isEmpty())
        offer = m_guide->rectangleAt(clampToBounds(p, bounds()));
    // Moves within the same window end here, without a repaint.
    if (offer == m_offered)
        return;
    m_offered = offer;
    update();
}

void EditorView::setAnnotations(QList<Annotation> annotations) {
    m_marks.setAnnotations(std::move(annotations));
    update();
}

QPointF EditorView::clampedPoint(const QMouseEvent* event) const {
    return clampToBounds(event->position(), bounds());
}

// Covers making, resizing and moving the selection. Drawing or moving a mark is not counted;
// m_marks keeps track of that.
bool EditorView::isSelectionDrag() const {
    return m_drag != Drag::none;
}

std::optional<Edges> EditorView::handleEdgesAt(QPointF p) const {
    if (!m_selection || isSelectionDrag())
        return std::nullopt;
    return ::handleEdgesAt(*m_selection, p);
}

void EditorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        press(clampedPoint(event), 1);
}

// Qt sends the second press of a double click as its own event type.
void EditorView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        press(clampedPoint(event), 2);
}

void EditorView::mouseMoveEvent(QMouseEvent* event) {
    // Read again on each move, so pressing or letting go of Alt during a drag counts from the next
    // move on.
    m_snapping = !event->modifiers().testFlag(Qt::AltModifier);
    if (event->buttons() & Qt::LeftButton) {
        drag(clampedPoint(event));
    } else {
        offerSelectionAt(event->position());
        updateCursor(event->position());
    }
}

void EditorView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        release(clampedPoint(event));
}

void EditorView::leaveEvent(QEvent*) {
    // Otherwise the blank override cursor would stay with the pointer outside the view.
    showCursorAfterDrawing();
    if (m_offered) {
        m_offered.reset();
        update();
    }
}

// Decides what a press starts, in this order: a handle, the border band, the inside of the
// selection, then a new selection. updateCursor tests handles and band in the same order, so the
// cursor tells what a press will do. The open text is stored first, before the press can change
// the marks.
void EditorView::press(QPointF p, int clickCount) {
    m_textField.commit();
    if (m_selection && !isSelectionDrag()) {
        if (const auto edges = handleEdgesAt(p)) {
            m_drag = Drag::resizing;
            m_resizeEdges = *edges;
            // Drags are worked out from the rectangle and the point at the press, not from the
            // last move, so clamping at the screen's edge leaves no error behind when the pointer
            // comes back.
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
        if (rectContains(*m_selection, p)) {
            markPress(p, clickCount);
            return;
        }
    }
    // Once there are marks the selection can only be resized or moved.
    if (!annotations().isEmpty())
        return;
    m_toolbar.hide();
    // Asked of the guide afresh: m_offered is empty whenever a selection already existed before
    // this press.
    m_offeredAtPress = m_guide ? m_guide->rectangleAt(p) : std::nullopt;
    m_offered.reset();
    m_drag = Drag::selecting;
    m_dragStart = p;
    // Empty for now; release() tells a click from a drag by whether this has grown to a usable
    // size.
    m_selection = QRectF(p, QSizeF(0, 0));
    update();
}

void EditorView::markPress(QPointF p, int clickCount) {
    switch (m_marks.press(p, clickCount)) {
    case MarkEditing::PressResult::reeditText:
        // The index is used unchecked, so reeditText must come with a selected mark.
        m_textField.beginEditing(*m_marks.selectedIndex());
        break;
    case MarkEditing::PressResult::pickedMark:
        setCursor(Qt::ClosedHandCursor);
        break;
    case MarkEditing::PressResult::openText:
        m_textField.begin(QString(), m_marks.color, p, m_marks.fontSize);
        break;
    case MarkEditing::PressResult::startedMark:
        // Only these three shapes hide the cursor while they are drawn; the other tools keep it.
        if (m_marks.tool == Tool::arrow || m_marks.tool == Tool::line ||
            m_marks.tool == Tool::rectangle)
            hideCursorForDrawing();
        break;
    case MarkEditing::PressResult::nothing:
        break;
    }
    refreshToolbarState();
    update();
}

void EditorView::drag(QPointF p) {
    if (m_drag == Drag::resizing) {
        m_selection =
            resizedSelection(m_selectionAtDragStart, m_resizeEdges, p - m_dragAnchor, bounds());
        positionToolbar();
    } else if (m_drag == Drag::movingSelection) {
        m_selection = movedSelection(m_selectionAtDragStart, p - m_dragAnchor, bounds());
        positionToolbar();
    } else if (m_drag == Drag::selecting && m_dragStart) {
        m_selection = normalizedRect(*m_dragStart, p);
        if (m_guide && m_snapping) {
            // The edges under the pointer move and the opposite ones stay at the start. From (100,
            // 100) to (60, 150) the left and bottom edges may snap, while right and top hold.
            const Edges moving = (p.x() < m_dragStart->x() ? Edge::left : Edge::right) |
                                 (p.y() < m_dragStart->y() ? Edge::top : Edge::bottom);
            // A snapped edge may lie beyond the screen, so the result is cut to the bounds again.
            m_selection = m_guide->snapped(*m_selection, moving).intersected(bounds());
        }
    } else {
        m_marks.drag(p);
    }
    update();
}

// Ends whatever the press began. A resized or moved selection that became too small goes back to
// its rectangle at the press.
void EditorView::release(QPointF p) {
    if (m_drag == Drag::resizing || m_drag == Drag::movingSelection) {
        m_drag = Drag::none;
        m_resizeEdges = {};
        if (m_selection && !isUsableSelection(*m_selection))
            m_selection = m_selectionAtDragStart;
        positionToolbar();
    } else if (!m_marks.isMovingMark()) {
        if (m_drag == Drag::selecting) {
            m_drag = Drag::none;
            // A click, not a drag: the window under it, whole.
            if ((!m_selection || !isUsableSelection(*m_selection)) && m_offeredAtPress)
                m_selection = m_offeredAtPress;
            m_offeredAtPress.reset();
            if (m_selection && isUsableSelection(*m_selection)) {
                // Leaves before showToolbar(), so the toolbar that press() hid stays hidden.
                if (startsScrollOnSelect) {
                    requestScrollCapture();
                    return;
                }
                // Shown before the text is read, because the editor stays open when no text is
                // found.
                showToolbar();
                if (startsTextOnSelect)
                    copyTextAndFinish();
            } else {
                // Back to no selection, so windows are offered again as the pointer moves.
                m_selection.reset();
            }
        } else if (m_marks.isDrawing()) {
            showCursorAfterDrawing();
            if (m_marks.releaseDrawing())
                refreshToolbarState();
        }
        update();
        return;
    } else {
        m_marks.endMove();
    }
    updateCursor(p);
    update();
}

// Override cursors are stacked; the flag makes sure one push is matched by one restore, however
// often either method is called.
void EditorView::hideCursorForDrawing() {
    if (m_cursorHidden)
        return;
    QApplication::setOverrideCursor(Qt::BlankCursor);
    m_cursorHidden = true;
}

void EditorView::showCursorAfterDrawing() {
    if (!m_cursorHidden)
        return;
    QApplication::restoreOverrideCursor();
    m_cursorHidden = false;
}

void EditorView::updateCursor(QPointF p) {
    if (m_toolbar.covers(p)) {
        setCursor(Qt::ArrowCursor);
    } else if (const auto edges = handleEdgesAt(p)) {
        // A corner handle carries two edges, equals none of these single ones, and so gets the
        // cross.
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

// Beeps when there is no selection or no area fit for scrolling. With an area but no
// onScrollCapture set, it returns silently.
void EditorView::requestScrollCapture() {
    m_textField.commit();
    if (m_selection) {
        if (const auto area = scrollCaptureArea(*m_selection, bounds())) {
            if (onScrollCapture)
                onScrollCapture(*area);
            return;
        }
    }
    QApplication::beep();
}

void EditorView::selectTool(Tool tool) {
    m_textField.commit();
    m_marks.tool = tool;
    refreshToolbarState();
}

// The colour is kept for later marks in either case. While text is being typed it goes to the
// field, otherwise to m_marks.
void EditorView::applyColor(const QColor& color) {
    m_marks.color = color;
    if (m_textField.isOpen()) {
        m_textField.setColor(color);
    } else {
        m_marks.applyColor(color);
        update();
    }
    refreshToolbarState();
}

void EditorView::applyLineWidth(double width) {
    // An open text field has no line width, so the value is only remembered for later marks.
    if (m_textField.isOpen()) {
        m_marks.lineWidth = width;
        return;
    }
    m_marks.applyLineWidth(width);
    update();
}

void EditorView::applyFontSize(double size) {
    if (!m_textField.isOpen()) {
        m_marks.applyFontSize(size);
        update();
        return;
    }
    m_marks.fontSize = size;
    m_textField.setFontSize(size);
}

// A value of 8 gives line width 8 and font size 26.
void EditorView::applySizeValue(double v) {
    applyLineWidth(v);
    applyFontSize(2 * v + 10);
}

void EditorView::undo() {
    if (!m_marks.undo()) {
        QApplication::beep();
        return;
    }
    // The marks have just changed beneath an open text field, so it is brought in line before the
    // toolbar and the view are refreshed.
    m_textField.followEditedMark();
    refreshToolbarState();
    update();
}

void EditorView::redo() {
    if (!m_marks.redo()) {
        QApplication::beep();
        return;
    }
    m_textField.followEditedMark();
    refreshToolbarState();
    update();
}

void EditorView::deleteSelectedMark() {
    // The open field is tested first, so no mark is deleted while text is being typed.
    if (m_textField.isOpen() || !m_marks.deleteSelectedMark()) {
        QApplication::beep();
        return;
    }
    refreshToolbarState();
    update();
}

void EditorView::showToolbar() {
    // Must come first: it builds the panel, and the two calls after it do nothing without one.
    m_toolbar.show();
    refreshToolbarState();
    positionToolbar();
}

void EditorView::positionToolbar() {
    if (m_selection)
        m_toolbar.followSelection(*m_selection);
}

void EditorView::refreshToolbarState() {
    m_toolbar.showChoices(m_marks.tool, m_marks.color, currentSizeValue());
}

void EditorView::finish() {
    if (onFinish)
        onFinish();
}

void EditorView::paintEvent(QPaintEvent*) {
    traceCaptureStep("paint started");
    QPainter painter(this);
    // Without a selection the offered window is drawn in its place, in the look of a selection
    // being dragged. `current` and `layer` point into this view's members.
    drawEditor(painter, EditorScene{
                            .screenImage = m_image,
                            .veiledScreen = m_veiledScreen,
                            .bounds = bounds(),
                            .selection = m_selection ? m_selection : m_offered,
                            .isSelecting = isSelecting() || !m_selection,
                            .annotations = annotations(),
                            .current = current() ? &*current() : nullptr,
                            .selectedIndex = m_marks.selectedIndex(),
                            .editingIndex = m_marks.editingIndex,
                            .layer = &m_marksLayer,
                        });
    traceCaptureStep("paint done");
    // The veiled copy is made once the event loop is free again, so the first frame does not wait
    // for it. Several paints may queue a timer before the first fires, hence the second check;
    // with `this` as context, none runs after the view is gone.
    if (m_veiledScreen.isNull())
        QTimer::singleShot(0, this, [this] {
            if (m_veiledScreen.isNull())
                m_veiledScreen = makeVeiledScreen(m_image);
        });
}
