// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/UpdaterFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// Turns the bytes of a release feed into a Release or a reason for refusing it, and works out when
// the next scheduled check is due. parseReleaseFeed() tests size, JSON syntax and shape before it
// looks at the members, passing the version through parseVersion() and the address through
// isSecureWebAddress(). The first test that fails ends the parse, so a Release comes back only
// when they have all passed. The current time is an argument, so nothing here reads a clock.
QVersionNumber parseVersion(const QString& text) {
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,7}$"));
    if (!dotted.match(text).hasMatch())
        return {};
    return QVersionNumber::fromString(text);
}

bool isNewerVersion(const QVersionNumber& candidate, const QVersionNumber& current) {
    // QVersionNumber orders 1.2 before 1.2.0; trailing zeros say nothing here.
    return QVersionNumber::compare(candidate.normalized(), current.normalized()) > 0;
}

bool isSecureWebAddress(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

FeedParse parseReleaseFeed(const QByteArray& json) {
    if (json.size() > maxFeedBytes)
        return {std::nullopt, QStringLiteral("the feed is larger than %1 bytes").arg(maxFeedBytes)};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("the feed is not JSON: %1").arg(error.errorString())};
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("the feed is not a JSON object")};
    const QJsonObject object = document.object();

    Release release;
    // A missing member, or one that is not a string, reads as empty text, which parseVersion()
    // refuses. A JSON number such as 1.2 is therefore no version either.
    release.version = parseVersion(object.value(QLatin1String("version")).toString());
    if (release.version.isNull())
        return {std::nullopt, QStringLiteral("the feed has no valid \"version\"")};
    release.url = QUrl(object.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    if (!isSecureWebAddress(release.url))
        return {std::nullopt, QStringLiteral("the feed's \"url\" is not an https address")};
    const QJsonValue notes = object.value(QLatin1String("notes"));
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
        return {std::nullopt, QStringLiteral("the feed's \"notes\" is not text")};
    release.notes = notes.toString().left(maxNotesChars);
    return {release, {}};
}

std::chrono::milliseconds timeUntilNextCheck(const std::optional<QDateTime>& lastCheck,
                                             const QDateTime& now) {
    using std::chrono::milliseconds;
    if (!lastCheck || !lastCheck->isValid())
        return milliseconds(0);
    const qint64 since = lastCheck->msecsTo(now);
    if (since < 0)
        return milliseconds(0);
    // Twenty hours after the last check, 4 hours are left; after thirty, 24 - 30 is negative and
    // becomes zero.
    const qint64 interval = std::chrono::duration_cast<milliseconds>(checkInterval).count();
    return milliseconds(std::max<qint64>(0, interval - since));
}
