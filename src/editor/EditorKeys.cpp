// The editor's keys, matched by physical position (the key where C sits on a US
// keyboard copies, whatever the layout prints on it). Ctrl plays the part of the
// command key.
#include "editor/EditorView.h"
#include "shortcuts/KeyCodes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

bool EditorView::handleKeyEvent(QKeyEvent* event) {
    showCursorAfterDrawing();
    const std::optional<quint32> key = virtualKeyCode(*event);
    const bool command = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;

    if (m_textField) {
        if (command && !shift && key == VirtualKey::z && m_textField->text().isEmpty()) {
            cancelTextEditing();
            return true;
        }
        return false; // everything else belongs to the field
    }
    if (!key)
        return false;
    if (command) {
        switch (*key) {
        case VirtualKey::s:
            saveAndFinish();
            return true;
        case VirtualKey::c:
            copyImageAndFinish();
            return true;
        case VirtualKey::z:
            shift ? redo() : undo();
            return true;
        default:
            return false;
        }
    }
    switch (*key) {
    case VirtualKey::returnKey:
    case VirtualKey::keypadEnter:
        // Tabbed onto the toolbar, the user presses the focused control; a
        // mouse user never gets there, as no click gives it the focus.
        if (m_toolbar && m_toolbar->isAncestorOf(QApplication::focusWidget()))
            return false;
        copyLinkAndFinish();
        return true;
    case VirtualKey::deleteKey:
    case VirtualKey::forwardDelete:
        deleteSelectedMark();
        return true;
    case VirtualKey::escape:
        finish();
        return true;
    default:
        return false;
    }
}

void EditorView::keyPressEvent(QKeyEvent* event) {
    if (!handleKeyEvent(event))
        QWidget::keyPressEvent(event);
}
