// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/ActiveOutputDesktop.h"

// Answers the pointer question with the centre of the compositor's active output and leaves the
// rest to a fallback desktop. The output is asked anew at each pointerPosition() call, and is
// given the fallback's screens to work from.
ActiveOutputDesktop::ActiveOutputDesktop(std::unique_ptr<ActiveOutput> activeOutput,
                                         std::unique_ptr<Desktop> fallback)
    : m_activeOutput(std::move(activeOutput)), m_fallback(std::move(fallback)) {}

QPoint ActiveOutputDesktop::pointerPosition() const {
    if (const std::optional<QRect> active = m_activeOutput->rect(m_fallback->screens()))
        return active->center();
    return m_fallback->pointerPosition();
}

QList<QScreen*> ActiveOutputDesktop::screens() const {
    return m_fallback->screens();
}

QScreen* ActiveOutputDesktop::primaryScreen() const {
    return m_fallback->primaryScreen();
}
