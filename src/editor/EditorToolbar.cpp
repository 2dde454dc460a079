// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorToolbar.h"

#include "editor/ColorStrip.h"
#include "editor/ToolbarPlacement.h"
#include "widgets/ToolbarControls.h"
#include "widgets/ToolbarIcons.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One row of the tool buttons. Both strings are plain literals that build() decodes as UTF-8;
// `symbol` is the icon name passed to symbolIcon.
struct ToolEntry {
    Tool tool;
    const char* toolTip;
    const char* symbol;
};

// The order here is the order of the buttons from left to right. Each tool may appear once:
// m_toolButtons is keyed by tool, so a second row for the same tool would replace the first button
// there, and showChoices would no longer mark that one.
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

} // namespace

// Only stores what it is given; the widgets come with the first show(). Until then m_panel is
// null, and the other methods treat that as "not shown yet".
EditorToolbar::EditorToolbar(QWidget* view, QSizeF screen, Host& host)
    : m_view(view), m_screen(screen), m_host(host) {}

// Runs once, from show(), while m_panel is still null. It creates the panel, wires each control to
// a Host call, and hands the widgets to the view as their parent.
void EditorToolbar::build() {
    // The controls live inside the view, which deletes them only after this
    // object is gone: a handler acts only while the toolbar, and so the view
    // that holds it, is there.
    const QPointer<EditorToolbar> self(this);
    // Turns a Host method without arguments into a click handler. The call goes through the
    // interface, so &Host::undo reaches the view's override. Calls that carry a tool, colour or
    // size need their own lambda below.
    auto act = [self](void (Host::*action)()) {
        return [self, action] {
            if (self)
                (self->m_host.*action)();
        };
    };

    auto* container = new ToolbarContainer(m_view);
    container->setAccessibleName(QStringLiteral("Editor toolbar"));

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(2);
    for (const ToolEntry& entry : toolEntries) {
        const Tool tool = entry.tool;
        auto* button =
            makeToolbarButton(symbolIcon(text(entry.symbol)), text(entry.toolTip), [self, tool] {
                if (self)
                    self->m_host.selectTool(tool);
            });
        button->setToolChoice();
        // Kept by tool so that showChoices can mark the current one later.
        m_toolButtons[tool] = button;
        row1->addWidget(button);
    }
    // Takes whatever width row 2 leaves over, so the outputs sit at the right end.
    auto* spacer = new QWidget;
    // The minimum keeps a gap between tools and outputs even when row 1 is the wider row and has
    // no width to spare.
    spacer->setMinimumWidth(12);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row1->addWidget(spacer, 1);
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("arrow.down.doc")),
                                      QStringLiteral("Scrolling capture of this area"),
                                      act(&Host::requestScrollCapture)));
    row1->addWidget(makeSeparator(), 0, Qt::AlignVCenter);
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("pin")),
                                      QStringLiteral("Pin (Ctrl+P)"), act(&Host::pinAndFinish)));
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("square.and.arrow.down")),
                                      QStringLiteral("Save (Ctrl+S)"), act(&Host::saveAndFinish)));
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("doc.on.doc")),
                                      QStringLiteral("Copy image (Ctrl+C)"),
                                      act(&Host::copyImageAndFinish)));
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("text.viewfinder")),
                                      QStringLiteral("Copy text (Ctrl+Shift+C)"),
                                      act(&Host::copyTextAndFinish)));
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("link"), accentColor()),
                                      QStringLiteral("Copy link (Enter)"),
                                      act(&Host::copyLinkAndFinish)));
    row1->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("xmark")),
                                      QStringLiteral("Cancel (Esc)"), act(&Host::cancel)));

    auto* history = new QHBoxLayout;
    history->setSpacing(2);
    history->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("arrow.uturn.backward")),
                                         QStringLiteral("Undo (Ctrl+Z)"), act(&Host::undo)));
    history->addWidget(makeToolbarButton(symbolIcon(QStringLiteral("arrow.uturn.forward")),
                                         QStringLiteral("Redo (Ctrl+Shift+Z)"), act(&Host::redo)));

    m_colorStrip = new ColorStripView(act(&Host::beginStyleGesture), [self](const QColor& color) {
        if (self)
            self->m_host.applyColor(color);
    });
    m_colorStrip->setFixedSize(stripWidth, stripHeight);

    m_sizeSlider = new ClosureSlider;
    // The view turns a value v into line width v and font size 2v + 10, so this range covers
    // widths 1 to 16 and font sizes 12 to 42.
    m_sizeSlider->setRange(1, 16);
    m_sizeSlider->setToolTip(QStringLiteral("Size: line width, text and numbers"));
    m_sizeSlider->setAccessibleName(QStringLiteral("Size"));
    m_sizeSlider->setFixedWidth(sliderWidth);
    m_sizeSlider->setFixedHeight(18);
    m_sizeSlider->handler = [self](double v) {
        if (self)
            self->m_host.applySizeValue(v);
    };
    m_sizeSlider->onBegin = act(&Host::beginStyleGesture);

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
    // Ties the panel to the size its layout asks for, which is the size followSelection places it
    // by.
    content->setSizeConstraint(QLayout::SetFixedSize);

    // Watches the view, not the panel, because the view is where the focus lands after a click on
    // a control; see eventFilter.
    m_view->installEventFilter(this);

    // Gives the panel its real size before it is first shown, so the first followSelection can
    // already place it. The corner is only a starting position.
    container->adjustSize();
    container->move(0, 0);
    // Set last: a panel that is not null promises that the strip and the slider exist too, and
    // showChoices uses both without a check.
    m_panel = container;
}

// Asks whether the panel itself was hidden, so it can be true while the view is not on screen;
// covers() uses isVisible(), which also needs the view to be visible.
bool EditorToolbar::isShown() const {
    return m_panel && !m_panel->isHidden();
}

// Later calls reuse the same panel. Raising it puts it above the view's other child widgets.
void EditorToolbar::show() {
    if (!m_panel)
        build();
    m_panel->show();
    m_panel->raise();
}

void EditorToolbar::hide() {
    if (m_panel)
        m_panel->hide();
}

// Does nothing before the first show(), so a caller has to show the toolbar first and place it
// afterwards.
void EditorToolbar::followSelection(const QRectF& selection) {
    if (!m_panel)
        return;
    const QPointF origin = toolbarOrigin(m_panel->size(), selection, m_screen);
    m_panel->move(origin.toPoint());
}

void EditorToolbar::showChoices(Tool tool, const QColor& color, double sizeValue) {
    if (!m_panel)
        return;
    // Sets every button, on or off, so the previous choice is cleared in the same pass.
    for (auto [choice, button] : m_toolButtons)
        button->setSelectedItem(choice == tool);
    m_colorStrip->setSelectedColor(color);
    m_sizeSlider->showValue(sizeValue);
}

// geometry() is in the parent's coordinates, and the parent is the view, so `p` needs no mapping.
bool EditorToolbar::covers(QPointF p) const {
    return m_panel && m_panel->isVisible() && m_panel->geometry().contains(p.toPoint());
}

// With no focused widget in the application the pointer is null and the answer is false.
bool EditorToolbar::hasFocusedControl() const {
    return m_panel && m_panel->isAncestorOf(QApplication::focusWidget());
}

// The toolbar's controls never take the focus, but a click on one still hands it
// to the nearest ancestor that accepts clicks: the view, which would leave an
// open text field no longer typing. The focus goes straight back to the field.
// (A click on the view itself then stores the text and focuses the view.)
bool EditorToolbar::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, which holds only for focus events. Focus that arrives by
    // Tab or from code has another reason and stays with the view.
    if (watched == m_view && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
        if (QLineEdit* field = m_host.textField())
            field->setFocus(Qt::OtherFocusReason);
    }
    // False lets the view handle the event as well; the filter only adds to it.
    return false;
}
