// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Sends real mouse events with fractional positions (QTest's helpers take whole
// pixels) and keeps the button state between them as a user's mouse would.
class MouseDriver {
public:
    explicit MouseDriver(QWidget* target) : m_target(target) {}

    // The keys held down with every event from now on (Alt, Shift, ...).
    void holdModifiers(Qt::KeyboardModifiers modifiers) { m_modifiers = modifiers; }

    void press(QPointF p) {
        m_buttons = Qt::LeftButton;
        send(QEvent::MouseButtonPress, p, Qt::LeftButton);
    }
    void moveTo(QPointF p) { send(QEvent::MouseMove, p, Qt::NoButton); }
    void release(QPointF p) {
        m_buttons = Qt::NoButton;
        send(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    void drag(QPointF from, QPointF to) {
        press(from);
        moveTo(to);
        release(to);
    }
    void click(QPointF p) {
        press(p);
        release(p);
    }
    // What Qt delivers for a double click: press, release, double-click, release.
    void doubleClick(QPointF p) {
        click(p);
        m_buttons = Qt::LeftButton;
        send(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
        release(p);
    }

private:
    void send(QEvent::Type type, QPointF p, Qt::MouseButton button) {
        QMouseEvent event(type, p, m_target->mapToGlobal(p), button, m_buttons, m_modifiers);
        QApplication::sendEvent(m_target, &event);
    }

    QWidget* m_target;
    Qt::MouseButtons m_buttons;
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
};
