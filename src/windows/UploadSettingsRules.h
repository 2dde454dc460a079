// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// What the Uploads section accepts before it writes the uploader's settings.
namespace upload_settings {

// Why `text` cannot be the upload service address, or nothing when it can:
// the uploader's own rule, so the window accepts exactly what it would use.
// An empty text is accepted: it stands for the built-in service.
std::optional<QString> baseUrlProblem(const QString& text);

// Why `path` cannot be the file of extra trusted roots, or nothing when it
// can. An empty path is accepted: no roots beyond the system's.
std::optional<QString> caFileProblem(const QString& path);

} // namespace upload_settings
