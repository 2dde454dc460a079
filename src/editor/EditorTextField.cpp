// The in-place text field of the editor: typing a new text mark, or re-editing
// one after a double click.
#include "annotation/Geometry.h"
#include "editor/EditorView.h"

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

void EditorView::beginTextEditing(const QString& text, const QColor& color, QPointF point,
                                  double fontSize) {
    auto* field = new QLineEdit(this);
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
    m_textField = field;
    m_textOrigin = point;
    m_textColor = color;
    m_textFontSize = fontSize;
    if (!text.isEmpty())
        fitTextField();
    connect(field, &QLineEdit::textChanged, this, [this] { fitTextField(); });
    field->installEventFilter(this);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
}

void EditorView::beginEditingExistingText(int index) {
    const Annotation mark = annotations()[index];
    m_marks.editingIndex = index;
    m_editedMark = mark;
    beginTextEditing(mark.text, mark.color, mark.points.value(0), mark.fontSize);
    update();
}

void EditorView::fitTextField() {
    if (!m_textField)
        return;
    const QString shown = m_textField->text().isEmpty() ? placeholder : m_textField->text();
    const int fitted = int(std::ceil(measureText(shown, m_textField->font()).width())) + 8;
    m_textField->resize(std::max(minimumFieldWidth, fitted), m_textField->height());
}

void EditorView::applyFontSize(double size) {
    if (!m_textField) {
        m_marks.applyFontSize(size);
        update();
        return;
    }
    m_marks.fontSize = size;
    m_textFontSize = size;
    styleField(m_textField, m_textColor, size);
    m_textField->resize(m_textField->width(), int(size) + 8);
    fitTextField();
}

void EditorView::commitTextEditing() {
    if (!m_textField)
        return;
    const QString text = m_textField->text().trimmed();
    const std::optional<Annotation> edited = std::exchange(m_editedMark, std::nullopt);
    const std::optional<int> index = edited ? indexOfEditedMark(*edited) : std::nullopt;
    m_marks.editingIndex.reset();
    if (!edited) {
        if (!text.isEmpty()) {
            Annotation mark;
            mark.tool = Tool::text;
            mark.color = m_textColor;
            mark.width = m_marks.lineWidth;
            mark.points = {m_textOrigin};
            mark.text = text;
            mark.fontSize = m_textFontSize;
            m_marks.appendText(mark);
        }
    } else if (index) {
        m_marks.updateText(*index, text, m_textColor, m_textFontSize);
    }
    // Else an undo or redo from the toolbar took the mark away: the typing
    // goes with it rather than into another mark.
    closeTextField();
    refreshToolbarState();
}

void EditorView::cancelTextEditing() {
    if (!m_textField)
        return;
    m_marks.editingIndex.reset();
    m_editedMark.reset();
    closeTextField();
}

void EditorView::closeTextField() {
    QLineEdit* field = std::exchange(m_textField, nullptr);
    field->removeEventFilter(this);
    field->disconnect(this);
    field->hide();
    field->deleteLater();
    setFocus(Qt::OtherFocusReason);
    update();
}

// An undo or redo swaps the whole list: the mark being re-edited is found
// again by what it was when editing began, wherever it now sits.
std::optional<int> EditorView::indexOfEditedMark(const Annotation& edited) const {
    const QList<Annotation>& marks = annotations();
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

void EditorView::followEditedMark() {
    if (m_editedMark)
        m_marks.editingIndex = indexOfEditedMark(*m_editedMark);
}

bool EditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_textField && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleKeyEvent(key))
            return true;
        // Tab would pass the focus on to the toolbar or the view, and the
        // field, still open, would hear no more keys.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return true;
        if (key->key() == Qt::Key_Escape) {
            cancelTextEditing();
            return true;
        }
        // Return is taken here rather than through returnPressed: QLineEdit leaves
        // the key unaccepted, and the editor would then treat it as "copy link".
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commitTextEditing();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
