// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Desktop.h"

#include <QRect>

#include <memory>
#include <optional>

// The output a compositor calls active: the one the pointer is on, where it
// opens whatever the user starts next.
class ActiveOutput {
public:
    virtual ~ActiveOutput() = default;
    // Its rectangle in Qt's global points, given the program's `screens`;
    // none when the compositor does not say.
    virtual std::optional<QRect> rect(const QList<QScreen*>& screens) = 0;
};

// The desktop as a capture on a Wayland compositor sees it. Wayland tells a
// program where the pointer is only while it is over one of the program's
// own windows, and a capture starts while it is over somebody else's, so
// Qt's pointer position is stale there. The compositor's active output is
// the next best answer: the pointer position given is that output's centre;
// the fallback's position stands in when the compositor does not answer.
class ActiveOutputDesktop final : public Desktop {
public:
    ActiveOutputDesktop(std::unique_ptr<ActiveOutput> activeOutput,
                        std::unique_ptr<Desktop> fallback);

    QPoint pointerPosition() const override;
    QList<QScreen*> screens() const override;
    QScreen* primaryScreen() const override;

private:
    std::unique_ptr<ActiveOutput> m_activeOutput;
    std::unique_ptr<Desktop> m_fallback;
};
