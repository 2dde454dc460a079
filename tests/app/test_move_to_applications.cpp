/*
 * Checks the offer to move an unpacked program folder into an applications folder: when it is
 * made, where the folder lands, what becomes of a copy already there, and what is left after a
 * failure. The move tests build a Rig, a throwaway home with a fake copy in Downloads, call run()
 * to go through the real mover with scripted answers, and then look at files, settings and the
 * relaunch list. A true result from run() means staying in this copy, false that another was
 * relaunched. Further tests cover Exec quoting and the real message boxes.
 */
#include "app/MoveToApplications.h"
#include "app/MoveToApplicationsFiles.h"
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

using namespace std::chrono_literals;

namespace {

// Gives one fixed answer to the offer and counts the calls, so a test can tell a question that was
// not asked from one that was declined.
class ScriptedAlerts final : public MoveAlerts {
public:
    explicit ScriptedAlerts(bool accept) : m_accept(accept) {}
    bool offerMove() override {
        ++offers;
        return m_accept;
    }
    void reportMoveFailed() override { ++failures; }
    int offers = 0;
    int failures = 0;

private:
    bool m_accept;
};

// Makes missing parent folders first, so callers can name a path in a folder that does not exist
// yet. QVERIFY returns only from this function: when opening fails, the failure is recorded but
// the calling test runs on.
void writeFile(const QString& path, const QByteArray& contents, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A missing or unreadable file gives an empty array, so comparing with non-empty contents also
// proves that the file is there.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of the program as a folder: executables that answer --version like
// the real ones, a file that tells copies apart, a sub-folder and a link.
void makeCopy(const QString& folder, const QByteArray& versionOutput, const QByteArray& marker) {
    // For "tavik 0.2.0" the script prints that line whatever its arguments are. The text stands
    // between single quotes in the shell, so it must not hold a single quote itself.
    const QByteArray script = "#!/bin/sh\nprintf '%s\\n' '" + versionOutput + "'\n";
    writeFile(folder + "/tavik-desktop", script, true);
    writeFile(folder + "/tavik", script, true);
    writeFile(folder + "/marker", marker);
    writeFile(folder + "/lib/libextra.so", "elf");
    // The target is relative, so the link resolves inside whichever folder holds it and still
    // works after the folder has moved.
    QFile::link(QStringLiteral("lib/libextra.so"), folder + "/libextra.so");
}

// The names start with a dot, so QDir lists them only with the Hidden flag.
QStringList hiddenLeftovers(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".Tavik-*")}, QDir::AllEntries | QDir::Hidden);
}

// Temporary home, applications folders and desktop data; the running copy
// is unpacked in Downloads.
class Rig final {
public:
    // Creates the running copy and the data folder only. Both applications folders are missing
    // until a test makes them.
    explicit Rig(bool accept = true, QVersionNumber running = QVersionNumber(0, 2, 0))
        : home(m_root.filePath("home")), system(m_root.filePath("opt")), user(home + "/.local/opt"),
          dataHome(home + "/.local/share"), runningFolder(home + "/Downloads/Tavik"),
          alerts(accept), settings(m_root.filePath("Tavik.conf"), QSettings::IniFormat),
          bundle(runningFolder + "/tavik-desktop", running) {
        // The desktop's trash is the one under this home.
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        QDir().mkpath(dataHome);
        makeCopy(runningFolder, "tavik " + running.toString().toUtf8(), "running");
    }

    // The last two are shared folders: a program lying straight in one of them must not take the
    // whole folder along, while a copy in a sub-folder such as Downloads/Tavik may be moved.
    ApplicationFolders folders() const {
        return {system, user, dataHome, {home, home + "/Downloads"}};
    }
    bool run(std::chrono::milliseconds versionLimit = 5s) {
        MoveToApplications::Services services = MoveToApplications::Services::standard();
        services.versionOf = [versionLimit](const QString& program) {
            return versionOfCopy(program, versionLimit);
        };
        MoveToApplications move(bundle, settings, alerts, folders(), services);
        return move.moveToApplicationsIfNeeded();
    }
    // Changes only where the bundle claims to run from. No file is created there, and the copy in
    // Downloads stays.
    void runFrom(const QString& executable) {
        bundle = FakeAppBundle(executable, bundle.version());
    }
    bool trashed(const QString& name) const {
        return QFileInfo::exists(dataHome + "/Trash/files/" + name);
    }

private:
    // Must stay the first member: the paths below are built from it, and it is destroyed last,
    // after QSettings has written its file into the folder.
    QTemporaryDir m_root;

public:
    QString home, system, user, dataHome, runningFolder;
    ScriptedAlerts alerts;
    QSettings settings;
    FakeAppBundle bundle;
};

} // namespace

class TestMoveToApplications final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inPlaceOrSharedFolderAsksNothing_data() {
        QTest::addColumn<QString>("executable"); // relative to the temporary root when not absolute
        QTest::newRow("user applications folder") << "home/.local/opt/Tavik/tavik-desktop";
        QTest::newRow("system applications folder") << "opt/Tavik/tavik-desktop";
        QTest::newRow("a sub-folder of the system one") << "opt/Tools/Tavik/tavik-desktop";
        QTest::newRow("package") << "/usr/lib/tavik/tavik-desktop";
        QTest::newRow("straight in Downloads") << "home/Downloads/tavik-desktop";
        QTest::newRow("straight in home") << "home/tavik-desktop";
        QTest::newRow("a prefix's bin") << "home/.local/bin/tavik-desktop";
        QTest::newRow("a prefix's libexec") << "home/.local/libexec/tavik/tavik-desktop";
    }
    void inPlaceOrSharedFolderAsksNothing() {
        QFETCH(QString, executable);
        Rig rig;
        const QString root = QFileInfo(rig.home).path();
        rig.runFrom(executable.startsWith('/') ? executable : root + '/' + executable);
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.offers, 0);
        QVERIFY(rig.bundle.relaunched.isEmpty());
        QVERIFY(QFileInfo::exists(rig.runningFolder));
    }

    void declinedBeforeAsksNothing() {
        Rig rig;
        rig.settings.setValue(MoveToApplications::declinedKey, true);
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.offers, 0);
    }

    // The second run uses the same settings, so the count staying at 1 shows that the stored
    // answer keeps the question from being asked again.
    void notNowIsRemembered() {
        Rig rig(false);
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.offers, 1);
        QCOMPARE(rig.settings.value(MoveToApplications::declinedKey).toBool(), true);
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.offers, 1);
        QVERIFY(!QFileInfo::exists(rig.user + "/Tavik"));
        QVERIFY(rig.bundle.relaunched.isEmpty());
    }

    // The system folder is missing too, yet the copy goes to the user folder, which gets created.
    void moveIntoMissingUserFolder() {
        Rig rig;
        QVERIFY(!rig.run());
        const QString destination = rig.user + "/Tavik";
        QCOMPARE(readFile(destination + "/marker"), QByteArray("running"));
        QCOMPARE(readFile(destination + "/lib/libextra.so"), QByteArray("elf"));
        // symLinkTarget() gives an absolute path, so this fails if the copied link still points
        // into the old folder in Downloads.
        QCOMPARE(QFileInfo(destination + "/libextra.so").symLinkTarget(),
                 QFileInfo(destination + "/lib/libextra.so").absoluteFilePath());
        QCOMPARE(versionOfCopy(destination + "/tavik-desktop"), QVersionNumber(0, 2, 0));
        QCOMPARE(rig.bundle.relaunched, QStringList{destination + "/tavik-desktop"});
        QVERIFY(!QFileInfo::exists(rig.runningFolder));
        QVERIFY(rig.trashed("Tavik"));
        QVERIFY(hiddenLeftovers(rig.user).isEmpty());
        QVERIFY(!rig.settings.contains(MoveToApplications::declinedKey));
    }

    void writableSystemFolderComesFirst() {
        Rig rig;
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
        // Permission bits do not hold root back, so the folder would still count as writable and
        // the case could not be set up.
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
        QTest::addColumn<QByteArray>("existingSays");
        QTest::addColumn<bool>("switchedTo");
        // QVersionNumber sorts 0.2 before 0.2.0 when they are compared as they stand, so this row
        // needs a missing segment to count as zero.
        QTest::newRow("same version") << QByteArray("tavik 0.2") << true;
        // Segments compare as numbers: 10 is above 2, though as text 0.10.0 would sort before
        // 0.2.0.
        QTest::newRow("newer") << QByteArray("tavik 0.10.0") << true;
        QTest::newRow("older") << QByteArray("tavik 0.1.9") << false;
        QTest::newRow("same version, its build") << QByteArray("tavik 0.2.0 (build 41)") << true;
        QTest::newRow("older, a later build") << QByteArray("tavik 0.1.9 (build 900)") << false;
        QTest::newRow("build not a number") << QByteArray("tavik 0.2.0 (build x)") << false;
        // Read up to the dash this would be 1.0.3, newer than 0.2.0. The suffix makes the whole
        // answer unreadable, so the copy is replaced all the same.
        QTest::newRow("unreadable version") << QByteArray("tavik 1.0.3-beta") << false;
        QTest::newRow("something else") << QByteArray("usage: ...") << false;
    }
    void existingCopy() {
        QFETCH(QByteArray, existingSays);
        QFETCH(bool, switchedTo);
        Rig rig;
        const QString destination = rig.user + "/Tavik";
        makeCopy(destination, existingSays, "installed");

        // False in both cases, since the installed copy and a fresh one are relaunched from the
        // same path. The marker tells which of them is there now.
        QVERIFY(!rig.run());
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
        // Overwrites the script that makeCopy just wrote. exec turns the shell into sleep itself,
        // so stopping the process leaves no child sleeping on.
        writeFile(destination + "/tavik-desktop", "#!/bin/sh\nexec sleep 30\n", true);
        QElapsedTimer timer;
        timer.start();
        // 300 ms is far below the 30 s sleep. The bound of 10 s leaves room for a slow machine and
        // still shows that nothing waited for the sleep to end.
        QVERIFY(!rig.run(300ms));
        QVERIFY(timer.elapsed() < 10'000);
        QCOMPARE(readFile(destination + "/marker"), QByteArray("running"));
    }

    void failedCopyReportsAndStaysPut() {
        Rig rig;
        // Neither folder can be made: the user one is blocked by a file.
        writeFile(rig.home + "/.local/opt", "not a folder");
        QVERIFY(rig.run());
        QCOMPARE(rig.alerts.failures, 1);
        QVERIFY(rig.bundle.relaunched.isEmpty());
        QCOMPARE(readFile(rig.runningFolder + "/marker"), QByteArray("running"));
        // A failure is not a refusal, so the key stays unset and does not silence the offer at the
        // next start.
        QVERIFY(!rig.settings.contains(MoveToApplications::declinedKey));
    }

    void copyFailingHalfwayLeavesNothingBehind() {
        Rig rig;
        QDir().mkpath(rig.user);
        // A file the copy cannot read makes it fail after some files are copied.
        writeFile(rig.runningFolder + "/zz-unreadable", "secret");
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
        writeFile(rig.dataHome + "/icons/hicolor/scalable/apps/tavik.svg", "<svg/>");
        QVERIFY(!rig.run());
        QVERIFY(!QFile::exists(rig.dataHome + "/applications/tavik.desktop"));
        QVERIFY(!QFile::exists(rig.dataHome + "/icons/hicolor/scalable/apps/tavik.svg"));
        const QString command = rig.user + "/Tavik/tavik";
        const QByteArray text = readFile(rig.dataHome + "/applications/app.tavik.Tavik.desktop");
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        // The line breaks on both sides make this match the whole line. On failure the written
        // entry is printed.
        QVERIFY2(text.contains("\nExec=\"" + command.toUtf8() + "\"\n"), text.constData());
        QVERIFY(text.contains("\nIcon=app.tavik.Tavik\n"));
        QSvgRenderer icon(
            readFile(rig.dataHome + "/icons/hicolor/scalable/apps/app.tavik.Tavik.svg"));
        QVERIFY(icon.isValid());
    }

    // Two layers of escaping apply. Inside the double quotes a backslash goes before a quote,
    // backtick, dollar sign or backslash; then each backslash is doubled for the string value. So
    // $ becomes \$ and then \\$, and one backslash becomes two and then four. A percent sign is
    // doubled because it would otherwise start a field code.
    void execQuoting_data() {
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
                 QStringLiteral("In the Applications folder Tavik can update itself and open "
                                "when you log in."));
        QStringList titles;
        for (QAbstractButton* button : box->buttons()) {
            titles << button->text();
            QCOMPARE(button->accessibleName(), button->text());
        }
        titles.sort();
        QCOMPARE(titles, (QStringList{"Move to Applications", "Not Now"}));
    }

    void failureAlert() {
        const std::unique_ptr<QMessageBox> box = makeMoveFailedAlert();
        QCOMPARE(box->text(), QStringLiteral("Couldn't move Tavik"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("Drag Tavik into the Applications folder in Finder, then open "
                                "it from there."));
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
        // offerMove() blocks in its own event loop, so the click must be queued first. The timer
        // fires once that loop runs.
        QTimer::singleShot(0, this, [button] { clickInActiveBox(button); });
        DialogMoveAlerts alerts;
        QCOMPARE(alerts.offerMove(), moves);
    }

private:
    // Clicks the button with this title in a visible message box. The first call can come before
    // the box is shown, so without a match it tries again after 20 ms. A title that no button has
    // keeps it trying while the box stays open.
    static void clickInActiveBox(const QString& title) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == title) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
        }
        QTimer::singleShot(20, [title] { clickInActiveBox(title); });
    }
};

QTEST_MAIN(TestMoveToApplications)
#include "test_move_to_applications.moc"
