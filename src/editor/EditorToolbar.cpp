// The toolbar beside the selection: the tools, the outputs, undo and redo, the
// colour strip and the size slider.
#include "editor/ColorStrip.h"
#include "editor/EditorView.h"
#include "editor/ToolbarControls.h"
#include "editor/ToolbarIcons.h"
#include "editor/ToolbarPlacement.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

namespace {

struct ToolEntry {
    Tool tool;
    const char* toolTip;
    const char* symbol;
};

constexpr ToolEntry toolEntries[] = {
    {Tool::arrow, "Arrow", "arrow.up.right"},
    {Tool::line, "Line", "line.diagonal"},
    {Tool::rectangle, "Rectangle", "rectangle"},
    {Tool::pen, "Pen", "pencil.tip"},
    {Tool::marker, "Marker", "highlighter"},
    {Tool::text, "Text", "textformat"},
    {Tool::counter, "Numbered steps", "1.circle"},
    {Tool::blur, "Blur (hide private info)", "eye.slash"},
};

constexpr int stripWidth = 180;
constexpr int stripHeight = 16;
constexpr int sliderWidth = 110;
constexpr QSize sizeSymbolSize(16, 18);

// Dimmed like secondary text on a dark panel.
QColor secondaryLabelColor() {
    return QColor(255, 255, 255, 140);
}

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// The toolbar's controls never take the focus, but a click on one still hands it
// to the nearest ancestor that accepts clicks: the editor, which would leave an
// open text field no longer typing. The focus goes straight back to the field.
// (A click on the editor itself then stores the text and focuses the editor.)
class TextFieldKeepsFocus final : public QObject {
public:
    explicit TextFieldKeepsFocus(EditorView* editor) : QObject(editor), m_editor(editor) {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_editor && event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
            if (QLineEdit* field = m_editor->textField())
                field->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    EditorView* m_editor;
};

} // namespace

QWidget* EditorView::toolbar() const {
    return m_toolbar;
}

bool EditorView::isToolbarShown() const {
    return m_toolbar && !m_toolbar->isHidden();
}

void EditorView::buildToolbar() {
    // The toolbar lives inside the editor, but its handlers must not keep a
    // finished editor alive or act on one that is gone.
    const QPointer<EditorView> editor(this);
    auto act = [editor](void (EditorView::*action)()) {
        return [editor, action] {
            if (editor)
                (editor->*action)();
        };
    };

    auto* container = new ToolbarContainer(this);
    container->setAccessibleName(QStringLiteral("Editor toolbar"));

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(2);
    for (const ToolEntry& entry : toolEntries) {
        const Tool tool = entry.tool;
        auto* button =
            makeToolbarButton(symbolIcon(text(entry.symbol)), text(entry.toolTip), [editor, tool] {
                if (editor)
                    editor->selectTool(tool);
            });
        button->setToolChoice();
        m_toolButtons[tool] = button;
        row1->addWidget(button);
    }
    // Takes whatever width row 2 leaves over, so the outputs sit at the right end.
    auto* spacer = new QWidget;
    spacer->setMinimumWidth(12);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row1->addWidget(spacer, 1);
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("arrow.down.doc")),
                                      QStringLiteral("Scrolling capture of this area"),
                                      act(&EditorView::requestScrollCapture)));
    row1->addWidget(makeSeparator(), 0, Qt::AlignVCenter);
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("square.and.arrow.down")),
                                      QStringLiteral("Save (Ctrl+S)"),
                                      act(&EditorView::saveAndFinish)));
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("doc.on.doc")),
                                      QStringLiteral("Copy image (Ctrl+C)"),
                                      act(&EditorView::copyImageAndFinish)));
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("link"), accentColor()),
                                      QStringLiteral("Copy link (Enter)"),
                                      act(&EditorView::copyLinkAndFinish)));
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("xmark")),
                                      QStringLiteral("Cancel (Esc)"), act(&EditorView::cancel)));

    auto* history = new QHBoxLayout;
    history->setSpacing(2);
    history->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("arrow.uturn.backward")),
                                         QStringLiteral("Undo (Ctrl+Z)"), act(&EditorView::undo)));
    history->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("arrow.uturn.forward")),
                                         QStringLiteral("Redo (Ctrl+Shift+Z)"),
                                         act(&EditorView::redo)));

    m_colorStrip = new ColorStripView(
        [editor] {
            if (editor)
                editor->beginStyleGesture();
        },
        [editor](const QColor& color) {
            if (editor)
                editor->applyColor(color);
        });
    m_colorStrip->setFixedSize(stripWidth, stripHeight);

    m_sizeSlider = new ClosureSlider;
    m_sizeSlider->setRange(1, 16);
    m_sizeSlider->showValue(m_marks.lineWidth);
    m_sizeSlider->setToolTip(QStringLiteral("Size: line width, text and numbers"));
    m_sizeSlider->setAccessibleName(QStringLiteral("Size"));
    m_sizeSlider->setFixedWidth(sliderWidth);
    m_sizeSlider->setFixedHeight(18);
    m_sizeSlider->handler = [editor](double v) {
        if (editor)
            editor->applySizeValue(v);
    };
    m_sizeSlider->onBegin = [editor] {
        if (editor)
            editor->beginStyleGesture();
    };

    auto* row2 = new QHBoxLayout;
    row2->setSpacing(8);
    row2->addLayout(history);
    row2->addWidget(m_colorStrip);
    row2->addWidget(
        new SymbolView(symbolIcon(QStringLiteral("textformat.size.smaller"), secondaryLabelColor()),
                       sizeSymbolSize));
    row2->addWidget(m_sizeSlider);
    row2->addWidget(
        new SymbolView(symbolIcon(QStringLiteral("textformat.size.larger"), secondaryLabelColor()),
                       sizeSymbolSize));
    // Row 1 sets the width; row 2 keeps to the left.
    row2->addStretch(1);

    auto* content = new QVBoxLayout(container);
    content->setSpacing(4);
    content->setContentsMargins(6, 4, 6, 6);
    content->addLayout(row1);
    content->addLayout(row2);
    content->setSizeConstraint(QLayout::SetFixedSize);

    new TextFieldKeepsFocus(this);

    container->adjustSize();
    container->move(0, 0);
    m_toolbar = container;
}

void EditorView::showToolbar() {
    if (!m_toolbar)
        buildToolbar();
    m_toolbar->show();
    m_toolbar->raise();
    refreshToolbarState();
    positionToolbar();
}

void EditorView::hideToolbar() {
    if (m_toolbar)
        m_toolbar->hide();
}

void EditorView::positionToolbar() {
    if (!m_toolbar || !m_selection)
        return;
    const QPointF origin = toolbarOrigin(m_toolbar->size(), *m_selection, m_size);
    m_toolbar->move(origin.toPoint());
}

void EditorView::refreshToolbarState() {
    if (!m_toolbar)
        return;
    for (auto [tool, button] : m_toolButtons)
        button->setSelectedItem(tool == m_marks.tool);
    m_colorStrip->setSelectedColor(m_marks.color);
    m_sizeSlider->showValue(currentSizeValue());
}
