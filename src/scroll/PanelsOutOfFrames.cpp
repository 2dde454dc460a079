// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/PanelsOutOfFrames.h"

#include "platform/WindowPlacer.h"

#include <QEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <algorithm>

PanelsOutOfFrames::PanelsOutOfFrames(QRect area, QObject* parent) : QObject(parent), m_area(area) {}

PanelsOutOfFrames::~PanelsOutOfFrames() {
    showAfterShot();
}

void PanelsOutOfFrames::place(QWidget& window, QPoint topLeft, WindowPlacer* placer) {
    // What the window shows: its mask where it has one.
    const QRegion drawn = window.mask().isEmpty() ? QRegion(window.rect()) : window.mask();
    m_panels.append({&window, !drawn.translated(topLeft).intersects(m_area), false});
    if (!placer || !window.windowHandle())
        return;
    const QPointer<PanelsOutOfFrames> self(this);
    const QPointer<QWidget> guarded(&window);
    placer->place(*window.windowHandle(), topLeft, [self, guarded] {
        if (Panel* panel = self && guarded ? self->find(*guarded) : nullptr)
            panel->placed = true;
    });
}

PanelsOutOfFrames::Panel* PanelsOutOfFrames::find(const QWidget& window) {
    for (Panel& panel : m_panels)
        if (panel.window == &window)
            return &panel;
    return nullptr;
}

const PanelsOutOfFrames::Panel* PanelsOutOfFrames::find(const QWidget& window) const {
    return const_cast<PanelsOutOfFrames*>(this)->find(window);
}

bool PanelsOutOfFrames::stepsAside(const QWidget& window) const {
    const Panel* panel = find(window);
    return !panel || !panel->offArea || !panel->placed;
}

bool PanelsOutOfFrames::isAside(const QWidget& window) const {
    return std::any_of(m_aside.begin(), m_aside.end(),
                       [&window](const Aside& aside) { return aside.window == &window; });
}

bool PanelsOutOfFrames::hideForShot() {
    for (const Panel& panel : std::as_const(m_panels)) {
        QWidget* window = panel.window;
        if (!window || !window->isVisible() || !stepsAside(*window) || isAside(*window))
            continue;
        m_aside.append({window, window->mask()});
        // Qt repaints only what the mask leaves, and a Wayland compositor
        // shows all of the window, the mask's corners too: they are blanked
        // with the rest, and blank they stay.
        window->clearMask();
        setPaintsTaken(*window, true);
        // With its paint events taken, the see-through window is drawn as
        // nothing at all, and stays where the desktop put it. At once: the
        // shot is taken a moment after.
        window->repaint();
    }
    return !m_aside.isEmpty();
}

void PanelsOutOfFrames::showAfterShot() {
    for (const Aside& aside : std::exchange(m_aside, {})) {
        if (!aside.window)
            continue;
        setPaintsTaken(*aside.window, false);
        aside.window->setMask(aside.mask);
        aside.window->repaint();
    }
}

void PanelsOutOfFrames::setPaintsTaken(QWidget& window, bool taken) {
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : std::as_const(widgets)) {
        if (taken)
            widget->installEventFilter(this);
        else
            widget->removeEventFilter(this);
    }
}

bool PanelsOutOfFrames::eventFilter(QObject* watched, QEvent* event) {
    return event->type() == QEvent::Paint || QObject::eventFilter(watched, event);
}
