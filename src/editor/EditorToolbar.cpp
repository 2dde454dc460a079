// The toolbar beside the selection.
#include "editor/EditorView.h"

QWidget* EditorView::toolbar() const { return m_toolbar; }

bool EditorView::isToolbarShown() const { return m_toolbar && !m_toolbar->isHidden(); }

void EditorView::buildToolbar() {
    m_toolbar = new QWidget(this);
    m_toolbar->resize(480, 72);
}

void EditorView::showToolbar() {
    if (!m_toolbar)
        buildToolbar();
    m_toolbar->show();
    refreshToolbarState();
    positionToolbar();
}

void EditorView::hideToolbar() {
    if (m_toolbar)
        m_toolbar->hide();
}

void EditorView::positionToolbar() {}

void EditorView::refreshToolbarState() {}
