// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// sway's IPC framing (the i3 one): the magic "i3-ipc", the payload's length
// and the message type as 32-bit integers in the machine's byte order, then
// the payload. Commands go as RUN_COMMAND and are answered with a message of
// the same type whose payload is a JSON array, one {success, error} per
// command.
namespace sway_ipc {

inline constexpr quint32 runCommand = 0;
inline constexpr quint32 subscribe = 2;
inline constexpr quint32 getOutputs = 3;
// Events of a subscription have the high bit set.
inline constexpr quint32 bindingEvent = 0x80000005;
inline constexpr int headerSize = 14;

QByteArray encode(quint32 type, const QByteArray& payload);

struct Message {
    quint32 type = 0;
    QByteArray payload;
};

// The first whole message at the start of `buffer`, removed from it; none
// while it is incomplete. A buffer that does not start with the magic is
// not sway's and is `malformed`.
struct Decoded {
    std::optional<Message> message;
    bool malformed = false;
};
Decoded takeMessage(QByteArray& buffer);

struct CommandResult {
    bool success = false;
    QString error;
};

// The results of a RUN_COMMAND reply; none when it is not a JSON array of
// objects.
std::optional<QList<CommandResult>> commandResults(const QByteArray& payload);

// The command of the binding that ran, from a binding event; none for any
// other event or payload.
std::optional<QString> ranBindingCommand(const QByteArray& payload);

// The rectangle, in the layout's logical coordinates, of the output that has
// the focus in a GET_OUTPUTS reply; none when no active output has it.
std::optional<QRect> focusedOutputRect(const QByteArray& payload);

} // namespace sway_ipc
