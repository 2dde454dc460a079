// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <optional>
#include <QColor>
#include <QList>

// The marks of one capture, their undo history and the current style, without
// any widget: the editor view forwards its mouse and toolbar events here.
//
// Snapshots are whole copies of the list (Annotation and QList share their data
// until written, so a snapshot costs little until the list changes).
class MarkEditing final {
public:
    // What a press inside the selection asks of the view beyond the model's state.
    enum class PressResult { nothing, pickedMark, reeditText, startedMark, openText };

    // Style
    Tool tool = Tool::arrow;
    QColor color = QColor(255, 59, 48); // the desktop's "system red"
    double lineWidth = 4;
    double fontSize = 18;

    const QList<Annotation>& annotations() const { return m_annotations; }
    void setAnnotations(QList<Annotation> list) { m_annotations = std::move(list); }
    const QList<QList<Annotation>>& history() const { return m_history; }
    const QList<QList<Annotation>>& future() const { return m_future; }
    const std::optional<Annotation>& current() const { return m_current; }
    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    std::optional<int> validSelectedIndex() const;
    std::optional<int> movingIndex() const { return m_movingIndex; }
    bool styleHistoryPushed() const { return m_styleHistoryPushed; }

    // The mark re-edited in an open text field: neither drawn nor pickable.
    std::optional<int> editingIndex;

    std::optional<int> annotationIndexAt(QPointF p) const;
    qint64 nextCounterNumber() const;
    double currentSizeValue() const;

    // Press inside the selection: picks the topmost mark (a double click on text
    // re-edits it) or starts a new mark with the current tool.
    PressResult press(QPointF p, int clickCount);
    void drag(QPointF p);
    // Commits the mark being drawn when it is meaningful; true when one was added.
    bool releaseDrawing();
    void endMove() { m_movingIndex.reset(); }
    bool isDrawing() const { return m_current.has_value(); }
    bool isMovingMark() const { return m_movingIndex.has_value(); }

    void pushHistory();
    bool undo();
    bool redo();
    bool deleteSelectedMark();
    void clearSelection();
    void selectMark(std::optional<int> index);

    void beginStyleGesture() { m_styleHistoryPushed = false; }
    void applyColor(const QColor& c);
    void applyLineWidth(double v);
    void applyFontSize(double f);

    // Adds a committed text mark, selected, after one snapshot.
    void appendText(const Annotation& mark);
    // The text of a re-edited mark: unchanged -> nothing; emptied -> removed.
    // Refuses (false) when `index` no longer names a text mark.
    bool updateText(int index, const QString& text, const QColor& color, double fontSize);

private:
    void pushStyleSnapshotOnce();

    QList<Annotation> m_annotations;
    QList<QList<Annotation>> m_history;
    QList<QList<Annotation>> m_future;
    std::optional<Annotation> m_current;
    std::optional<int> m_selectedIndex;
    bool m_styleHistoryPushed = false;

    std::optional<int> m_movingIndex;
    QList<QPointF> m_movingOriginalPoints;
    QPointF m_moveOffset;
    bool m_didMove = false;
    // The list a move started on. A key that undoes, redoes or deletes while the
    // button is held swaps the list; the move then stops writing instead of
    // moving whatever mark now has that index.
    qsizetype m_moveGeneration = 0;
    qsizetype m_generation = 0;
};
