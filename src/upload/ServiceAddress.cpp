// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/ServiceAddress.h"

#include <QHostAddress>
#include <QUrl>

namespace {

// A test server or a local tunnel: nothing leaves the machine unencrypted.
bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QString> serviceAddressProblem(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode rejects malformed text instead of repairing it. "upload.example.com" still
    // parses, as a relative path, so the empty scheme is what catches it below.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QStringLiteral("This is not a web address. Write it in full, like "
                              "https://upload.example.com/.");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http") && isLoopback(url.host()))
        return std::nullopt;
    // Loopback hosts have returned by now, so this is http to another machine.
    if (scheme == QLatin1String("http"))
        return QStringLiteral("Use an https:// address: over http:// your images and this "
                              "computer's key would travel unencrypted.");
    return QStringLiteral("Use an https:// address.");
}
