// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/MoveToApplications.h"
#include "installation/MoveToApplicationsFiles.h"
#include "platform/DesktopEntry.h"
#include "platform/fake/FakeAppBundle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Answers the offer at once with a fixed reply and counts the calls, so a test runs without a
// dialog or an event loop. Nothing is ever up, which is why dismiss() returns false.
class ScriptedAlerts final : public MoveAlerts {
public:
    explicit ScriptedAlerts(bool accept) : m_accept(accept) {}
    MoveAnswer offerMove() override {
        ++offers;
        // Runs after the offer is counted and before the answer is returned, so a change made here
        // falls between the offer and the move. An empty std::function throws when called, hence
        // the test.
        if (whileAsking)
            whileAsking();
        return m_accept ? MoveAnswer::move : MoveAnswer::notNow;
    }
    void reportMoveFailed() override { ++failures; }
    bool dismiss() override { return false; }
    int offers = 0;
    int failures = 0;
    // What happens on disk while the question is up.
    std::function<void()> whileAsking;

private:
    bool m_accept;
};

// Creates the missing parent folders and overwrites an existing file. A failed QVERIFY returns
// from this helper only; the test is marked failed but its caller carries on.
void writeFile(const QString& path, const QByteArray& contents, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A missing or unreadable file gives the same empty result as an empty one, so comparing with
// non-empty contents also checks that the file is there.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of the program as a folder: executables that answer --version like
// the real ones, a file that tells copies apart, a sub-folder and a link, all
// listed in its manifest.
void makeCopy(const QString& folder, const QByteArray& versionOutput, const QByteArray& marker) {
    // The shell's printf prints the text as it stands and adds a newline. The text sits in single
    // quotes, so it must not contain one itself.
    const QByteArray script = "#!/bin/sh\nprintf '%s\\n' '" + versionOutput + "'\n";
    writeFile(folder + "/tavik-desktop", script, true);
    writeFile(folder + "/tavik", script, true);
    writeFile(folder + "/marker", marker);
    writeFile(folder + "/lib/libextra.so", "elf");
    // The target is relative to the link's own folder, so the link still points inside the copy
    // after the folder has moved.
    QFile::link(QStringLiteral("lib/libextra.so"), folder + "/libextra.so");
    // The manifest doesn't list itself.
    writeFile(folder + "/tavik.manifest",
              "tavik-desktop\ntavik\nmarker\nlib/libextra.so\nlibextra.so\n");
}

// Files, folders (a trailing "/") and links ("name -> target") under `root`.
void makeTree(const QString& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        // section() returns the whole entry when there is no " -> ", so this one line gives the
        // path for all three kinds.
        const QString path = root + '/' + entry.section(" -> ", 0, 0);
        // Links are tested first, so a target that ends in "/" isn't taken for a folder entry. The
        // target is stored as written: "t/lib -> ../outside" makes t/lib lead to the folder
        // "outside" next to t.
        if (entry.contains(" -> ")) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QVERIFY(QFile::link(entry.section(" -> ", 1), path));
        } else if (entry.endsWith('/')) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Each file holds its own entry text and is executable, so the program in the tree
            // counts as one that can be started.
            writeFile(path, entry.toUtf8(), true);
        }
    }
}

// Every file and link under `root`, relative to it, sorted.
QStringList filesUnder(const QString& root) {
    QStringList files;
    // System brings in broken links and pipes, Hidden the dot files. Linked folders aren't
    // entered, because FollowSymlinks isn't set.
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, so lists compared with this result have to be sorted too.
    files.sort();
    return files;
}

// The tree of the program's tarball, as scripts/package makes it.
const QStringList tarballFiles{"bin/tavik", "libexec/tavik/tavik-desktop",
                               "share/applications/app.tavik.Tavik.desktop",
                               "share/doc/tavik/copyright", "tavik.manifest"};
// The first line is a comment and names no file. The manifest doesn't list itself, yet
// tarballFiles contains it, so a move has to bring it along as well.
const QByteArray tarballManifest = "# The files of Tavik\nbin/tavik\nlibexec/tavik/tavik-desktop\n"
                                   "share/applications/app.tavik.Tavik.desktop\n"
                                   "share/doc/tavik/copyright\n";

// Names that start with a dot are listed only because Hidden is set. A folder that doesn't exist
// gives an empty list, just like one without leftovers.
QStringList hiddenLeftovers(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".Tavik-*")}, QDir::AllEntries | QDir::Hidden);
}

// Temporary home, applications folders and desktop data; the running copy
// is unpacked in Downloads.
class Rig final {
public:
    // The paths build on one another: home comes from m_root, the user, data and running folders
    // from home, and the bundle from the running folder. The initializers therefore rely on the
    // order in which the members are declared.
    explicit Rig(bool accept = true, QVersionNumber running = QVersionNumber(0, 2, 0))
        : home(m_root.filePath("home")), system(m_root.filePath("opt")), user(home + "/.local/opt"),
          dataHome(home + "/.local/share"), runningFolder(home + "/Downloads/Tavik"),
          alerts(accept), settings(m_root.filePath("Tavik.conf"), QSettings::IniFormat),
          bundle(runningFolder + "/tavik-desktop", running) {
        // The desktop's trash is the one under this home.
        qputenv("HOME", QFile::encodeName(home));
        // Both variables hold for the whole process and stay set until the next Rig replaces them.
        // trashed() looks in the Trash folder under this data home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        QDir().mkpath(dataHome);
        makeCopy(runningFolder, "tavik " + running.toString().toUtf8(), "running");
    }

    // The last list names folders that hold other things besides the program. A copy lying
    // straight in one of them isn't a folder that can be moved as a whole.
    ApplicationFolders folders() const {
        return {system, user, dataHome, {home, home + "/.local", home + "/Downloads"}};
    }
    // Starts from the standard services and replaces two: the version query gets the caller's time
    // limit, and the trash keeps a record. The second captures this, so the result must not
    // outlive the Rig.
    MoveToApplications::Services services(std::chrono::milliseconds versionLimit = 5s) {
        MoveToApplications::Services services = MoveToApplications::Services::standard();
        services.versionOf = [versionLimit](const QString& program) {
            return versionOfCopy(program, versionLimit);
        };
        // Recorded, then into the trash under this home.
        services.moveToTrash = [this, trash = services.moveToTrash](const QString& path) {
            // The path is recorded before the call, so an attempt that fails is listed too. The
            // captured "trash" is the standard function, copied before the assignment replaces it;
            // calling services.moveToTrash here would not reach that one.
            trashedPaths << QDir(m_root.path()).relativeFilePath(path);
            return trash(path);
        };
        return services;
    }
    // Builds a new MoveToApplications for each call, as a fresh start of the program would, so a
    // second run knows only what the settings and the disk hold. The result is true when start-up
    // goes on in this copy and false when another copy was launched instead.
    bool run(std::chrono::milliseconds versionLimit = 5s, bool startedForCapture = false) {
        MoveToApplications move(bundle, settings, alerts, folders(), services(versionLimit));
        move.setStartedForCapture(startedForCapture);
        return move.moveToApplicationsIfNeeded();
    }
    // The tarball unpacked into Downloads; runs from it.
    QString unpackTarball() {
        // The folder name differs from "Tavik", so tests can tell this copy from the one the
        // constructor made. That one stays on disk but is no longer the running copy after
        // runFrom().
        const QString top = home + "/Downloads/tavik-0.2.0";
        makeTree(top, {"bin/tavik", "libexec/tavik/tavik-desktop",
                       "share/applications/app.tavik.Tavik.desktop", "share/doc/tavik/copyright"});
        writeFile(top + "/tavik.manifest", tarballManifest);
        runFrom(top + "/libexec/tavik/tavik-desktop");
        return top;
    }
    QString root() const { return m_root.path(); }
    // Replaces the bundle but keeps its version, so a test that chose a running version still has
    // it afterwards. It has to come before run(), which takes the bundle as it is then.
    void runFrom(const QString& executable) {
        bundle = FakeAppBundle(executable, bundle.version());
    }
    bool trashed(const QString& name) const {
        return QFileInfo::exists(dataHome + "/Trash/files/" + name);
    }

private:
    // Declared ahead of the public members because their paths are built from it. It is also
    // destroyed last, so the settings can still write their file when they go.
    QTemporaryDir m_root;

public:
    QString home, system, user, dataHome, runningFolder;
    // What went to the trash, relative to the temporary root.
    QStringList trashedPaths;
    ScriptedAlerts alerts;
    QSettings settings;
    FakeAppBundle bundle;
};

} // namespace

// A test builds a Rig, arranges files in its temporary tree, calls run(), then checks the result,
// the alert counts, the relaunched paths and the disk. The alert tests near the end work on real
// message boxes instead, and execQuoting() needs neither.
class TestMoveToApplications final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inPlaceOrSharedFolderAsksNothing_data() {
        QTest::addColumn<QString>("executable"); // relative to the temporary root when not absolute
        QTest::newRow("user applications folder") << "home/.local/opt/Tavik/tavik-desktop";
        QTest::newRow("system applications folder") << "opt/Tavik/tavik-desktop";
        QTest::newRow("a sub-folder of the system one") << "opt/Tools/Tavik/tavik-desktop";
        // An absolute path is used as it stands and nothing is created there, so this row doesn't
        // depend on what is installed.
        QTest::newRow("package") << "/usr/lib/tavik/tavik-desktop";
        QTest::newRow("straight in Downloads") << "home/Downloads/tavik-desktop";
        QTest::newRow("straight in home") << "home/tavik-desktop";
        QTest::newRow("a prefix's bin") << "home/.local/bin/tavik-desktop";
        QTest::newRow("a prefix's libexec") << "home/.local/libexec/tavik/tavik-desktop";
    }
    void inPlaceOrSharedFolderAsksNothing() {
        QFETCH(QString, executable);
        Rig rig;
        // The temporary root is the parent of home, which lets a row name places both under "home"
        // and under "opt".
        const QString root = QFileInfo(rig.home).path();
        if (!executable.startsWith('/')) {
            // A whole copy with its manifest, so that only the place decides.
            executable = root + '/' + executable;
            makeCopy(QFileInfo(executable).path(), "tavik 0.2.0", "elsewhere");
        }
        rig.runFrom(executable);
        // True with no relaunch means start-up goes on where it is, although the scripted answer
        // would have been to move.
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.offers, 0);
        QVERIFY(rig.bundle.relaunched.isEmpty());
        QVERIFY(QFileInfo::exists(rig.runningFolder));
    }

    void declinedBeforeAsksNothing() {
        Rig rig;
        // Sets the flag that an earlier "not now" would have left, so the very first run has to
        // honour it.
        rig.settings.setValue(MoveToApplications::declinedKey, true);
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.offers, 0);
    }

    void notNowIsRemembered() {
        Rig rig(false);
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.offers, 1);
        QCOMPARE(rig.settings.value(MoveToApplications::declinedKey).toBool(), true);
        // The second run shares only the settings file's contents with the first. The count
        // staying at 1 shows that the answer was read back from there.
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.offers, 1);
        QVERIFY(!QFileInfo::exists(rig.user + "/Tavik"));
        QVERIFY(rig.bundle.relaunched.isEmpty());
    }

    // Only a copy unpacked from the tarball, which lists its files, is
    // offered the move; a build, a package and a script's start never are.
    void offeredOnlyForAnUnpackedTarball_data() {
        // A row gives the files to create, the folder that gets the manifest (empty for none), its
        // text, the program that is running and whether a capture started it. Unless noted, the
        // rows vary one thing from the complete tarball, so that this alone decides.
        QTest::addColumn<QStringList>("tree"); // under Downloads
        QTest::addColumn<QString>("manifestAt");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("executable"); // under Downloads when not absolute
        QTest::addColumn<bool>("startedForCapture");
        QTest::addColumn<bool>("offered");

        const QStringList tarball{"t/bin/tavik", "t/libexec/tavik/tavik-desktop",
                                  "t/share/doc/tavik/copyright"};
        // Manifest paths count from the manifest's own folder, so they lack the "t/" that the tree
        // entries have.
        const QByteArray listed = "bin/tavik\nlibexec/tavik/tavik-desktop\n"
                                  "share/doc/tavik/copyright\n";
        const QString program = "t/libexec/tavik/tavik-desktop";
        QTest::newRow("unpacked tarball") << tarball << "t" << listed << program << false << true;
        QTest::newRow("unpacked tarball, started for a capture")
            << tarball << "t" << listed << program << true << false;
        QTest::newRow("a folder without manifest")
            << tarball << QString() << QByteArray() << program << false << false;
        QTest::newRow("build tree, CMakeCache.txt in the program's folder")
            << QStringList{"b/CMakeCache.txt", "b/tavik-desktop", "b/tavik"} << "b"
            << QByteArray("tavik-desktop\ntavik\n") << "b/tavik-desktop" << false << false;
        QTest::newRow("build tree, CMakeCache.txt in a parent")
            << QStringList{"b/CMakeCache.txt", "b/src/tavik-desktop", "b/src/tavik"} << "b/src"
            << QByteArray("tavik-desktop\ntavik\n") << "b/src/tavik-desktop" << false << false;
        // Without CMakeCache.txt, the other traces of a build have to be enough to rule the folder
        // out.
        QTest::newRow("a build's folder copied without its cache")
            << QStringList{"b/cmake_install.cmake", "b/CMakeFiles/", "b/tavik-desktop"} << "b"
            << QByteArray("tavik-desktop\n") << "b/tavik-desktop" << false << false;
        QTest::newRow("package prefix") << QStringList() << QString() << QByteArray()
                                        << "/usr/libexec/tavik/tavik-desktop" << false << false;
        // The "../" steps from Downloads to home, so the manifest lies in ~/.local. It lists
        // everything it should, but that folder is shared with other programs and must not be
        // moved.
        QTest::newRow("tarball unpacked straight into ~/.local")
            << QStringList{"../.local/bin/tavik", "../.local/libexec/tavik/tavik-desktop"}
            << "../.local" << QByteArray("bin/tavik\nlibexec/tavik/tavik-desktop\n")
            << "../.local/libexec/tavik/tavik-desktop" << false << false;
        QTest::newRow("manifest without the program")
            << tarball << "t" << QByteArray("bin/tavik\n") << program << false << false;
        QTest::newRow("manifest lists a missing file") << tarball << "t" << listed + "share/gone\n"
                                                       << program << false << false;
        // The file "outside" does exist next to t, so the refusal comes from the path leaving the
        // copy and not from a missing file.
        QTest::newRow("manifest climbs out of the copy")
            << tarball + QStringList{"outside"} << "t" << listed + "../outside\n"
            << program << false << false;
        QTest::newRow("manifest names an absolute path")
            << tarball << "t" << listed + "/etc/hostname\n"
            << program << false << false;
        QTest::newRow("a listed link leads out of the copy")
            << tarball + QStringList{"t/share/escape -> /etc"} << "t" << listed + "share/escape\n"
            << program << false << false;
        // lib/x can be opened, since t/lib leads to outside/x. Looking at the last part of the
        // path alone would miss this; the folders on the way have to be checked for links as well.
        QTest::newRow("a listed file behind a linked folder")
            << tarball + QStringList{"outside/x", "t/lib -> ../outside"} << "t"
            << listed + "lib/x\n"
            << program << false << false;
        // The counterpart to the rows above: a listed link is fine as long as its target lies in
        // the copy.
        QTest::newRow("a link that stays inside")
            << tarball + QStringList{"t/lib/libx.so", "t/libx.so -> lib/libx.so"} << "t"
            << listed + "lib/libx.so\nlibx.so\n"
            << program << false << true;
        // makeTree() can't create a pipe, so the test makes it when it sees this name in the
        // manifest.
        QTest::newRow("a pipe among the files") << tarball << "t" << listed + "pipe\n"
                                                << program << false << false;
    }
    void offeredOnlyForAnUnpackedTarball() {
        QFETCH(QStringList, tree);
        QFETCH(QString, manifestAt);
        QFETCH(QByteArray, manifest);
        QFETCH(QString, executable);
        QFETCH(bool, startedForCapture);
        QFETCH(bool, offered);
        // The answer is "not now", so rows with an offer move nothing either and run() returns
        // true for every row.
        Rig rig(false);
        const QString downloads = rig.home + "/Downloads";
        makeTree(downloads, tree);
        if (!manifestAt.isEmpty())
            writeFile(downloads + '/' + manifestAt + "/tavik.manifest", manifest);
        // The tree already exists here, so t is there to hold the pipe.
        if (manifest.contains("pipe\n"))
            QCOMPARE(::mkfifo(QFile::encodeName(downloads + "/t/pipe").constData(), 0600), 0);
        rig.runFrom(executable.startsWith('/') ? executable : downloads + '/' + executable);

        QVERIFY(rig.run(5s, startedForCapture));
        QCOMPARE(rig.alerts.offers, offered ? 1 : 0);
        // Only an answer is remembered; a start for a capture asks next time.
        QCOMPARE(rig.settings.contains(MoveToApplications::declinedKey), offered);
    }

    // The move takes the manifest's files and nothing else: the user's files
    // in the unpacked folder stay there, and only Tavik's go to the trash,
    // the whole folder when nothing else is in it.
    void movesOnlyTheManifestsFiles_data() {
        QTest::addColumn<QStringList>("usersFiles");
        QTest::newRow("the tarball's files alone") << QStringList();
        // The three files cover the top folder, a sub-folder shared with the program's files and a
        // dot file that a plain listing would skip.
        QTest::newRow("a file of the user's beside them")
            << QStringList{"notes.txt", "share/doc/mine.txt", ".hidden"};
    }
    void movesOnlyTheManifestsFiles() {
        QFETCH(QStringList, usersFiles);
        Rig rig;
        const QString top = rig.unpackTarball();
        makeTree(top, usersFiles);

        QVERIFY(!rig.run());
        const QString destination = rig.user + "/Tavik";
        // An exact match of the lists: a user's file that came along would fail it just as a
        // missing program file would.
        QCOMPARE(filesUnder(destination), tarballFiles);
        QCOMPARE(readFile(destination + "/tavik.manifest"), tarballManifest);
        QVERIFY(QFileInfo(destination + "/libexec/tavik/tavik-desktop").isExecutable());
        // The program keeps its place within the copy, so the new path repeats libexec/tavik below
        // the destination.
        QCOMPARE(rig.bundle.relaunched, QStringList{destination + "/libexec/tavik/tavik-desktop"});
        // The menu starts the command in the tarball's bin.
        const QByteArray entry = readFile(rig.dataHome + "/applications/app.tavik.Tavik.desktop");
        QVERIFY2(entry.contains("\nExec=\"" + destination.toUtf8() + "/bin/tavik\"\n"),
                 entry.constData());

        const QString inDownloads = "home/Downloads/tavik-0.2.0";
        // With no other files the folder goes to the trash in one piece, recorded as a single
        // path. Otherwise each of the program's files is recorded on its own.
        if (usersFiles.isEmpty()) {
            QCOMPARE(rig.trashedPaths, QStringList{inDownloads});
            QVERIFY(!QFileInfo::exists(top));
            return;
        }
        QStringList trashed;
        for (const QString& file : tarballFiles)
            trashed << inDownloads + '/' + file;
        QStringList recorded = rig.trashedPaths;
        // The order in which files are thrown away isn't part of the check. tarballFiles is sorted
        // already, and a common prefix doesn't change that.
        recorded.sort();
        QCOMPARE(recorded, trashed);
        usersFiles.sort();
        QCOMPARE(filesUnder(top), usersFiles);
        // The folders Tavik's files leave empty go; those with the user's stay.
        QVERIFY(!QFileInfo::exists(top + "/libexec"));
        QVERIFY(!QFileInfo::exists(top + "/share/applications"));
        QVERIFY(QFileInfo::exists(top + "/share/doc/mine.txt"));
    }

    // What the offer was made for is checked again before anything is
    // copied: a file gone while the question was up fails the move, and
    // nothing is copied or thrown away.
    void aCopyChangedWhileAskingIsNotMoved_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("a listed file removed") << "share/doc/tavik/copyright";
        QTest::newRow("a listed file turned into a link out")
            << "share/applications/app.tavik.Tavik.desktop";
    }
    void aCopyChangedWhileAskingIsNotMoved() {
        QFETCH(QString, change);
        Rig rig;
        const QString top = rig.unpackTarball();
        const bool link = change.endsWith(".desktop");
        // The captures by reference hold because the hook is called inside run() below, while
        // these locals still exist.
        rig.alerts.whileAsking = [&] {
            // The file has to go first, since QFile::link() doesn't replace an existing one.
            QFile::remove(top + '/' + change);
            if (link)
                QFile::link("/etc/hostname", top + '/' + change);
        };
        // Start-up goes on in the old copy, which is still whole enough to run, and the user is
        // told of the failure once.
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.failures, 1);
        QVERIFY(!QFileInfo::exists(rig.user + "/Tavik"));
        QVERIFY(hiddenLeftovers(rig.user).isEmpty());
        QVERIFY(rig.trashedPaths.isEmpty());
        QVERIFY(rig.bundle.relaunched.isEmpty());
        QVERIFY(QFileInfo::exists(top + "/libexec/tavik/tavik-desktop"));
    }

    // A capture asked for while the offer is up closes it: start-up goes on
    // here, nothing moves, and the next start asks again.
    void aDismissedOfferCountsForThisRunOnly() {
        Rig rig;
        rig.unpackTarball();
        DialogMoveAlerts alerts;
        // Built by hand instead of through run(), because the timer below needs this object to
        // dismiss the alert, and the alert has to be a real dialog.
        MoveToApplications move(rig.bundle, rig.settings, alerts, rig.folders(), rig.services());
        // What was up when the capture came.
        QString question;
        bool dismissed = false;
        bool goneAtOnce = false;
        // Queued before the blocking call further down. It fires once the box's own event loop
        // runs, so the code inside acts while the question is on screen.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Leaves the question empty and dismissed false, so the checks after the call fail if
            // no box was up.
            if (!box)
                return;
            question = box->text();
            dismissed = move.dismissAlerts();
            // Before the box's own loop has ended: nothing modal in the way.
            goneAtOnce = !box->isVisible() && !QApplication::activeModalWidget();
        });
        // Blocks until the box closes, so everything the timer recorded is ready to check
        // afterwards.
        QVERIFY(move.moveToApplicationsIfNeeded());
        QCOMPARE(question, QStringLiteral("Move Tavik to Applications?"));
        QVERIFY(dismissed);
        QVERIFY(goneAtOnce);
        QVERIFY(!rig.settings.contains(MoveToApplications::declinedKey));
        QVERIFY(!QFileInfo::exists(rig.user + "/Tavik"));
        QVERIFY(rig.bundle.relaunched.isEmpty());
        // Nothing is up any more.
        QVERIFY(!move.dismissAlerts());
    }

    // Neither applications folder exists in a new Rig, so the move has to create the user's one.
    void moveIntoMissingUserFolder() {
        Rig rig;
        QVERIFY(!rig.run());
        const QString destination = rig.user + "/Tavik";
        QCOMPARE(readFile(destination + "/marker"), QByteArray("running"));
        QCOMPARE(readFile(destination + "/lib/libextra.so"), QByteArray("elf"));
        // symLinkTarget() gives an absolute path, so this shows that the link leads into the new
        // copy and not back to Downloads.
        QCOMPARE(QFileInfo(destination + "/libextra.so").symLinkTarget(),
                 QFileInfo(destination + "/lib/libextra.so").absoluteFilePath());
        // Runs the moved script, which works only if its executable bit came along.
        QCOMPARE(versionOfCopy(destination + "/tavik-desktop"), QVersionNumber(0, 2, 0));
        QCOMPARE(rig.bundle.relaunched, QStringList{destination + "/tavik-desktop"});
        QVERIFY(!QFileInfo::exists(rig.runningFolder));
        QVERIFY(rig.trashed("Tavik"));
        QVERIFY(hiddenLeftovers(rig.user).isEmpty());
        QVERIFY(!rig.settings.contains(MoveToApplications::declinedKey));
    }

    void writableSystemFolderComesFirst() {
        Rig rig;
        // Creating the folder is all it takes to have it chosen, since a new Rig has none.
        QDir().mkpath(rig.system);
        QVERIFY(!rig.run());
        QCOMPARE(readFile(rig.system + "/Tavik/marker"), QByteArray("running"));
        QVERIFY(!QFileInfo::exists(rig.user + "/Tavik"));
        QCOMPARE(rig.bundle.relaunched, QStringList{rig.system + "/Tavik/tavik-desktop"});
    }

    void readOnlySystemFolderIsPassedOver() {
        Rig rig;
        QDir().mkpath(rig.system);
        QFile::setPermissions(rig.system, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Permission bits don't hold root back, so the case can't be set up for that user.
        if (QFileInfo(rig.system).isWritable())
            QSKIP("running as root: every folder is writable");
        QVERIFY(!rig.run());
        QCOMPARE(readFile(rig.user + "/Tavik/marker"), QByteArray("running"));
        QFile::setPermissions(rig.system, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }

    // An installed copy at least as new is switched to; an older one, or one
    // that cannot say its version, is replaced.
    void existingCopy_data() {
        // The running copy is 0.2.0 in every row, and the installed one prints the given text.
        QTest::addColumn<QByteArray>("existingSays");
        QTest::addColumn<bool>("switchedTo");
        // Has to count as equal, although QVersionNumber puts 0.2 before 0.2.0 unless trailing
        // zeros are removed.
        QTest::newRow("same version") << QByteArray("tavik 0.2") << true;
        // Parts compare as numbers, 10 against 2. As text, "0.10.0" would come before "0.2.0".
        QTest::newRow("newer") << QByteArray("tavik 0.10.0") << true;
        QTest::newRow("older") << QByteArray("tavik 0.1.9") << false;
        QTest::newRow("same version, its build") << QByteArray("tavik 0.2.0 (build 41)") << true;
        // The build number doesn't make up for an older version: 0.1.9 stays below 0.2.0 even with
        // build 900.
        QTest::newRow("older, a later build") << QByteArray("tavik 0.1.9 (build 900)") << false;
        QTest::newRow("build not a number") << QByteArray("tavik 0.2.0 (build x)") << false;
        // Its numbers alone would be newer than 0.2.0. The suffix makes the whole text unreadable,
        // and such a copy is replaced.
        QTest::newRow("unreadable version") << QByteArray("tavik 1.0.3-beta") << false;
        QTest::newRow("something else") << QByteArray("usage: ...") << false;
    }
    void existingCopy() {
        QFETCH(QByteArray, existingSays);
        QFETCH(bool, switchedTo);
        Rig rig;
        const QString destination = rig.user + "/Tavik";
        makeCopy(destination, existingSays, "installed");

        QVERIFY(!rig.run());
        // The marker tells which copy is now in place; the program files could be alike.
        QCOMPARE(readFile(destination + "/marker"),
                 switchedTo ? QByteArray("installed") : QByteArray("running"));
        QCOMPARE(rig.bundle.relaunched, QStringList{destination + "/tavik-desktop"});
        QVERIFY(rig.trashed("Tavik"));
        QVERIFY(hiddenLeftovers(rig.user).isEmpty());
    }

    void hangingCopyIsReplaced() {
        Rig rig;
        const QString destination = rig.user + "/Tavik";
        makeCopy(destination, "", "installed");
        // exec makes the shell become the sleep, so there is a single process, and ending it
        // leaves no sleeping child behind.
        writeFile(destination + "/tavik-desktop", "#!/bin/sh\nexec sleep 30\n", true);
        QElapsedTimer timer;
        timer.start();
        // The short limit applies to asking the installed copy for its version. The bound of 10
        // seconds leaves room for a slow machine yet stays well under the 30 of the sleep, so
        // waiting for the script to end would fail.
        QVERIFY(!rig.run(300ms));
        QVERIFY(timer.elapsed() < 10'000);
        QCOMPARE(readFile(destination + "/marker"), QByteArray("running"));
    }

    void failedCopyReportsAndStaysPut() {
        Rig rig;
        // Neither folder can be made: the user one is blocked by a file.
        writeFile(rig.home + "/.local/opt", "not a folder");
        // The move was accepted but had nowhere to go, so start-up goes on here after one failure
        // alert. A failure isn't an answer, so the offer isn't marked as declined.
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.failures, 1);
        QVERIFY(rig.bundle.relaunched.isEmpty());
        QCOMPARE(readFile(rig.runningFolder + "/marker"), QByteArray("running"));
        QVERIFY(!rig.settings.contains(MoveToApplications::declinedKey));
    }

    void copyFailingHalfwayLeavesNothingBehind() {
        Rig rig;
        // The folder exists beforehand, so the search for leftovers below looks at a real folder.
        QDir().mkpath(rig.user);
        // A file the copy cannot read makes it fail after some files are copied.
        writeFile(rig.runningFolder + "/zz-unreadable", "secret");
        // The old manifest is read before writeFile() opens the file and empties it. The new name
        // goes last, after the files that can be copied.
        writeFile(rig.runningFolder + "/tavik.manifest",
                  readFile(rig.runningFolder + "/tavik.manifest") + "zz-unreadable\n");
        QFile::setPermissions(rig.runningFolder + "/zz-unreadable", QFileDevice::WriteOwner);
        if (QFileInfo(rig.runningFolder + "/zz-unreadable").isReadable())
            QSKIP("running as root: every file is readable");
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.failures, 1);
        QVERIFY(hiddenLeftovers(rig.user).isEmpty());
        QVERIFY(!QFileInfo::exists(rig.user + "/Tavik"));
        QVERIFY(QFileInfo::exists(rig.runningFolder + "/tavik-desktop"));
    }

    void desktopEntryAndIcon() {
        Rig rig;
        // What an earlier version wrote under its old names.
        writeFile(rig.dataHome + "/applications/tavik.desktop", "[Desktop Entry]\n");
        // The old icon and menu entry have to go, or the menu would list the program twice.
        writeFile(rig.dataHome + "/icons/hicolor/scalable/apps/tavik.svg", "<svg/>");
        QVERIFY(!rig.run());
        QVERIFY(!QFile::exists(rig.dataHome + "/applications/tavik.desktop"));
        QVERIFY(!QFile::exists(rig.dataHome + "/icons/hicolor/scalable/apps/tavik.svg"));
        // In a flat copy the command lies next to tavik-desktop; in the tarball's tree it lies in
        // bin.
        const QString command = rig.user + "/Tavik/tavik";
        const QByteArray text = readFile(rig.dataHome + "/applications/app.tavik.Tavik.desktop");
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY2(text.contains("\nExec=\"" + command.toUtf8() + "\"\n"), text.constData());
        QVERIFY(text.contains("\nIcon=app.tavik.Tavik\n"));
        // A missing icon reads as empty data, which the renderer doesn't accept, so this also
        // checks that the file was written.
        QSvgRenderer icon(
            readFile(rig.dataHome + "/icons/hicolor/scalable/apps/app.tavik.Tavik.svg"));
        QVERIFY(icon.isValid());
    }

    void execQuoting_data() {
        // Two layers of escaping apply. Inside the quotes a backslash goes before ", `, $ and \,
        // and the entry's string format then doubles every backslash. So $ is written as \\$, and
        // a single backslash becomes four.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "/home/a/.local/opt/Tavik/tavik"
                               << "\"/home/a/.local/opt/Tavik/tavik\"";
        QTest::newRow("space") << "/home/a b/tavik"
                               << "\"/home/a b/tavik\"";
        QTest::newRow("dollar and quote") << "/home/$x\"y/tavik"
                                          << "\"/home/\\\\$x\\\\\"y/tavik\"";
        QTest::newRow("backtick") << "/home/`x`/tavik"
                                  << "\"/home/\\\\`x\\\\`/tavik\"";
        QTest::newRow("backslash") << "/home/a\\b/tavik"
                                   << "\"/home/a\\\\\\\\b/tavik\"";
        // A single % starts a field code in an Exec line, so a literal one is doubled.
        QTest::newRow("percent") << "/home/100%/tavik"
                                 << "\"/home/100%%/tavik\"";
    }
    void execQuoting() {
        QFETCH(QString, path);
        QFETCH(QString, written);
        QCOMPARE(desktopExecArgument(path), written);
    }

    void offerAlert() {
        const std::unique_ptr<QMessageBox> box = makeMoveOfferAlert();
        QCOMPARE(box->text(), QStringLiteral("Move Tavik to Applications?"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("In your applications folder Tavik gets a menu entry, can open at "
                                "login from a place that stays put, and tells you when there is "
                                "an update."));
        QStringList titles;
        for (QAbstractButton* button : box->buttons()) {
            titles << button->text();
            QCOMPARE(button->accessibleName(), button->text());
        }
        // Button order depends on the platform's style, so the titles are compared sorted.
        titles.sort();
        QCOMPARE(titles, (QStringList{"Move to Applications", "Not Now"}));
    }

    void failureAlert() {
        const std::unique_ptr<QMessageBox> box = makeMoveFailedAlert();
        QCOMPARE(box->text(), QStringLiteral("Couldn't move Tavik"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("Move the folder you unpacked into ~/.local/opt with your file "
                                "manager, then open Tavik from there."));
        QCOMPARE(box->buttons().size(), 1);
        QVERIFY(!box->buttons().first()->accessibleName().isEmpty());
    }

    void offerAnswers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("move") << "Move to Applications" << true;
        QTest::newRow("not now") << "Not Now" << false;
    }
    void offerAnswers() {
        QFETCH(QString, button);
        QFETCH(bool, moves);
        // offerMove() blocks until the box is answered, so the click is queued beforehand and
        // happens inside the box's event loop.
        QTimer::singleShot(0, this, [button] { clickInActiveBox(button); });
        DialogMoveAlerts alerts;
        QCOMPARE(alerts.offerMove(), moves ? MoveAnswer::move : MoveAnswer::notNow);
    }

private:
    // Looks for a visible message box with a button of this title and clicks it. If there is none
    // yet, it tries again every 20 ms, so a title that no button has is never clicked and the
    // waiting box stays open.
    static void clickInActiveBox(const QString& title) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == title) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    // Stops at once, because the click may close the box whose buttons are being
                    // walked through.
                    return;
                }
            }
        }
        QTimer::singleShot(20, [title] { clickInActiveBox(title); });
    }
};

// Message boxes need a full QApplication, which this macro creates in a program built with
// widgets.
QTEST_MAIN(TestMoveToApplications)
#include "test_move_to_applications.moc"
