// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/MarkEditing.h"

#include "annotation/Geometry.h"

#include <algorithm>

std::optional<int> MarkEditing::validSelectedIndex() const {
    // Checked on each use, since setAnnotations replaces the list and leaves the stored index as
    // it was.
    if (m_selectedIndex && *m_selectedIndex >= 0 && *m_selectedIndex < m_annotations.size())
        return m_selectedIndex;
    return std::nullopt;
}

std::optional<int> MarkEditing::annotationIndexAt(QPointF p) const {
    // New marks are appended and so lie on top, which is why the walk starts at the end. An empty
    // editingIndex differs from every i and skips nothing.
    for (int i = int(m_annotations.size()) - 1; i >= 0; --i)
        if (i != editingIndex && hits(m_annotations[i], p))
            return i;
    return std::nullopt;
}

// One above the highest number in the list, not the count of counters: 1, 2 and 5 give 6, and a
// list without counters gives 1.
qint64 MarkEditing::nextCounterNumber() const {
    qint64 highest = 0;
    for (const Annotation& a : m_annotations)
        if (a.tool == Tool::counter)
            highest = std::max(highest, a.number);
    return highest + 1;
}

double MarkEditing::currentSizeValue() const {
    const auto index = validSelectedIndex();
    if (!index)
        return lineWidth;
    const Annotation& mark = m_annotations[*index];
    // Puts a font size on the line width scale: the default 18 gives (18 - 10) / 2 = 4, the
    // default line width.
    if (mark.tool == Tool::text || mark.tool == Tool::counter)
        return (mark.fontSize - 10) / 2;
    // applyLineWidth leaves a blur mark's own width alone, so the shared value is the one that
    // follows the control.
    if (mark.tool == Tool::blur)
        return lineWidth;
    return mark.width;
}

void MarkEditing::selectMark(std::optional<int> index) {
    m_selectedIndex = index;
    // The next style change belongs to the newly selected mark and needs a snapshot of its own.
    m_styleHistoryPushed = false;
}

void MarkEditing::clearSelection() {
    selectMark(std::nullopt);
}

MarkEditing::PressResult MarkEditing::press(QPointF p, int clickCount) {
    const auto picked = annotationIndexAt(p);
    selectMark(picked);
    if (picked) {
        if (clickCount > 1 && m_annotations[*picked].tool == Tool::text)
            return PressResult::reeditText;
        m_movingIndex = picked;
        m_didMove = false;
        // Each drag step starts from these points and the press position, so offsets never add up
        // from event to event.
        m_movingOriginalPoints = m_annotations[*picked].points;
        m_moveOffset = p;
        m_moveGeneration = m_generation;
        return PressResult::pickedMark;
    }
    if (tool == Tool::text)
        return PressResult::openText;
    Annotation mark;
    mark.tool = tool;
    mark.color = color;
    mark.width = lineWidth;
    if (tool == Tool::counter) {
        mark.points = {p};
        mark.fontSize = fontSize;
        mark.number = nextCounterNumber();
    } else {
        // Both ends start at the press, so drag can overwrite points[1] without checking the
        // length.
        mark.points = {p, p};
    }
    m_current = mark;
    return PressResult::startedMark;
}

void MarkEditing::drag(QPointF p) {
    if (m_current) {
        switch (m_current->tool) {
        case Tool::pen:
        case Tool::marker:
            m_current->points.append(p);
            break;
        case Tool::counter:
            m_current->points[0] = p;
            break;
        default:
            m_current->points[1] = p;
            break;
        }
        return;
    }
    // Any history step since the last recorded generation ends the writing, as the index may now
    // name another mark.
    if (!m_movingIndex || m_moveGeneration != m_generation ||
        *m_movingIndex >= m_annotations.size())
        return;
    // The snapshot waits for the first real movement, so a click that only selects adds no undo
    // step.
    if (!m_didMove) {
        pushHistory();
        // pushHistory has just raised the generation; without recording it again the next drag
        // event would stop this move.
        m_moveGeneration = m_generation;
        m_didMove = true;
    }
    // Pressed at (10, 10) and now at (15, 12), every original point shifts by (5, 2).
    const QPointF d = p - m_moveOffset;
    QList<QPointF> moved = m_movingOriginalPoints;
    for (QPointF& point : moved)
        point += d;
    m_annotations[*m_movingIndex].points = std::move(moved);
}

bool MarkEditing::releaseDrawing() {
    if (!m_current)
        return false;
    // Emptied before the test, so drawing is over even when the mark is thrown away.
    const Annotation mark = *std::exchange(m_current, std::nullopt);
    if (!isMeaningful(mark))
        return false;
    pushHistory();
    m_annotations.append(mark);
    selectMark(int(m_annotations.size()) - 1);
    return true;
}

// Call this before changing the list, as it stores the state to return to. A new change also drops
// everything that could be redone.
void MarkEditing::pushHistory() {
    m_history.append(m_annotations);
    m_future.clear();
    ++m_generation;
}

bool MarkEditing::undo() {
    if (m_history.isEmpty())
        return false;
    // The list being left moves to the other stack, so redo can bring it back.
    m_future.append(std::exchange(m_annotations, m_history.takeLast()));
    ++m_generation;
    // The selected index referred to the list just replaced.
    clearSelection();
    return true;
}

bool MarkEditing::redo() {
    if (m_future.isEmpty())
        return false;
    m_history.append(std::exchange(m_annotations, m_future.takeLast()));
    ++m_generation;
    clearSelection();
    return true;
}

bool MarkEditing::deleteSelectedMark() {
    const auto index = validSelectedIndex();
    if (!index)
        return false;
    pushHistory();
    m_annotations.removeAt(*index);
    clearSelection();
    return true;
}

// Groups the many values of one slider or colour gesture into one undo step, until
// beginStyleGesture or selectMark clears the flag.
void MarkEditing::pushStyleSnapshotOnce() {
    if (m_styleHistoryPushed)
        return;
    pushHistory();
    // A style change is not a list swap: a move in progress may go on.
    m_moveGeneration = m_generation;
    m_styleHistoryPushed = true;
}

void MarkEditing::applyColor(const QColor& c) {
    color = c;
    if (const auto index = validSelectedIndex()) {
        pushStyleSnapshotOnce();
        m_annotations[*index].color = c;
    }
}

void MarkEditing::applyLineWidth(double v) {
    lineWidth = v;
    if (const auto index = validSelectedIndex()) {
        pushStyleSnapshotOnce();
        Annotation& mark = m_annotations[*index];
        if (mark.tool != Tool::text && mark.tool != Tool::counter && mark.tool != Tool::blur)
            mark.width = v;
    }
}

void MarkEditing::applyFontSize(double f) {
    fontSize = f;
    if (const auto index = validSelectedIndex()) {
        pushStyleSnapshotOnce();
        Annotation& mark = m_annotations[*index];
        if (mark.tool == Tool::text || mark.tool == Tool::counter)
            mark.fontSize = f;
    }
}

void MarkEditing::appendText(const Annotation& mark) {
    pushHistory();
    m_annotations.append(mark);
    selectMark(int(m_annotations.size()) - 1);
}

bool MarkEditing::updateText(int index, const QString& text, const QColor& textColor, double size) {
    if (index < 0 || index >= m_annotations.size() || m_annotations[index].tool != Tool::text)
        return false;
    const Annotation& mark = m_annotations[index];
    // Closing the field without a change succeeds but must not add an undo step or clear the redo
    // list.
    if (mark.text == text && mark.color == textColor && mark.fontSize == size)
        return true;
    pushHistory();
    if (text.isEmpty()) {
        m_annotations.removeAt(index);
        m_selectedIndex.reset();
    } else {
        // Looked up again because the list now shares its data with the snapshot: this access
        // detaches it, while `mark` still refers to the snapshot's copy.
        Annotation& edited = m_annotations[index];
        edited.text = text;
        edited.color = textColor;
        edited.fontSize = size;
    }
    return true;
}
