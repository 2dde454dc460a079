// SPDX-License-Identifier: GPL-3.0-or-later
// The `tavik` command as a user runs it: the real front binary, started as a
// process, next to a stand-in for the running copy.
#include "launch/CommandFront.h"
#include "launch/SingleInstance.h"
#include "platform/Session.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(CommandLine)

namespace {
struct Run {
    // Stays -1 when the command could not be started, and is set to -1 when it crashed, so neither
    // can be taken for one of its real exit statuses.
    int status = -1;
    QString out;
    QString err;
};
} // namespace

class TestCommandFront final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_runtime;

    // Runs the command while this test's event loop goes on, so that a
    // stand-in copy in this process can answer it.
    Run run(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(TAVIK_COMMAND), arguments);
        if (!process.waitForStarted())
            return {};
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
            QCoreApplication::processEvents();
            process.waitForFinished(10);
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

private Q_SLOTS:
    // The spy stores the request as a QVariant, from which aCaptureIsHandedToTheRunningCopy takes
    // it back.
    void initTestCase() { qRegisterMetaType<CommandLine>(); }
    // The front finds the running copy through these, as in a desktop
    // session; the command started below inherits them.
    void init() {
        // Runs before every row as well as every test. Replacing the pointer deletes the previous
        // folder, so no socket left there can be mistaken for a running copy.
        m_runtime = std::make_unique<QTemporaryDir>();
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
        qputenv("DISPLAY", ":97");
        qunsetenv("WAYLAND_DISPLAY");
    }

    void refusedArgumentsShowTheUsageAndEndWithStatus2_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("shoot")};
        QTest::newRow("delay without seconds")
            << QStringList{QStringLiteral("area"), QStringLiteral("--delay")};
        QTest::newRow("negative delay")
            << QStringList{QStringLiteral("area"), QStringLiteral("--delay"), QStringLiteral("-1")};
    }
    void refusedArgumentsShowTheUsageAndEndWithStatus2() {
        QFETCH(QStringList, arguments);
        const Run result = run(arguments);
        // Status 2 is for a command line that was not understood; a capture that was understood
        // but failed ends with 1.
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.startsWith(QStringLiteral("tavik: ")), qPrintable(result.err));
        // Here the usage goes to the error output after the reason, while --help prints it to
        // standard output.
        QVERIFY2(result.err.contains(QStringLiteral("Usage: tavik")), qPrintable(result.err));
    }

    void versionAndHelpNeedNoRunningCopy() {
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        // The form the move into the applications folder reads from another copy.
        const QRegularExpression form(QStringLiteral("^tavik %1 \\(build [0-9]+\\)\n$")
                                          .arg(QRegularExpression::escape(TAVIK_VERSION)));
        QVERIFY2(form.match(version.out).hasMatch(), qPrintable(version.out));
        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith(QStringLiteral("Usage: tavik")));
    }

    void aCaptureIsHandedToTheRunningCopy() {
        SingleInstance running(SingleInstance::defaultServerName());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstance::requestReceived);
        const Run result =
            run({QStringLiteral("fullscreen"), QStringLiteral("--delay"), QStringLiteral("1.5")});
        // Nothing in this test sends an outcome back, so handing the request over is enough for
        // status 0 when no --output was given.
        QCOMPARE(result.status, 0);
        QCOMPARE(received.size(), 1);
        // The first argument of the first recorded signal.
        const auto request = received.first().first().value<CommandLine>();
        QVERIFY(request.command == CommandLine::Command::fullScreen);
        QCOMPARE(request.delay, 1.5);
    }

    // A script's capture: the image on standard output and status 0, or one
    // line with the reason and status 1. The stand-in copy answers as the
    // capture ends.
    void aWaitingCaptureEndsWithTheCopysAnswer_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("failure"); // empty: the image arrives
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("image to standard output")
            << QStringList{"fullscreen", "--output", "-"} << ""
            << "PNG bytes"
            << "";
        QTest::newRow("cancelled") << QStringList{"area", "--output", "-"} << "capture cancelled"
                                   << ""
                                   << "tavik: capture cancelled\n";
        QTest::newRow("file not written")
            << QStringList{"fullscreen", "--output", "/nowhere/a.png"}
            << "cannot write /nowhere/a.png: No such file or directory; the image is on the "
               "clipboard"
            << ""
            << "tavik: cannot write /nowhere/a.png: No such file or directory; the image is on "
               "the clipboard\n";
    }
    void aWaitingCaptureEndsWithTheCopysAnswer() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, failure);
        QFETCH(QString, out);
        QFETCH(QString, err);
        SingleInstance running(SingleInstance::defaultServerName());
        QVERIFY(running.listen());
        QList<CommandLine> received;
        // The lambda refers to this test's local variables. That holds because requests arrive
        // just while run() is handling events, before the test returns.
        connect(&running, &SingleInstance::requestReceived, this,
                [&](const CommandLine& request, const CaptureReply& reply) {
                    received << request;
                    // Answers straight away, inside the signal: the row's output as the image
                    // data, or its failure text.
                    failure.isEmpty() ? reply.deliver(out.toUtf8()) : reply.fail(failure);
                });
        const Run result = run(arguments);
        QCOMPARE(received.size(), 1);
        // With --output the request must say that the sender waits, or the copy would not know
        // that an outcome is expected.
        QVERIFY(received.first().waitsForOutcome());
        QCOMPARE(result.status, failure.isEmpty() ? 0 : 1);
        QCOMPARE(result.out, out);
        QCOMPARE(result.err, err);
    }

    // Without a display, or with one that does not answer, Qt would abort
    // with a core dump: one line instead.
    void aCaptureWithoutADisplayEndsWithOneLine_data() {
        QTest::addColumn<QByteArray>("display"); // empty: not set
        QTest::addColumn<QString>("err");
        QTest::newRow("no display") << QByteArray() << QStringLiteral("tavik: no X display");
        // Ends at the bracket because the test compares the beginning alone; what follows in the
        // message is left open.
        QTest::newRow("a display nobody serves")
            << QByteArray(":97") << QStringLiteral("tavik: cannot open the X display :97 (");
    }
    void aCaptureWithoutADisplayEndsWithOneLine() {
        QFETCH(QByteArray, display);
        QFETCH(QString, err);
        // Environment variables belong to the whole process, so the old values are kept and put
        // back for the tests that follow.
        const QByteArray before = qgetenv("DISPLAY");
        if (display.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display);
        qunsetenv("WAYLAND_DISPLAY");
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        // A platform such as offscreen needs no display, so with it inherited the command would
        // not report the missing one.
        qunsetenv("QT_QPA_PLATFORM");
        const Run result = run({QStringLiteral("area")});
        // Restored before the checks, because a failed check leaves the function at once and would
        // skip these lines.
        qputenv("QT_QPA_PLATFORM", platform);
        qputenv("DISPLAY", before);
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.startsWith(err), qPrintable(result.err));
        QCOMPARE(result.err.count(u'\n'), 1);
    }

    // Three separate questions per row: whether a needed display is missing, whether the session
    // is Wayland, and which X display is to be opened. The answers can differ, as a Wayland
    // session may still open an X display.
    void displayAndSessionRules_data() {
        QTest::addColumn<QStringList>("variables"); // NAME=value
        QTest::addColumn<bool>("displayMissing");
        QTest::addColumn<bool>("wayland");
        // The X display Qt will open; empty for none.
        QTest::addColumn<QString>("xDisplay");
        QTest::newRow("X11 session") << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"} << false
                                     << false << QStringLiteral(":0");
        QTest::newRow("nothing") << QStringList{} << true << false << QStringLiteral("");
        QTest::newRow("xcb asked, no display")
            << QStringList{"QT_QPA_PLATFORM=xcb"} << true << false << QStringLiteral("");
        QTest::newRow("offscreen asked")
            << QStringList{"QT_QPA_PLATFORM=offscreen"} << false << false << QStringLiteral("");
        // With both displays on offer Wayland is preferred, so no X display is opened although
        // DISPLAY is set.
        QTest::newRow("Wayland with XWayland")
            << QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"} << false << true
            << QStringLiteral("");
        QTest::newRow("Wayland by session type")
            << QStringList{"DISPLAY=:1", "XDG_SESSION_TYPE=wayland"} << false << true
            << QStringLiteral("");
        QTest::newRow("Wayland without XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false << true << QStringLiteral("");
        // Asking for xcb rules out the Wayland display, and there is no DISPLAY to use instead, so
        // this counts as missing.
        QTest::newRow("Wayland without XWayland, xcb asked")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb"} << true << true
            << QStringLiteral("");
        // Asking for xcb makes Qt open :1, but the session remains a Wayland one.
        QTest::newRow("XWayland asked by name")
            << QStringList{"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb"}
            << false << true << QStringLiteral(":1");
        // A DISPLAY that is set does not matter when the chosen platform will not use it.
        QTest::newRow("offscreen asked beside an X display")
            << QStringList{"DISPLAY=:0", "QT_QPA_PLATFORM=offscreen"} << false << false
            << QStringLiteral("");
        // The session type tells what kind of session it is but names no display to connect to, so
        // both answers are true.
        QTest::newRow("Wayland session type alone")
            << QStringList{"XDG_SESSION_TYPE=wayland"} << true << true << QStringLiteral("");
    }
    void displayAndSessionRules() {
        QFETCH(QStringList, variables);
        QFETCH(bool, displayMissing);
        QFETCH(bool, wayland);
        QFETCH(QString, xDisplay);
        // Starts empty and holds just the row's variables, so the outcome does not depend on the
        // session the tests run in.
        QProcessEnvironment environment;
        for (const QString& variable : variables)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        QCOMPARE(displayProblem(environment).has_value(), displayMissing);
        QCOMPARE(isWaylandSession(environment), wayland);
        // No display and an empty name compare as equal here, which is why the rows write an empty
        // string for none.
        QCOMPARE(xDisplayToOpen(environment).value_or(QString()), xDisplay);
    }

    // A tray program started for a script's capture learns it once; what it
    // starts later (a relaunch) does not inherit the mark.
    void theMarkOfAStartForAScriptIsTakenOnce_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("forScript");
        QTest::newRow("marked") << QByteArray("1") << true;
        // A null value means the variable is not set at all, unlike the next row, where it is set
        // to something that is not the mark.
        QTest::newRow("not marked") << QByteArray() << false;
        QTest::newRow("something else") << QByteArray("yes") << false;
    }
    void theMarkOfAStartForAScriptIsTakenOnce() {
        QFETCH(QByteArray, value);
        QFETCH(bool, forScript);
        if (!value.isNull())
            qputenv(startedForScriptVariable, value);
        QCOMPARE(takeStartedForScript(), forScript);
        // The variable must be gone whatever it held, including "yes". A child started later would
        // inherit it otherwise.
        QVERIFY(!qEnvironmentVariableIsSet(startedForScriptVariable));
        // The first call removed the mark, so a second one finds nothing even in the marked row.
        QVERIFY(!takeStartedForScript());
    }

    // The runtime folder is new and nobody listens in it. Having nothing to quit counts as success
    // and prints no error.
    void quitWithNothingRunningEndsAtOnce() {
        const Run result = run({QStringLiteral("quit")});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.err, QString());
    }
};

// The test itself opens no window and needs no display, but it does need the application object
// for the event loop that run() turns.
QTEST_GUILESS_MAIN(TestCommandFront)
#include "test_command_front.moc"
