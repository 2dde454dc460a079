// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopEntry.h"
#include "platform/XdgAutostartLoginItem.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Exercises switching start-at-login on and off through a desktop entry file, with temporary
// folders in place of the user's own autostart folder. QtTest runs each private slot as a separate
// test, and a slot with a matching _data partner once per row. A test builds an item from a
// program path and a folder, calls enable() or disable(), then compares isEnabled() with what lies
// on disk. Both calls give nullopt on success and otherwise a text with the reason, which the last
// three tests provoke. The Exec quoting is checked first as plain text, then by letting gio launch
// a real script.
class TestXdgAutostartLoginItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enableWritesTheEntryAndDisableRemovesIt() {
        QTemporaryDir home;
        // Neither config nor autostart exists yet, so enable() has to create both levels before it
        // can write the entry.
        const QString folder = home.path() + QStringLiteral("/config/autostart");
        XdgAutostartLoginItem item(QStringLiteral("/opt/Tavik/tavik-desktop"), folder);
        QVERIFY(!item.isEnabled());

        QCOMPARE(item.enable(), std::nullopt);
        QVERIFY(item.isEnabled());
        QFile entry(folder + QStringLiteral("/app.tavik.Tavik.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        // The newline in front of the key ties the match to the start of a line, so a longer key
        // that merely ends in Type would not pass.
        QVERIFY(text.contains("\nType=Application\n"));
        // At login Tavik starts in the background, even without a tray.
        QVERIFY(text.contains("\nExec=\"/opt/Tavik/tavik-desktop\" --background\n"));

        QCOMPARE(item.disable(), std::nullopt);
        QVERIFY(!item.isEnabled());
        QVERIFY(!QFile::exists(entry.fileName()));
        // Turning off what is already off is no failure.
        QCOMPARE(item.disable(), std::nullopt);
    }

    // The entry file exists here but carries Hidden=true, which the autostart rules treat as if
    // the file were absent. isEnabled() therefore has to look at the content, as the mere presence
    // of the file would give the wrong answer.
    void anEntryTurnedOffByTheSessionCountsAsOff() {
        QTemporaryDir folder;
        XdgAutostartLoginItem item(QStringLiteral("/usr/bin/tavik"), folder.path());
        QFile entry(item.entryPath());
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nExec=tavik\nHidden=true\n");
        entry.close();
        QVERIFY(!item.isEnabled());
    }

    // Versions before the application id named the entry tavik.desktop.
    void anEntryFromAnEarlierVersionCountsAndGoes_data() {
        QTest::addColumn<bool>("turnOn");
        QTest::newRow("turned off") << false;
        QTest::newRow("turned on again") << true;
    }
    void anEntryFromAnEarlierVersionCountsAndGoes() {
        QFETCH(bool, turnOn);
        QTemporaryDir folder;
        const QString earlier = folder.path() + QStringLiteral("/tavik.desktop");
        QFile entry(earlier);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nExec=/opt/Tavik/tavik\n");
        entry.close();
        XdgAutostartLoginItem item(QStringLiteral("/usr/bin/tavik"), folder.path());
        // Only tavik.desktop exists at this point and nothing is at entryPath(), so a true result
        // shows that the earlier name is looked up as well.
        QVERIFY(item.isEnabled());

        QCOMPARE(turnOn ? item.enable() : item.disable(), std::nullopt);
        // Never two entries: the session would start the program twice.
        QVERIFY(!QFile::exists(earlier));
        // turnOn doubles as the expected state: after enable() the entry stands under the current
        // name, after disable() under neither name.
        QCOMPARE(item.isEnabled(), turnOn);
        QCOMPARE(QFile::exists(item.entryPath()), turnOn);
    }

    void execArgumentFollowsTheQuotingRules_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("value");
        // As written in the file: the Exec quoting, then every backslash
        // doubled by the string rules of the file.
        QTest::newRow("space") << "/opt/My Apps/tavik"
                               << "\"/opt/My Apps/tavik\"";
        // Two steps add up here: the Exec quoting turns a"b into a\"b, then the string rules
        // double that backslash, so the file holds a\\"b.
        QTest::newRow("double quote") << "/opt/a\"b/tavik"
                                      << "\"/opt/a\\\\\"b/tavik\"";
        QTest::newRow("dollar") << "/opt/$HOME/tavik"
                                << "\"/opt/\\\\$HOME/tavik\"";
        // One backslash becomes two by the Exec quoting and four by the string rules. The C++
        // literal doubles each once more, hence eight in the source.
        QTest::newRow("backslash") << "/opt/a\\b/tavik"
                                   << "\"/opt/a\\\\\\\\b/tavik\"";
        QTest::newRow("backtick") << "/opt/a`b/tavik"
                                  << "\"/opt/a\\\\`b/tavik\"";
        // A percent sign starts a field code such as %f in Exec, so a literal one is written
        // twice. No backslash is involved, so the string rules change nothing.
        QTest::newRow("percent") << "/opt/100%/tavik"
                                 << "\"/opt/100%%/tavik\"";
        QTest::newRow("single quote") << "/opt/it's/tavik"
                                      << "\"/opt/it's/tavik\"";
    }
    void execArgumentFollowsTheQuotingRules() {
        QFETCH(QString, program);
        QFETCH(QString, value);
        QCOMPARE(desktopExecArgument(program), value);
    }

    // A real desktop-entry reader starts the program the entry names, so the
    // quoting is checked by its reader, not by ours. (No % in the path: GLib
    // looks for the program before it undoes the doubling, and finds none.)
    void aDesktopLauncherStartsTheProgramFromAnAwkwardPath() {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QSKIP("gio is not installed");
        QTemporaryDir root;
        // Puts the special characters of the rows above, except the percent sign, into one path.
        // The space in the program name below would split the command if the quotes were lost.
        const QString folder = root.path() + QStringLiteral("/it's a \"$HOME\" \\ `x`");
        QVERIFY(QDir().mkpath(folder));
        const QString marker = root.path() + QStringLiteral("/started");
        const QString program = folder + QStringLiteral("/tavik desktop");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes the path it was started by into the marker, which shows that the
        // intended file ran and how its path came through. The marker lies outside the awkward
        // folder, so plain single quotes are enough for it here.
        script.write("#!/bin/sh\necho \"$0\" > '" + marker.toUtf8() + "'\n");
        // Must come before the launch: it flushes the text, and Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        XdgAutostartLoginItem item(program, root.path() + QStringLiteral("/autostart"));
        QCOMPARE(item.enable(), std::nullopt);
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), item.entryPath()});
        QVERIFY(launch.waitForFinished(10000));
        QCOMPARE(launch.exitCode(), 0);
        // gio may return before the program it started has got as far as creating the marker, so
        // this polls for a while instead of checking once.
        QTRY_VERIFY(QFile::exists(marker));
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(started.readAll()).trimmed(), program);
    }

    void anUnwritableFolderGivesTheReason() {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir root;
        // Without the write bit on the parent, the autostart folder inside it cannot be created,
        // so enable() fails before there is any entry to write.
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner));
        XdgAutostartLoginItem item(QStringLiteral("/usr/bin/tavik"),
                                   root.path() + QStringLiteral("/autostart"));
        const std::optional<QString> failure = item.enable();
        QVERIFY(failure);
        QVERIFY2(failure->contains(root.path() + QStringLiteral("/autostart")),
                 qPrintable(*failure));
        QVERIFY(!item.isEnabled());
        QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A plain file occupies the folder's path, so creating the folder fails whatever the user's
    // rights are, and this test needs no skip for root. The message is compared in full, so a
    // change of its wording has to be made here too.
    void aFileInPlaceOfTheFolderGivesTheReason() {
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/autostart");
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        XdgAutostartLoginItem item(QStringLiteral("/usr/bin/tavik"), folder);
        const std::optional<QString> failure = item.enable();
        QVERIFY(failure);
        QCOMPARE(*failure, QStringLiteral("the folder %1 can't be created.").arg(folder));
        QVERIFY(!item.isEnabled());
    }

    void anEntryThatCannotBeReplacedGivesTheReason() {
        // A folder in the entry's place cannot be replaced by a file, even
        // by root: the failure every user can meet without permissions.
        QTemporaryDir root;
        XdgAutostartLoginItem item(QStringLiteral("/usr/bin/tavik"), root.path());
        // mkpath() makes a directory that bears the entry's own file name, while the folder around
        // it stays writable.
        QVERIFY(QDir().mkpath(item.entryPath()));
        const std::optional<QString> failure = item.enable();
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("app.tavik.Tavik.desktop")),
                 qPrintable(*failure));
    }
};

// Sets up a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestXdgAutostartLoginItem)
#include "test_xdg_autostart_login_item.moc"
