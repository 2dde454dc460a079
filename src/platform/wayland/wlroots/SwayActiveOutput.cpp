// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/SwayActiveOutput.h"

#include "platform/wayland/wlroots/SwayIpc.h"

// Asks sway for its outputs at every call and takes the focused one's rectangle from the reply;
// the list of screens is not used.
SwayActiveOutput::SwayActiveOutput(std::unique_ptr<SwayIpcClient> ipc) : m_ipc(std::move(ipc)) {}

std::optional<QRect> SwayActiveOutput::rect(const QList<QScreen*>&) {
    if (const std::optional<QByteArray> reply = m_ipc->request(sway_ipc::getOutputs, {}))
        return sway_ipc::focusedOutputRect(*reply);
    return std::nullopt;
}
