// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace sway_ipc {

namespace {

constexpr char magic[] = "i3-ipc";
// Leaves out the terminating zero of the literal, which sizeof would count as a seventh byte.
constexpr int magicSize = 6;

// Appends the integer's bytes as they lie in memory, which gives the machine's own byte order.
void appendUInt32(QByteArray& bytes, quint32 value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

quint32 readUInt32(const QByteArray& bytes, int offset) {
    quint32 value = 0;
    // Copied rather than read through a cast pointer: the length starts at offset 6, which is not
    // aligned for a 32-bit integer. The caller makes sure that four bytes are there.
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

} // namespace

// The length counts the payload alone: 3 bytes of payload give a length of 3 and a message of 6 +
// 4 + 4 + 3 = 17 bytes.
QByteArray encode(quint32 type, const QByteArray& payload) {
    QByteArray bytes(magic, magicSize);
    appendUInt32(bytes, quint32(payload.size()));
    appendUInt32(bytes, type);
    return bytes + payload;
}

Decoded takeMessage(QByteArray& buffer) {
    // Asks whether the magic starts with what has arrived, not the reverse, so a short buffer such
    // as "i3-" or an empty one still counts as incomplete. "i3x" is malformed at once, without
    // waiting for a whole header.
    if (!QByteArray(magic, magicSize).startsWith(buffer.left(magicSize)))
        return {std::nullopt, true};
    if (buffer.size() < headerSize)
        return {};
    const quint32 length = readUInt32(buffer, magicSize);
    // The header check above keeps the difference from going negative, and the 64-bit comparison
    // keeps a huge length huge instead of turning it negative.
    if (quint64(buffer.size() - headerSize) < length)
        return {};
    Message message{readUInt32(buffer, magicSize + 4), buffer.mid(headerSize, qsizetype(length))};
    // The payload was copied out above, before the bytes move. What follows stays as the start of
    // the next message: 20 bytes holding a 17-byte message leave 3.
    buffer.remove(0, headerSize + qsizetype(length));
    return {std::move(message), false};
}

std::optional<QList<CommandResult>> commandResults(const QByteArray& payload) {
    // Text that does not parse gives a null document, which is not an array either.
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (!document.isArray())
        return std::nullopt;
    QList<CommandResult> results;
    for (const QJsonValue& value : document.array()) {
        // One element of another kind rejects the whole reply, not just that element. An object
        // without "success" counts as a failure.
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        results.append({object.value(QLatin1String("success")).toBool(),
                        object.value(QLatin1String("error")).toString()});
    }
    return results;
}

std::optional<QString> ranBindingCommand(const QByteArray& payload) {
    // A payload that is not an object gives an empty one here, whose missing fields fail the test
    // below.
    const QJsonObject event = QJsonDocument::fromJson(payload).object();
    const QJsonValue command =
        event.value(QLatin1String("binding")).toObject().value(QLatin1String("command"));
    if (event.value(QLatin1String("change")).toString() != QLatin1String("run") ||
        !command.isString())
        return std::nullopt;
    return command.toString();
}

std::optional<QRect> focusedOutputRect(const QByteArray& payload) {
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    for (const QJsonValue& value : document.array()) {
        const QJsonObject output = value.toObject();
        // A missing "focused" counts as false, but a missing "active" as true, so only an output
        // expressly marked inactive is skipped.
        if (!output.value(QLatin1String("focused")).toBool() ||
            !output.value(QLatin1String("active")).toBool(true))
            continue;
        const QJsonObject rect = output.value(QLatin1String("rect")).toObject();
        const QRect found(rect.value(QLatin1String("x")).toInt(),
                          rect.value(QLatin1String("y")).toInt(),
                          rect.value(QLatin1String("width")).toInt(),
                          rect.value(QLatin1String("height")).toInt());
        // A missing rect reads as 0 by 0, which is not valid, and the search goes on to the next
        // output.
        if (found.isValid())
            return found;
    }
    return std::nullopt;
}

} // namespace sway_ipc
