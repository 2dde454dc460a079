// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenCapture.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <variant>

// What the screenshot portal's answers mean to a capture, apart from D-Bus.

// The portal's Request object for a call made with `handleToken` by the
// connection `uniqueName` (":1.42"): the path where its Response comes.
QString portalRequestPath(const QString& uniqueName, const QString& handleToken);

// The local file a Response names, or why there is no picture. Response 0
// is success with the file's "uri"; 1 is the user's refusal (the consent
// dialog cancelled); 2 means the request ended some other way.
std::variant<QString, ScreenCaptureError> screenshotFileOf(uint response,
                                                           const QVariantMap& results);

// The user's refusal, which the capture hands to the permission flow.
ScreenCaptureError screenshotRefused();

// Whether the permission store's screenshot entry (table "screenshot", id
// "screenshot") refuses programs outside a sandbox, which all share the
// application id "". xdg-desktop-portal keeps a "Deny" of its consent dialog
// there and ends every later call with response 2 without asking again, so
// only the store tells that refusal apart from any other ending.
bool screenshotsDeniedIn(const QMap<QString, QStringList>& permissions);

// The picture in `path`, which the portal wrote for this call: read at once
// (some portals reuse one file name for every call) and then removed, since
// nobody else will. Only a plain file is removed.
ScreenCaptureResult takeScreenshotFile(const QString& path);

// Failures of the call itself, by their D-Bus error name.
ScreenCaptureError portalCallError(const QString& errorName, const QString& message);
ScreenCaptureError portalTimeOut(std::chrono::milliseconds limit);
