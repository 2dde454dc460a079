// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Desktop.h"

#include <QGuiApplication>
#include <QScreen>

// The application's own screens with a pointer the test puts where it likes.
// `listed` can leave screens out, as when one is unplugged.
class FakeDesktop final : public Desktop {
public:
    QPoint pointerPosition() const override { return pointer; }
    QList<QScreen*> screens() const override { return listed; }
    QScreen* primaryScreen() const override { return primary; }

    static QScreen* named(const QString& name) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == name)
                return screen;
        }
        return nullptr;
    }
    void pointAt(const QString& screenName, QPoint offset = {20, 20}) {
        pointer = named(screenName)->geometry().topLeft() + offset;
    }

    QPoint pointer;
    QList<QScreen*> listed = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
};
