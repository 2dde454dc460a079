// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// "Tavik 2026-03-07 at 09.05.03.png": local time, 24-hour clock. Names sort by
// time and never hold a colon, which some file systems refuse.
QString proposedSaveName(const QDateTime& now);

// Where the save dialog opens: the Desktop folder, or the home folder on
// systems that have no Desktop folder.
QString saveFolder(const QString& desktop, const QString& home);

// Writes `bytes` to `path` through a temporary file that replaces the target
// only when complete, so a full disk never leaves half an image behind. Returns
// the reason as the system gives it on failure.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);
