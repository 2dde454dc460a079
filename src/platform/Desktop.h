// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>

class QScreen;

// Where the pointer is and which screens there are, in Qt's global points
// (top-left origin, y downward).
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual QPoint pointerPosition() const = 0;
    // In the order the windowing system lists them.
    virtual QList<QScreen*> screens() const = 0;
    virtual QScreen* primaryScreen() const = 0;
};

// The running application's screens and the real pointer.
class QtDesktop final : public Desktop {
public:
    QPoint pointerPosition() const override;
    QList<QScreen*> screens() const override;
    QScreen* primaryScreen() const override;
};
