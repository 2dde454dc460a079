// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

// Answers each call from what Qt's application object knows at that moment; nothing is kept
// between calls.
QPoint QtDesktop::pointerPosition() const {
    return QCursor::pos();
}

QList<QScreen*> QtDesktop::screens() const {
    return QGuiApplication::screens();
}

QScreen* QtDesktop::primaryScreen() const {
    return QGuiApplication::primaryScreen();
}
