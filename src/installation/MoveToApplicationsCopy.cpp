// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/MoveToApplicationsCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A manifest lists a few dozen files; anything this large is not one.
constexpr qint64 longestManifest = 1 << 20;

// Goes through the bytes the file system uses, as fromPath does on the way back, so a name means
// the same file to Qt and to std::filesystem.
fs::path toPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromPath(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Its result lets a check end with `return fail(...)`; functions that return an optional call it
// and return nullopt themselves. A null `why` means nobody wants the reason.
bool fail(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return false;
}

// Inside `root` and not `root` itself; both without links.
bool isBelow(const fs::path& path, const fs::path& root) {
    // Compares names only, without touching the disk. With the root /a/b, /a/b/c gives "c" and
    // passes, /a/x gives "../x" and fails, and /a/b gives "." and fails.
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// "a/b/c": no leading slash, no empty, "." or ".." part.
bool isPlainRelative(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    // The split keeps empty parts, so "a//b" and "a/" are turned down too.
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

// One listed path: it exists, and neither the folders on its way nor the
// path itself lead out of the copy. A link may point anywhere inside it.
bool checkPath(const fs::path& root, const QString& relative, QString* why) {
    if (!isPlainRelative(relative))
        return fail(why, QStringLiteral("'%1' is not a plain relative path").arg(relative));
    const fs::path full = root / toPath(relative);
    std::error_code error;
    const fs::path parent = fs::canonical(full.parent_path(), error);
    // The root is free of links already, so the two differ as soon as any folder on the way is a
    // link. That refuses a linked folder even when it points inside the copy; only the last part
    // of a path may be a link.
    if (error || parent != full.parent_path())
        return fail(why, QStringLiteral("the way to '%1' leaves the copy").arg(relative));
    // Looks at the entry itself, not at what a link points to. A dangling link therefore counts as
    // present here and fails when its target is resolved below.
    const fs::file_status status = fs::symlink_status(full, error);
    if (error || !fs::exists(status))
        return fail(why, QStringLiteral("'%1' is missing").arg(relative));
    switch (status.type()) {
    case fs::file_type::regular:
    case fs::file_type::directory:
        return true;
    case fs::file_type::symlink: {
        const fs::path target = fs::canonical(full, error);
        // A link to the copy's top folder is refused as well, since isBelow does not count the
        // root as inside itself.
        if (error || !isBelow(target, root))
            return fail(why, QStringLiteral("the link '%1' leads out of the copy").arg(relative));
        return true;
    }
    default:
        return fail(why, QStringLiteral("'%1' is not a file, a folder or a link").arg(relative));
    }
}

// All or nothing: a single path that fails checkPath rejects the whole manifest, so the callers
// never work on part of a list.
std::optional<QStringList> readManifest(const fs::path& root, QString* why) {
    const fs::path manifest = root / MovableCopy::manifestName;
    std::error_code error;
    // The status is that of the entry itself, so a manifest that is a link is refused even when it
    // leads to a plain file.
    if (!fs::is_regular_file(fs::symlink_status(manifest, error))) {
        fail(why, QStringLiteral("the manifest is not a plain file"));
        return std::nullopt;
    }
    QFile file(fromPath(manifest));
    // The size is asked before opening, so a huge file is never read into memory. Exactly 1 << 20
    // bytes, 1048576, still passes.
    if (file.size() > longestManifest || !file.open(QIODevice::ReadOnly)) {
        fail(why, QStringLiteral("the manifest cannot be read"));
        return std::nullopt;
    }
    QSet<QString> seen;
    QStringList paths;
    for (QByteArray line : file.readAll().split('\n')) {
        // Accepts CRLF line ends; the '\r' would otherwise become part of the name, and the path
        // would be reported missing.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Names are bytes on Linux; the manifest holds them as they are.
        const QString path = QFile::decodeName(line);
        if (!checkPath(root, path, why))
            return std::nullopt;
        if (!seen.contains(path)) {
            seen.insert(path);
            paths << path;
        }
    }
    const QString self = QString::fromLatin1(MovableCopy::manifestName);
    // Added when the manifest does not name itself, so that it is copied and thrown away with the
    // rest and the new copy can be recognized in turn.
    if (!seen.contains(self))
        paths << self;
    // A prefix sorts before anything longer, so "lib" comes before "lib/x", though "lib.txt" may
    // stand between them.
    paths.sort();
    return paths;
}

// Every folder that holds a listed path, up to but without the copy's own.
QSet<QString> foldersAbove(const QStringList& paths) {
    QSet<QString> folders;
    for (const QString& path : paths) {
        // Cuts at each slash from the right: "a/b/c" gives "a/b" at slash 3, then "a" at slash 1,
        // and then no slash is left. A path without a slash adds nothing.
        for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = path.lastIndexOf(QLatin1Char('/'), slash - 1))
            folders.insert(path.left(slash));
    }
    return folders;
}

// Does not follow links, so a link to a folder counts as a link. When the entry cannot be looked
// at, the type is neither folder nor link, and callers treat it as a file.
fs::file_type typeOf(const MovableCopy& copy, const QString& path) {
    std::error_code error;
    return fs::symlink_status(toPath(copy.root) / toPath(path), error).type();
}

} // namespace

std::optional<MovableCopy> findMovableCopy(const QString& executable, QString* why) {
    std::error_code error;
    // Resolves links first, so a program started through a link elsewhere is searched for from the
    // folder it really lies in.
    const fs::path program = fs::canonical(toPath(executable), error);
    if (error) {
        fail(why, QStringLiteral("the program cannot be found"));
        return std::nullopt;
    }
    fs::path folder = program.parent_path();
    // The nearest manifest decides. If it turns out to be invalid the search does not go on higher
    // up. The climb ends at the file system's root, which is its own parent.
    while (!fs::exists(fs::symlink_status(folder / MovableCopy::manifestName, error))) {
        if (folder == folder.parent_path()) {
            fail(why, QStringLiteral("no manifest next to or above the program"));
            return std::nullopt;
        }
        folder = folder.parent_path();
    }
    std::optional<QStringList> paths = readManifest(folder, why);
    if (!paths)
        return std::nullopt;
    const QString relative = fromPath(program.lexically_relative(folder));
    // A program that merely lies somewhere below a manifest does not belong to that copy.
    if (!paths->contains(relative)) {
        fail(why, QStringLiteral("the manifest does not list the program"));
        return std::nullopt;
    }
    return MovableCopy{fromPath(folder), *paths, relative};
}

bool isInBuildTree(const QString& folder) {
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("cmake_install.cmake"))))
        return true;
    // Made absolute so that cdUp can climb all the way to the root; there it fails and ends the
    // loop.
    for (QDir dir(QDir::cleanPath(QDir(folder).absolutePath()));;) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))))
            return true;
        if (!dir.cdUp())
            return false;
    }
}

bool copyListedPaths(const MovableCopy& copy, const QString& to) {
    // mkdir fails when `to` exists and does not create the folders above it. So nothing is mixed
    // into an existing folder, and the caller must have the parent ready.
    if (!QDir().mkdir(to))
        return false;
    const QDir source(copy.root);
    const QDir target(to);
    for (const QString& path : copy.paths) {
        const QString from = source.filePath(path);
        const QString into = target.filePath(path);
        const fs::file_type type = typeOf(copy, path);
        // Only the folder itself is made; what it holds is copied only if it has lines of its own.
        if (type == fs::file_type::directory) {
            if (!QDir().mkpath(into))
                return false;
            continue;
        }
        // The manifest may list "a/b" without listing "a", so the folder above is created for
        // every file and link.
        if (!QDir().mkpath(QFileInfo(into).absolutePath()))
            return false;
        if (type == fs::file_type::symlink) {
            // The link as written, relative or not, not the file it resolves to.
            std::error_code error;
            fs::copy_symlink(toPath(from), toPath(into), error);
            if (error)
                return false;
        } else if (!QFile::copy(from, into)) { // keeps the permission bits
            return false;
        }
    }
    return true;
}

bool holdsOnlyListedPaths(const MovableCopy& copy) {
    const QSet<QString> listed(copy.paths.begin(), copy.paths.end());
    const QSet<QString> folders = foldersAbove(copy.paths);
    const QDir root(copy.root);
    // Hidden brings in dot files and System brings in dangling links and sockets, so that these
    // count as the user's too. Linked folders are not entered.
    QDirIterator entries(copy.root,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString relative = root.relativeFilePath(entry.filePath());
        if (listed.contains(relative))
            continue;
        // An unlisted folder is fine as long as a listed path lies below it. Its contents are
        // still checked one by one, because a listed folder does not vouch for what is in it.
        if (entry.isDir() && !entry.isSymLink() && folders.contains(relative))
            continue;
        return false;
    }
    return true;
}

// Goes on after a failure, so one stubborn file does not keep the others from the trash.
bool trashListedFiles(const MovableCopy& copy, const std::function<bool(const QString&)>& trash) {
    const QDir root(copy.root);
    bool allGone = true;
    QStringList folders = foldersAbove(copy.paths).values();
    for (const QString& path : copy.paths) {
        if (typeOf(copy, path) == fs::file_type::directory)
            folders << path;
        else if (!trash(root.filePath(path)))
            allGone = false;
    }
    // The deepest first, so that a folder is empty by the time its turn comes;
    // one that still holds something of the user's stays.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        // The number of slashes is the depth: "a/b" with one comes before "a" with none.
        return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
    });
    // A folder that is listed and also lies above a listed path was collected twice.
    folders.removeDuplicates();
    // rmdir refuses a folder that is not empty, which is what protects the user's files. Its
    // result is ignored, so a folder that stays does not turn the answer to false.
    for (const QString& folder : folders)
        root.rmdir(folder);
    return allGone;
}
