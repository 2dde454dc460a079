// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/PortalResponse.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace {

// Turns the raw outcome of a screenshot call into a picture or a ScreenCaptureError, without
// talking to D-Bus itself. A successful Response passes through screenshotFileOf, which yields a
// local path, and takeScreenshotFile reads such a path. Every failure built through this helper
// has kind other; only screenshotRefused gives permissionRefused, which is how callers tell a
// refusal from the rest.
ScreenCaptureError failure(const QString& text, int code = 0) {
    return {ScreenCaptureError::Kind::other, text, code};
}

// Object path elements hold only [A-Za-z0-9_].
QString pathElement(QString text) {
    // Each unfit character becomes one underscore. The check below 128 is needed because
    // isLetterOrNumber() also accepts letters outside ASCII.
    for (QChar& c : text) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            c = QLatin1Char('_');
    }
    return text;
}

} // namespace

QString portalRequestPath(const QString& uniqueName, const QString& handleToken) {
    // For ":1.42" and token "t1" the colon goes, the dot becomes an underscore, and the path ends
    // in "/request/1_42/t1". The token is put in unchanged, so it must already be a valid path
    // element.
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
        .arg(pathElement(sender), handleToken);
}

ScreenCaptureError screenshotRefused() {
    return {ScreenCaptureError::Kind::permissionRefused,
            QStringLiteral("Taking a screenshot was not allowed."), 1};
}

std::variant<QString, ScreenCaptureError> screenshotFileOf(uint response,
                                                           const QVariantMap& results) {
    switch (response) {
    case 0:
        break;
    case 1:
        return screenshotRefused();
    case 2:
        return failure(QStringLiteral("The screenshot portal ended the request without a "
                                      "screenshot."),
                       2);
    default:
        return failure(
            QStringLiteral("The screenshot portal gave an unknown answer (%1).").arg(response),
            int(response));
    }
    // A missing "uri" gives an empty string here, so it ends in the same error as an empty one.
    const QString uri = results.value(QStringLiteral("uri")).toString();
    if (uri.isEmpty())
        return failure(QStringLiteral("The screenshot portal named no screenshot file."));
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return failure(
            QStringLiteral("The screenshot portal returned \u201C%1\u201D, which is not a local "
                           "file.")
                .arg(uri));
    return url.toLocalFile();
}

bool screenshotsDeniedIn(const QMap<QString, QStringList>& permissions) {
    // With no entry under that key, value() gives an empty list and the answer is false.
    return permissions.value(QString()).contains(QLatin1String("no"));
}

ScreenCaptureResult takeScreenshotFile(const QString& path) {
    QImageReader reader(path);
    // The portal's PNG is the whole layout: several screens side by side can
    // pass Qt's default limit of 256 MB.
    reader.setAllocationLimit(0);
    // The picture is decoded fully into memory before the file is removed, and the file goes even
    // when decoding failed.
    QImage image = reader.read();
    const QFileInfo file(path);
    // isFile() follows links, so a link to a plain file needs the second check to be left in
    // place.
    if (file.isFile() && !file.isSymLink())
        QFile::remove(path);
    if (image.isNull())
        return ScreenCaptureResult::failure(
            failure(QStringLiteral("The screenshot file \u201C%1\u201D could not be read: %2.")
                        .arg(path, reader.errorString())));
    return {std::move(image), std::nullopt};
}

ScreenCaptureError portalCallError(const QString& errorName, const QString& message) {
    // These errors mean that the service, object, interface or method is not there, so they are
    // told as a portal the desktop lacks; any other name is told as a failed call.
    static const QStringList missing = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
    };
    if (missing.contains(errorName))
        return failure(QStringLiteral("This desktop offers no screenshot portal "
                                      "(org.freedesktop.portal.Screenshot), which Tavik needs "
                                      "to capture the screen on Wayland: %1")
                           .arg(message));
    return failure(QStringLiteral("The screenshot portal failed: %1 (%2)").arg(message, errorName));
}

ScreenCaptureError portalTimeOut(std::chrono::milliseconds limit) {
    // Dividing as double keeps fractions: 1500 ms reads as 1.5 seconds, not 1.
    return failure(QStringLiteral("The screenshot portal did not answer within %1 seconds.")
                       .arg(double(limit.count()) / 1000.0));
}
