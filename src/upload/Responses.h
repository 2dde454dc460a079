// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The JSON bodies of the service's successful answers. Members not listed are
// ignored; a missing or non-string member makes the whole answer unusable.

struct RegisterResponse {
    QString key;
    static std::optional<RegisterResponse> decode(const QByteArray& json);
};

struct UploadResponse {
    QString id;
    QString url;
    static std::optional<UploadResponse> decode(const QByteArray& json);
};
