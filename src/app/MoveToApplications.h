#pragma once

#include "app/MoveToApplicationsAlerts.h"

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
    // Folders that hold more than the program (home, Downloads, Desktop, ...):
    // a program found directly in one of them is never copied or trashed,
    // since the folder would go with it.
    QStringList shared;

    static ApplicationFolders standard();
};

// Offers to move a copy that runs from wherever it was unpacked or built into
// the applications folder, and moves it there. A copy under /usr came from the
// package manager and stays where it is.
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

    // True: start-up goes on in this process. False: the program now runs
    // from the applications folder, and this process ends shortly.
    bool moveToApplicationsIfNeeded();

    // True when a copy is in place and its start is under way; false when
    // every folder failed, after the failure alert.
    bool moveApplication();

private:
    bool isInPlace(const QString& folder) const;
    bool isOwnFolder(const QString& folder) const;
    QStringList destinations() const;
    bool copyInto(const QString& applications, const QString& destination);
    bool finishMove(const QString& destination);

    AppBundle& m_bundle;
    QSettings& m_settings;
    MoveAlerts& m_alerts;
    ApplicationFolders m_folders;
    Services m_services;
};
