// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/MoveToApplications.h"

#include "installation/MoveToApplicationsFiles.h"
#include "installation/UpdaterFeed.h"
#include "platform/AppBundle.h"
#include "platform/ApplicationId.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

Q_LOGGING_CATEGORY(lcMove, "tavik.move")

namespace {

bool isInside(const QString& path, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    return (QDir::cleanPath(path) + QLatin1Char('/')).startsWith(prefix);
}

} // namespace

ApplicationFolders ApplicationFolders::standard() {
    const QString home = QDir::homePath();
    QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        dataHome = QDir(home).filePath(QStringLiteral(".local/share"));
    QStringList shared{home, QDir(home).filePath(QStringLiteral(".local")), QDir::tempPath()};
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
                                QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation})
        shared << QStandardPaths::writableLocation(location);
    return {QStringLiteral("/opt"), QDir(home).filePath(QStringLiteral(".local/opt")), dataHome,
            shared};
}

MoveToApplications::Services MoveToApplications::Services::standard() {
    return {[](const QString& executable) { return versionOfCopy(executable); },
            [](const QString& path) { return QFile::moveToTrash(path); }};
}

MoveToApplications::MoveToApplications(AppBundle& bundle, QSettings& settings, MoveAlerts& alerts,
                                       ApplicationFolders folders, Services services)
    : m_bundle(bundle), m_settings(settings), m_alerts(alerts), m_folders(std::move(folders)),
      m_services(std::move(services)) {}

bool MoveToApplications::isInPlace(const QString& folder) const {
    // Anything under /usr is the package manager's; anything under either
    // applications folder was put there on purpose, in whatever sub-folder.
    return isInstalledBySystem(folder) || isInside(folder, m_folders.system) ||
           isInside(folder, m_folders.user);
}

bool MoveToApplications::isOwnFolder(const QString& folder) const {
    // The tarball's tree unpacked straight into a prefix (~/.local/bin,
    // ~/bin, a prefix's libexec/tavik) shares its folders with other programs.
    if (QFileInfo(folder).fileName() == QLatin1String("bin") ||
        QFileInfo(QFileInfo(folder).path()).fileName() == QLatin1String("libexec"))
        return false;
    const QString clean = QDir::cleanPath(folder);
    for (const QString& shared : m_folders.shared) {
        if (!shared.isEmpty() && QDir::cleanPath(shared) == clean)
            return false;
    }
    return clean != QLatin1String("/");
}

bool MoveToApplications::moveToApplicationsIfNeeded() {
    if (m_startedForCapture)
        return true;
    const QString folder = m_bundle.folder();
    if (isInPlace(folder)) {
        qCDebug(lcMove, "not offered: %s is where it belongs", qPrintable(folder));
        return true;
    }
    if (isInBuildTree(folder)) {
        qCDebug(lcMove, "not offered: %s is a build", qPrintable(folder));
        return true;
    }
    if (m_settings.value(declinedKey, false).toBool())
        return true;
    QString why;
    const std::optional<MovableCopy> copy = findMovableCopy(m_bundle.executablePath(), &why);
    if (!copy) {
        qCDebug(lcMove, "not offered: %s", qPrintable(why));
        return true;
    }
    if (!isOwnFolder(copy->root)) {
        qCDebug(lcMove, "not offered: %s holds more than Tavik", qPrintable(copy->root));
        return true;
    }
    switch (m_alerts.offerMove()) {
    case MoveAnswer::move:
        return !moveApplication();
    case MoveAnswer::notNow:
        m_settings.setValue(declinedKey, true);
        m_settings.sync();
        return true;
    case MoveAnswer::dismissed:
        return true;
    }
    return true;
}

QStringList MoveToApplications::destinations() const {
    QStringList folders;
    // The system folder only when this user may write there; asking for a
    // password to install into it is not worth a move.
    const QFileInfo system(m_folders.system);
    if (!m_folders.system.isEmpty() && system.isDir() && system.isWritable())
        folders << m_folders.system;
    folders << m_folders.user;
    return folders;
}

bool MoveToApplications::moveApplication() {
    // Checked again right before the move: the files may have changed while
    // the question was up.
    QString why;
    const std::optional<MovableCopy> copy = findMovableCopy(m_bundle.executablePath(), &why);
    if (!copy) {
        qCWarning(lcMove, "not moved: %s", qPrintable(why));
        m_alerts.reportMoveFailed();
        return false;
    }
    const QVersionNumber running = m_bundle.version();

    // A copy at least as new already installed: switch to it, copy nothing.
    for (const QString& applications : {m_folders.system, m_folders.user}) {
        if (applications.isEmpty())
            continue;
        const QString existing = QDir(applications).filePath(QLatin1String(folderName));
        const QString program = QDir(existing).filePath(copy->program);
        if (!QFileInfo(program).isExecutable())
            continue;
        const QVersionNumber version = m_services.versionOf(program);
        if (!version.isNull() && !isNewerVersion(running, version))
            return finishMove(*copy, existing);
    }

    for (const QString& applications : destinations()) {
        const QString destination = QDir(applications).filePath(QLatin1String(folderName));
        if (copyInto(*copy, applications, destination))
            return finishMove(*copy, destination);
    }
    m_alerts.reportMoveFailed();
    return false;
}

bool MoveToApplications::copyInto(const MovableCopy& copy, const QString& applications,
                                  const QString& destination) {
    const QString temporary =
        QDir(applications)
            .filePath(QStringLiteral(".Tavik-%1")
                          .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    const bool done = QDir().mkpath(applications) && copyListedPaths(copy, temporary) &&
                      replaceFolder(temporary, destination);
    if (!done) {
        qCWarning(lcMove, "could not install into %s", qPrintable(applications));
        QDir(temporary).removeRecursively();
    }
    return done;
}

bool MoveToApplications::finishMove(const MovableCopy& copy, const QString& destination) {
    const QString program = QDir(destination).filePath(copy.program);

    // The menu starts the `tavik` command when the copy has one (beside the
    // program, or in the tarball's bin): it hands a second start over to the
    // running copy.
    QString command = program;
    for (const QString& candidate : {QFileInfo(program).dir().filePath(QStringLiteral("tavik")),
                                     QDir(destination).filePath(QStringLiteral("bin/tavik"))}) {
        if (QFileInfo(candidate).isExecutable()) {
            command = candidate;
            break;
        }
    }
    const QDir data(m_folders.dataHome);
    const QString id = QLatin1String(applicationId);
    if (!writeFileCreatingFolders(data.filePath(QStringLiteral("applications/%1.desktop").arg(id)),
                                  desktopEntry(command)) ||
        !writeFileCreatingFolders(
            data.filePath(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(id)),
            applicationIconSvg()))
        qCWarning(lcMove, "could not write the desktop entry under %s",
                  qPrintable(m_folders.dataHome));
    // The names versions before the application id wrote: a second menu entry otherwise.
    QFile::remove(data.filePath(QStringLiteral("applications/tavik.desktop")));
    QFile::remove(data.filePath(QStringLiteral("icons/hicolor/scalable/apps/tavik.svg")));

    // The copy that was started from the download goes; a failure changes
    // nothing for the new copy.
    throwAway(copy);
    m_bundle.relaunch(program);
    return true;
}

void MoveToApplications::throwAway(const MovableCopy& copy) {
    // The folder goes as one item when it is the tarball's alone; otherwise
    // only the files it brought do, and the user's stay where they are.
    const bool whole = isOwnFolder(copy.root) && holdsOnlyListedPaths(copy);
    const bool gone =
        whole ? m_services.moveToTrash(copy.root) : trashListedFiles(copy, m_services.moveToTrash);
    if (!gone)
        qCWarning(lcMove, "could not move %s to the trash", qPrintable(copy.root));
}
