// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's keys. Commands (Ctrl plus a letter) go by the letter the layout
// puts on the key; the others (Return, Escape, Delete) by the key's place,
// which is the same on every layout. Ctrl plays the part of the command key.
#include "editor/EditorView.h"
#include "shortcuts/KeyCodes.h"

#include <QKeyEvent>
#include <QLineEdit>

bool EditorView::handleKeyEvent(QKeyEvent* event) {
    showCursorAfterDrawing();
    const std::optional<quint32> key = virtualKeyCode(*event);
    const bool command = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const std::optional<int> letter = command ? commandLetter(*event) : std::nullopt;

    if (const QLineEdit* field = textField()) {
        if (!shift && letter == Qt::Key_Z && field->text().isEmpty()) {
            m_textField.cancel();
            return true;
        }
        return false; // everything else belongs to the field
    }
    if (command) {
        switch (letter.value_or(0)) {
        case Qt::Key_S:
            saveAndFinish();
            return true;
        case Qt::Key_C:
            shift ? copyTextAndFinish() : copyImageAndFinish();
            return true;
        case Qt::Key_P:
            pinAndFinish();
            return true;
        case Qt::Key_Z:
            shift ? redo() : undo();
            return true;
        default:
            return false;
        }
    }
    if (!key)
        return false;
    switch (*key) {
    case VirtualKey::returnKey:
    case VirtualKey::keypadEnter:
        // Tabbed onto the toolbar, the user presses the focused control; a
        // mouse user never gets there, as no click gives it the focus.
        if (m_toolbar.hasFocusedControl())
            return false;
        copyLinkAndFinish();
        return true;
    case VirtualKey::deleteKey:
    case VirtualKey::forwardDelete:
        deleteSelectedMark();
        return true;
    case VirtualKey::escape:
        // The first Escape calls off a reading of the text; the next cancels.
        if (!m_textReading.cancel())
            cancel();
        return true;
    default:
        return false;
    }
}

void EditorView::keyPressEvent(QKeyEvent* event) {
    if (!handleKeyEvent(event))
        QWidget::keyPressEvent(event);
}
