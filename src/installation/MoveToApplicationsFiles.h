// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVersionNumber>

#include <chrono>

// The file work of moving the program into the applications folder, on plain
// paths so that it runs the same on temporary folders in tests.

// Puts the folder `replacement` at `destination`, which may hold an older copy.
// Both are in the same folder, so each step is a rename: the old copy steps
// aside under a hidden name, the new one takes its place, and only then is the
// old one removed. If the second rename fails the old copy is put back.
bool replaceFolder(const QString& replacement, const QString& destination);

// The version a copy of the program reports as `<executable> --version`, which
// prints "tavik 0.1.0 (build 7)" (before build numbers: "tavik 0.1.0"). Copies
// are ordered by version alone. A null version when it cannot be run, takes longer
// than `limit`, or prints something else.
QVersionNumber versionOfCopy(const QString& executable,
                             std::chrono::milliseconds limit = std::chrono::seconds(5));
QVersionNumber parseVersionOutput(const QByteArray& output);

// The desktop entry that starts `executable` from the menu.
QByteArray desktopEntry(const QString& executable);
// The program's icon, a map pin, as an SVG document.
QByteArray applicationIconSvg();

// Writes `contents` to `path` atomically, creating the folders above it.
bool writeFileCreatingFolders(const QString& path, const QByteArray& contents);
