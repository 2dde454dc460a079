// The output actions: render the selection at the screen's pixel size and copy,
// save or upload it.
#include "editor/EditorOutputs.h"
#include "editor/EditorView.h"

#include <QApplication>

void EditorView::copyImageAndFinish() {
    commitTextEditing();
    QApplication::beep();
}

void EditorView::copyLinkAndFinish() {
    commitTextEditing();
    QApplication::beep();
}

void EditorView::saveAndFinish() {
    commitTextEditing();
    QApplication::beep();
}
