// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A copy of the program that may be moved: the tree of the tarball that
// scripts/package makes, unpacked wherever the user likes. The top folder of
// the tree holds a manifest with every path the tarball brought, one a line,
// relative to that folder. Those paths are Tavik's; whatever else the user
// keeps in or beside that folder is not, and is never moved or thrown away.
struct MovableCopy {
    static constexpr const char* manifestName = "tavik.manifest";

    // The folder that holds the manifest, with links resolved.
    QString root;
    // The manifest's paths and the manifest itself, relative to root, sorted
    // so that a folder comes before what it holds.
    QStringList paths;
    // The program that runs, relative to root.
    QString program;
};

// The copy `executable` belongs to: the manifest nearest to it (in its folder
// or a folder above), provided the manifest lists the executable and every
// path in it passes the checks: relative, no "." or ".." parts, a file, a
// folder or a link that exists, with no link on the way or at the end that
// leads out of the copy. Nothing otherwise, with the reason in `why`.
std::optional<MovableCopy> findMovableCopy(const QString& executable, QString* why = nullptr);

// A folder of a CMake build: a CMakeCache.txt in it or in a folder above, or
// the cmake_install.cmake that CMake writes into every folder of a build. A
// program there is the developer's build, not a copy to move.
bool isInBuildTree(const QString& folder);

// Copies the copy's paths into `to`, which must not exist yet: files with
// their permissions, folders, and links as links. False on the first
// failure; what was copied so far is left for the caller to remove.
bool copyListedPaths(const MovableCopy& copy, const QString& to);

// True when the copy's folder holds nothing but its listed paths (and the
// folders above them), so that it may go as a whole.
bool holdsOnlyListedPaths(const MovableCopy& copy);

// Hands each listed file and link to `trash`, then removes the listed
// folders that this leaves empty; the copy's own folder stays. False when
// `trash` failed for any of them.
bool trashListedFiles(const MovableCopy& copy, const std::function<bool(const QString&)>& trash);
