// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/UploadSettingsRules.h"

#include "upload/ServiceAddress.h"

#include <QFileInfo>
#include <QSslCertificate>

namespace upload_settings {

// Checks the two upload fields before they are stored, each function returning the text to show to
// the user or nothing when the value is acceptable.
std::optional<QString> baseUrlProblem(const QString& text) {
    return serviceAddressProblem(text);
}

std::optional<QString> caFileProblem(const QString& path) {
    // Spaces alone count as empty, and the checks below trim the path in the same way.
    if (path.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(path.trimmed());
    if (!info.exists())
        return QStringLiteral("There is no file at this path.");
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("This file can't be read.");
    // The file is parsed, not judged by its name. One certificate that can be read is enough,
    // since only an empty result is refused.
    if (QSslCertificate::fromPath(info.filePath(), QSsl::Pem).isEmpty())
        return QStringLiteral("This file holds no certificate in PEM form.");
    return std::nullopt;
}

} // namespace upload_settings
