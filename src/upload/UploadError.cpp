// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploadError.h"

// The status stays 0 for this kind: the cause is in networkError() and the text.
UploadError UploadError::transport(QNetworkReply::NetworkError code, QString description) {
    UploadError error(Kind::transport);
    error.m_networkError = code;
    error.m_detail = std::move(description);
    return error;
}

// The prefix goes in here because description() returns the detail of this kind as it stands;
// networkError() stays NoError.
UploadError UploadError::refusedAddress(QString why) {
    UploadError error(Kind::refusedAddress);
    error.m_detail = QStringLiteral("Upload address refused. ") + why;
    return error;
}

QString UploadError::description() const {
    switch (m_kind) {
    case Kind::server:
        return QStringLiteral("Upload failed (HTTP %1)").arg(m_status);
    case Kind::dailyLimit:
        return QStringLiteral("Daily upload limit reached");
    case Kind::blocked:
        return QStringLiteral("Uploads are blocked for this computer");
    case Kind::tooLarge:
        return QStringLiteral("Image is too large to upload");
    case Kind::badResponse:
        return QStringLiteral("Server returned a bad link");
    case Kind::transport:
    case Kind::refusedAddress:
        return m_detail;
    }
    // Reached only by a value outside the enum. Leaving out a default case lets compilers warn
    // when a new kind is not handled above.
    return {};
}
