// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorTextField.h"

#include "annotation/Geometry.h"
#include "editor/MarkEditing.h"

#include <cmath>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
constexpr int initialFieldWidth = 200;
constexpr int minimumFieldWidth = 60;
const QString placeholder = QStringLiteral("Type\u2026");

void styleField(QLineEdit* field, const QColor& color, double fontSize) {
    field->setFont(textMarkFont(fontSize));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 140));
    field->setPalette(palette);
}
} // namespace

EditorTextField::EditorTextField(QWidget* view, MarkEditing& marks, Host& host)
    : m_view(view), m_marks(marks), m_host(host) {}

void EditorTextField::begin(const QString& text, const QColor& color, QPointF point,
                            double fontSize) {
    auto* field = new QLineEdit(m_view);
    field->setFrame(false);
    field->setAttribute(Qt::WA_TranslucentBackground);
    field->setAutoFillBackground(false);
    // The field's text must sit where the mark will draw it: anchor + (2, 1).
    field->setTextMargins(0, 0, 0, 0);
    field->setContentsMargins(0, 0, 0, 0);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px 0px; }"));
    // At the top: centred, the line would sit a pixel or two off the stored mark.
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    field->setPlaceholderText(placeholder);
    // Qt 6.4 does not read the placeholder as the field's name.
    field->setAccessibleName(placeholder);
    styleField(field, color, fontSize);
    field->setText(text);
    field->setGeometry(QRect(point.toPoint(), QSize(initialFieldWidth, int(fontSize) + 8)));
    m_field = field;
    m_origin = point;
    m_color = color;
    m_fontSize = fontSize;
    if (!text.isEmpty())
        fit();
    connect(field, &QLineEdit::textChanged, this, [this] { fit(); });
    field->installEventFilter(this);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
}

void EditorTextField::beginEditing(int index) {
    const Annotation mark = m_marks.annotations()[index];
    m_marks.editingIndex = index;
    m_editedMark = mark;
    begin(mark.text, mark.color, mark.points.value(0), mark.fontSize);
    m_view->update();
}

void EditorTextField::fit() {
    if (!m_field)
        return;
    const QString shown = m_field->text().isEmpty() ? placeholder : m_field->text();
    const int fitted = int(std::ceil(measureText(shown, m_field->font()).width())) + 8;
    m_field->resize(std::max(minimumFieldWidth, fitted), m_field->height());
}

void EditorTextField::setColor(const QColor& color) {
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, color);
    m_field->setPalette(palette);
    m_color = color;
}

void EditorTextField::setFontSize(double size) {
    m_fontSize = size;
    styleField(m_field, m_color, size);
    m_field->resize(m_field->width(), int(size) + 8);
    fit();
}

void EditorTextField::commit() {
    if (!m_field)
        return;
    const QString text = m_field->text().trimmed();
    const std::optional<Annotation> edited = std::exchange(m_editedMark, std::nullopt);
    const std::optional<int> index = edited ? indexOfEditedMark(*edited) : std::nullopt;
    m_marks.editingIndex.reset();
    if (!edited) {
        if (!text.isEmpty()) {
            Annotation mark;
            mark.tool = Tool::text;
            mark.color = m_color;
            mark.width = m_marks.lineWidth;
            mark.points = {m_origin};
            mark.text = text;
            mark.fontSize = m_fontSize;
            m_marks.appendText(mark);
        }
    } else if (index) {
        m_marks.updateText(*index, text, m_color, m_fontSize);
    }
    // Else an undo or redo from the toolbar took the mark away: the typing
    // goes with it rather than into another mark.
    close();
    m_host.textCommitted();
}

void EditorTextField::cancel() {
    if (!m_field)
        return;
    m_marks.editingIndex.reset();
    m_editedMark.reset();
    close();
}

void EditorTextField::close() {
    QLineEdit* field = std::exchange(m_field, nullptr);
    field->removeEventFilter(this);
    field->disconnect(this);
    field->hide();
    field->deleteLater();
    m_view->setFocus(Qt::OtherFocusReason);
    m_view->update();
}

// An undo or redo swaps the whole list: the mark being re-edited is found
// again by what it was when editing began, wherever it now sits.
std::optional<int> EditorTextField::indexOfEditedMark(const Annotation& edited) const {
    const QList<Annotation>& marks = m_marks.annotations();
    const auto same = [&](int i) {
        return marks[i].tool == Tool::text && marks[i].points == edited.points &&
               marks[i].text == edited.text;
    };
    if (const std::optional<int> at = m_marks.editingIndex; at && *at < marks.size() && same(*at))
        return at;
    for (int i = 0; i < marks.size(); ++i)
        if (same(i))
            return i;
    return std::nullopt;
}

void EditorTextField::followEditedMark() {
    if (m_editedMark)
        m_marks.editingIndex = indexOfEditedMark(*m_editedMark);
}

bool EditorTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_host.handleKeyEvent(key))
            return true;
        // Tab would pass the focus on to the toolbar or the view, and the
        // field, still open, would hear no more keys.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return true;
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        // Return is taken here rather than through returnPressed: QLineEdit leaves
        // the key unaccepted, and the editor would then treat it as "copy link".
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commit();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
