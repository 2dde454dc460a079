// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/Responses.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Malformed JSON and valid JSON whose top level is not an object, such as `[1]`, both give
// nothing, so the decoders need not tell them apart.
std::optional<QJsonObject> object(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<RegisterResponse> RegisterResponse::decode(const QByteArray& json) {
    const auto body = object(json);
    // An absent member reads as undefined, which is no string, so this one test covers absent,
    // null and numeric keys. An empty string still passes.
    if (!body || !body->value(QLatin1String("key")).isString())
        return std::nullopt;
    return RegisterResponse{body->value(QLatin1String("key")).toString()};
}

std::optional<UploadResponse> UploadResponse::decode(const QByteArray& json) {
    const auto body = object(json);
    // Only the types are checked here; Uploader::mapUploadAnswer decides whether the url is a
    // usable link.
    if (!body || !body->value(QLatin1String("id")).isString() ||
        !body->value(QLatin1String("url")).isString())
        return std::nullopt;
    return UploadResponse{body->value(QLatin1String("id")).toString(),
                          body->value(QLatin1String("url")).toString()};
}
