// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"
#include "editor/EditorTextField.h"
#include "editor/EditorTextReading.h"
#include "editor/EditorToolbar.h"
#include "editor/MarkEditing.h"
#include "editor/MarksLayer.h"
#include "editor/SelectionGeometry.h"
#include "editor/SelectionGuide.h"
#include "editor/StoredCapture.h"

#include <functional>
#include <optional>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class EditorOutputs;
class TextRecognizer;

// The full-screen capture editor: the frozen screen, the selection with its
// handles, and the marks drawn inside it. Coordinates are points with the origin
// at the top-left of the captured screen; image pixels are points x scale.
// The text field and the toolbar are parts of their own, each answered by the
// view through its host interface.
class EditorView final : public QWidget,
                         private EditorTextField::Host,
                         private EditorToolbar::Host {
    Q_OBJECT
public:
    // `size` is the screen's size in points, `image` the capture in pixels.
    EditorView(QSizeF size, QImage image, double scale, QWidget* parent = nullptr);
    ~EditorView() override;

    std::function<void()> onFinish;
    std::function<void(QRect)> onScrollCapture;
    // The Pin action: the selection without its marks (its area relative to
    // this view's screen), and as shown, with the marks drawn in. None: the
    // action beeps, as there is nowhere to pin.
    std::function<void(StoredCapture capture, QImage shown)> onPin;
    bool startsScrollOnSelect = false;
    // A script waits for the text (`tavik area --text`): each selection made
    // is read at once, as "Copy text" reads it.
    bool startsTextOnSelect = false;

    // The capture, in pixels, with its devicePixelRatio set to pixels per point:
    // its size in points is the view's (up to half a point less where the
    // screen's points are rounded), so it shows the screen 1:1.
    const QImage& image() const { return m_image; }
    const QImage& screenImage() const { return m_image; }
    double scale() const { return m_scale; }
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_size); }

    std::optional<QRectF> selection() const { return m_selection; }
    void setSelection(std::optional<QRectF> selection);

    // Whole rectangles (the windows on the screen) a click selects, and edges
    // a dragged selection snaps to unless Alt is held; none: plain dragging.
    // Not owned; it must outlive the view or be set back to null.
    void setSelectionGuide(const SelectionGuide* guide);
    // What a click at `p` would select, shown as a selection being dragged
    // is until the pointer moves or a selection is made.
    void offerSelectionAt(QPointF p);
    std::optional<QRectF> offeredSelection() const { return m_offered; }

    // Marks, history and style.
    const MarkEditing& marks() const { return m_marks; }
    const QList<Annotation>& annotations() const { return m_marks.annotations(); }
    void setAnnotations(QList<Annotation> annotations);
    const std::optional<Annotation>& current() const { return m_marks.current(); }
    std::optional<int> selectedIndex() const { return m_marks.selectedIndex(); }
    std::optional<int> editingIndex() const { return m_marks.editingIndex; }
    std::optional<int> movingIndex() const { return m_marks.movingIndex(); }
    std::optional<int> annotationIndexAt(QPointF p) const { return m_marks.annotationIndexAt(p); }
    bool isCursorHidden() const { return m_cursorHidden; }

    void selectTool(Tool tool) override;
    void applyColor(const QColor& color) override;
    void applyLineWidth(double width);
    void applyFontSize(double size);
    // The size slider: line width v and font size 2v + 10.
    void applySizeValue(double v) override;
    void beginStyleGesture() override { m_marks.beginStyleGesture(); }
    double currentSizeValue() const { return m_marks.currentSizeValue(); }
    void undo() override;
    void redo() override;
    void deleteSelectedMark();

    // The in-place text field, or null.
    QLineEdit* textField() const override { return m_textField.field(); }

    // The editor's keys; true when the key was used (and must go no further).
    bool handleKeyEvent(QKeyEvent* event) override;

    // The drags exclude each other; these name the one in progress.
    bool isSelecting() const { return m_drag == Drag::selecting; }
    bool isMovingSelection() const { return m_drag == Drag::movingSelection; }
    Edges resizeEdges() const { return m_drag == Drag::resizing ? m_resizeEdges : Edges(); }

    // Output actions: each commits an open text field, renders, and ends the editor.
    void setOutputs(EditorOutputs* outputs) { m_outputs = outputs; }
    void copyImageAndFinish() override;
    void copyLinkAndFinish() override;
    void saveAndFinish() override;
    void pinAndFinish() override;
    void cancel() override;
    // "Copy text": reads the selection's own pixels (without the marks) on
    // the recognizer's thread while the editor stays usable; the text goes to
    // the clipboard and the editor ends, as the image's copy does. No text
    // keeps the editor open. Escape calls a reading off.
    void setTextRecognizer(TextRecognizer* recognizer) { m_recognizer = recognizer; }
    void copyTextAndFinish() override;
    bool isReadingText() const { return m_textReading.isRunning(); }

    // The toolbar beside the selection; null until first shown.
    QWidget* toolbar() const { return m_toolbar.widget(); }
    bool isToolbarShown() const { return m_toolbar.isShown(); }
    void showToolbar();

    void requestScrollCapture() override;
    void updateCursor(QPointF p);

Q_SIGNALS:
    // The copy action has put `png` on the clipboard; the editor ends next.
    void imageCopied(const QByteArray& png);
    // The text action has put `text` on the clipboard; the editor ends next.
    void textCopied(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Drag { none, selecting, resizing, movingSelection };

    QPointF clampedPoint(const QMouseEvent* event) const;
    std::optional<Edges> handleEdgesAt(QPointF p) const;
    bool isSelectionDrag() const;
    void press(QPointF p, int clickCount);
    void drag(QPointF p);
    void release(QPointF p);
    void markPress(QPointF p, int clickCount);
    void hideCursorForDrawing();
    void showCursorAfterDrawing();
    void positionToolbar();
    void refreshToolbarState();
    void textCommitted() override { refreshToolbarState(); }
    void finish();
    void textRead(const RecognizedText& text);
    void textReadingIsSlow();

    QSizeF m_size;
    QImage m_image;
    QImage m_veiledScreen;
    double m_scale = 1;

    std::optional<QRectF> m_selection;
    std::optional<QPointF> m_dragStart;
    Drag m_drag = Drag::none;
    Edges m_resizeEdges;
    QRectF m_selectionAtDragStart;
    QPointF m_dragAnchor;
    const SelectionGuide* m_guide = nullptr;
    std::optional<QRectF> m_offered;
    std::optional<QRectF> m_offeredAtPress;
    bool m_snapping = true;

    MarkEditing m_marks;
    MarksLayer m_marksLayer;
    bool m_cursorHidden = false;

    // After the marks, which they work on; destroyed before the view's
    // children, their widgets.
    EditorTextField m_textField{this, m_marks, *this};
    EditorToolbar m_toolbar{this, m_size, *this};

    EditorOutputs* m_outputs = nullptr;
    TextRecognizer* m_recognizer = nullptr;
    EditorTextReading m_textReading{[this](const RecognizedText& text) { textRead(text); },
                                    [this] { textReadingIsSlow(); }};
};
