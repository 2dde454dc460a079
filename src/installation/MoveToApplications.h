// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installation/MoveToApplicationsAlerts.h"
#include "installation/MoveToApplicationsCopy.h"

#include <QString>
#include <QStringList>
#include <QVersionNumber>

#include <functional>

class AppBundle;
class QSettings;

// Where installed copies of the program live.
struct ApplicationFolders {
    // Tried first, and only used when writable: /opt.
    QString system;
    // The user's own: ~/.local/opt.
    QString user;
    // Where the desktop entry and icon go: ~/.local/share.
    QString dataHome;
    // Folders that hold more than the program (home, Downloads, Desktop,
    // ~/.local, ...): a copy unpacked straight into one of them was put there
    // on purpose and stays, and such a folder never goes to the trash.
    QStringList shared;

    static ApplicationFolders standard();
};

// Offers to move a copy unpacked from the program's tarball into the
// applications folder, and moves the files of that tarball there. Nothing
// else is offered the move: a build stays the developer's, a copy under /usr
// came from the package manager, and a copy in a folder that lists none of
// its files cannot be told apart from what the user keeps beside it.
class MoveToApplications final {
public:
    static constexpr const char* declinedKey = "moveToApplications.declined";
    // The folder name of an installed copy, in either applications folder.
    static constexpr const char* folderName = "Tavik";

    struct Services {
        // A copy's version as its own `--version` reports it.
        std::function<QVersionNumber(const QString& executable)> versionOf;
        // To the desktop's trash; false when that failed.
        std::function<bool(const QString& path)> moveToTrash;

        static Services standard();
    };

    MoveToApplications(AppBundle& bundle, QSettings& settings, MoveAlerts& alerts,
                       ApplicationFolders folders, Services services = Services::standard());

    // A run started for a capture (a script that waits for its image, a
    // desktop shortcut bound to `tavik area`) asks nothing: no question may
    // stand between the user and the capture. The next start asks again.
    void setStartedForCapture(bool started) { m_startedForCapture = started; }

    // True: start-up goes on in this process. False: the program now runs
    // from the applications folder, and this process ends shortly.
    bool moveToApplicationsIfNeeded();

    // True when a copy is in place and its start is under way; false when
    // every folder failed, or the copy no longer passes its checks, after
    // the failure alert.
    bool moveApplication();

    // Closes the alert that is up: the offer counts as "Not Now" for this
    // run only. True when one was up.
    bool dismissAlerts() { return m_alerts.dismiss(); }

private:
    bool isInPlace(const QString& folder) const;
    bool isOwnFolder(const QString& folder) const;
    QStringList destinations() const;
    bool copyInto(const MovableCopy& copy, const QString& applications, const QString& destination);
    bool finishMove(const MovableCopy& copy, const QString& destination);
    void throwAway(const MovableCopy& copy);

    AppBundle& m_bundle;
    QSettings& m_settings;
    MoveAlerts& m_alerts;
    ApplicationFolders m_folders;
    Services m_services;
    bool m_startedForCapture = false;
};
