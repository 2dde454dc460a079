/*
 * Gives the centre of sway's focused output as the pointer position, asking sway at each call. No
 * reply and a reply without a focused output both lead to the fallback, which also supplies the
 * screens.
 */
#include "platform/wayland/SwayDesktop.h"

#include "platform/wayland/SwayIpc.h"

SwayDesktop::SwayDesktop(std::unique_ptr<SwayIpcClient> ipc, std::unique_ptr<Desktop> fallback)
    : m_ipc(std::move(ipc)), m_fallback(std::move(fallback)) {}

QPoint SwayDesktop::pointerPosition() const {
    if (const std::optional<QByteArray> reply = m_ipc->request(sway_ipc::getOutputs, {})) {
        if (const std::optional<QRect> focused = sway_ipc::focusedOutputRect(*reply))
            return focused->center();
    }
    return m_fallback->pointerPosition();
}

QList<QScreen*> SwayDesktop::screens() const {
    return m_fallback->screens();
}

QScreen* SwayDesktop::primaryScreen() const {
    return m_fallback->primaryScreen();
}
