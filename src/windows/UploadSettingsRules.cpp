#include "windows/UploadSettingsRules.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSslCertificate>
#include <QUrl>

namespace upload_settings {

namespace {

// Plain HTTP is only for a service on this same computer (a test server or a
// local tunnel): nothing leaves the machine unencrypted.
bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QString> baseUrlProblem(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QStringLiteral("This is not a web address. Write it in full, like "
                              "https://upload.example.com/.");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http") && isLoopback(url.host()))
        return std::nullopt;
    if (scheme == QLatin1String("http"))
        return QStringLiteral("Use an https:// address: over http:// your images and this "
                              "computer's key would travel unencrypted.");
    return QStringLiteral("Use an https:// address.");
}

std::optional<QString> caFileProblem(const QString& path) {
    if (path.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(path.trimmed());
    if (!info.exists())
        return QStringLiteral("There is no file at this path.");
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("This file can't be read.");
    if (QSslCertificate::fromPath(info.filePath(), QSsl::Pem).isEmpty())
        return QStringLiteral("This file holds no certificate in PEM form.");
    return std::nullopt;
}

} // namespace upload_settings
