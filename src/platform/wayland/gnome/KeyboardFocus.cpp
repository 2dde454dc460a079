// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/gnome/KeyboardFocus.h"

#include <QGuiApplication>
#include <QWindow>

// Passes Qt's focus changes on as gained() when a window gets the keyboard; a change to null, when
// none has it, stays silent.
QtKeyboardFocus::QtKeyboardFocus(QObject* parent) : KeyboardFocus(parent) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window)
            Q_EMIT gained();
    });
}

bool QtKeyboardFocus::held() const {
    return QGuiApplication::focusWindow() != nullptr;
}
