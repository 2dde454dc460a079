// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

Q_DECLARE_METATYPE(CommandLine)

namespace {
CommandLine capture(CommandLine::Command command, double delay) {
    CommandLine c;
    c.command = command;
    c.delay = delay;
    return c;
}

// A second copy of the program asks from another thread, as it would from
// another process: the blocking client must not stall the running copy's loop.
bool sendFromElsewhere(const QString& name, const CommandLine& request) {
    bool taken = false;
    QThread* thread =
        QThread::create([&] { taken = SingleInstance::sendToRunningCopy(name, request, 3000); });
    thread->start();
    while (!thread->wait(5))
        QCoreApplication::processEvents();
    delete thread;
    return taken;
}

// A script's caller, from another thread as from another process, that keeps
// what comes for its standard output; `refuseAfter` bytes are written before
// its reader goes away.
struct WaitingCaller {
    std::optional<CaptureOutcome> outcome;
    QByteArray out;
    qsizetype refuseAfter = -1;
    // Waits for a copy just started rather than one already running.
    bool copyStarting = false;

    void run(const QString& name, const CommandLine& request,
             const std::function<void()>& meanwhile) {
        QThread* thread = QThread::create([&] {
            const auto write = [&](QByteArrayView bytes) -> std::optional<QString> {
                if (refuseAfter >= 0 && out.size() >= refuseAfter)
                    return QStringLiteral("cannot write to standard output: Broken pipe");
                out += bytes.toByteArray();
                return std::nullopt;
            };
            outcome = copyStarting ? SingleInstance::waitForStartingCopy(name, request, write, 5000)
                                   : SingleInstance::waitForRunningCopy(name, request, write, 3000);
        });
        thread->start();
        meanwhile();
        while (!thread->wait(5))
            QCoreApplication::processEvents();
        delete thread;
    }
};

CommandLine toStandardOutput() {
    CommandLine c = capture(CommandLine::Command::fullScreen, 0);
    c.output = QStringLiteral("-");
    return c;
}
} // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString name() const { return m_dir->filePath(QStringLiteral("tavik-test.socket")); }

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<CommandLine>(); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void theRunningCopyCarriesRequestsOut_data() {
        QTest::addColumn<CommandLine>("request");
        QTest::newRow("area") << capture(CommandLine::Command::area, 0);
        QTest::newRow("fullscreen after 2 s") << capture(CommandLine::Command::fullScreen, 2);
        QTest::newRow("plain start") << capture(CommandLine::Command::start, 0);
        QTest::newRow("quit") << capture(CommandLine::Command::quit, 0);
    }

    void theRunningCopyCarriesRequestsOut() {
        QFETCH(CommandLine, request);
        SingleInstance running(name());
        QVERIFY(running.listen());
        QList<CommandLine> received;
        connect(&running, &SingleInstance::requestReceived, this,
                [&](const CommandLine& r) { received << r; });
        QVERIFY(sendFromElsewhere(name(), request));
        QTRY_COMPARE(received.size(), 1);
        QVERIFY(received.first() == request);
    }

    void withoutARunningCopyNothingIsTaken() {
        QVERIFY(!SingleInstance::sendToRunningCopy(name(), capture(CommandLine::Command::area, 0),
                                                   500));
    }

    void aSecondCopyDoesNotListen() {
        SingleInstance first(name());
        QVERIFY(first.listen());
        SingleInstance second(name());
        QVERIFY(!second.listen());
        // The first still answers.
        QList<CommandLine> received;
        connect(&first, &SingleInstance::requestReceived, this,
                [&](const CommandLine& r) { received << r; });
        QVERIFY(sendFromElsewhere(name(), capture(CommandLine::Command::area, 0)));
        QCOMPARE(received.size(), 1);
    }

    void aSocketLeftByADeadCopyIsReplaced() {
        // What a killed copy leaves behind: the socket file, with nobody
        // listening on it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(name()));

        SingleInstance running(name());
        QVERIFY(running.listen());
        QVERIFY(sendFromElsewhere(name(), capture(CommandLine::Command::area, 0)));
    }

    void onlyTheUserMayConnect() {
        SingleInstance running(name());
        QVERIFY(running.listen());
        const QFileInfo socket(name());
        QVERIFY(socket.exists());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(socket.permissions() & others, QFile::Permissions());
    }

    void theDefaultNameHoldsUserAndDisplay() {
        qputenv("DISPLAY", ":95");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
        const QString name = SingleInstance::defaultServerName();
        QVERIFY(name.startsWith(m_dir->path() + "/tavik-"));
        QVERIFY(name.endsWith("-_95"));
        qputenv("DISPLAY", ":96");
        QVERIFY(SingleInstance::defaultServerName() != name);
    }

    // Without a runtime folder the socket and its lock go into a folder of
    // this user alone, never straight into the shared temporary folder.
    void withoutARuntimeFolderTheNameIsInAPrivateFolder_data() {
        QTest::addColumn<QString>("before"); // what the temporary folder holds already
        QTest::newRow("nothing") << "";
        QTest::newRow("an open folder of this user") << "open folder";
    }
    void withoutARuntimeFolderTheNameIsInAPrivateFolder() {
        QFETCH(QString, before);
        qputenv("DISPLAY", ":95");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        const QString folder = m_dir->filePath("tavik-" + QString::number(::getuid()));
        if (before == QLatin1String("open folder")) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7777)));
        }

        const QString name = SingleInstance::defaultServerName();
        qunsetenv("TMPDIR");

        QCOMPARE(QFileInfo(name).absolutePath(), folder);
        const QFileInfo info(folder);
        QVERIFY(info.isDir() && !info.isSymLink());
        QCOMPARE(info.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::Permissions());
        SingleInstance running(name);
        QVERIFY(running.listen());
        QVERIFY(QFileInfo::exists(name + ".lock"));
        QVERIFY(sendFromElsewhere(name, capture(CommandLine::Command::area, 0)));
    }

    // A link planted under the expected name could send the socket anywhere.
    void aLinkInPlaceOfThePrivateFolderIsNotUsed() {
        qputenv("DISPLAY", ":95");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        QTemporaryDir elsewhere;
        QVERIFY(
            QFile::link(elsewhere.path(), m_dir->filePath("tavik-" + QString::number(::getuid()))));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a private folder"));
        const QString name = SingleInstance::defaultServerName();
        qunsetenv("TMPDIR");
        QVERIFY(name.isEmpty());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QVERIFY(
            !SingleInstance::sendToRunningCopy(name, capture(CommandLine::Command::area, 0), 500));
    }

    // A client that connects and never finishes its line is dropped, and the
    // running copy goes on answering others.
    void anUnfinishedRequestIsDropped_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("silent") << QByteArray();
        QTest::newRow("half a line") << QByteArray("area");
        QTest::newRow("endless line") << QByteArray(200, 'a');
    }
    void anUnfinishedRequestIsDropped() {
        QFETCH(QByteArray, sent);
        SingleInstance running(name());
        QVERIFY(running.listen());
        QLocalSocket client;
        client.connectToServer(name());
        QVERIFY(client.waitForConnected(1000));
        client.write(sent);
        client.flush();
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QLocalSocket::UnconnectedState, 4000);
        QVERIFY(!client.readAll().startsWith("ok"));
        QVERIFY(sendFromElsewhere(name(), capture(CommandLine::Command::area, 0)));
    }

    // A caller that waits gets the image after its "ok", however long the
    // capture takes (longer than the 2 s a request line gets) and however big
    // the image (a 4K screen's PNG runs to 30 MB).
    void aWaitingCallerGetsTheImage() {
        SingleInstance running(name());
        QVERIFY(running.listen());
        std::optional<CaptureReply> reply;
        connect(&running, &SingleInstance::requestReceived, this,
                [&](const CommandLine& request, const CaptureReply& r) {
                    QVERIFY(request == toStandardOutput());
                    reply = r;
                });
        QByteArray image(30 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < image.size(); ++i)
            image[i] = char(i * 7 + i / 4099);
        WaitingCaller caller;
        caller.run(name(), toStandardOutput(), [&] {
            QTRY_VERIFY(reply);
            QVERIFY(reply->isWaiting());
            QTest::qWait(2500);
            reply->deliver(image);
        });
        QVERIFY(caller.outcome);
        QVERIFY2(caller.outcome->ok, qPrintable(caller.outcome->failure));
        QVERIFY(caller.out == image);
    }

    // A copy just started listens before its event loop runs: the caller's
    // line waits in the queue, and it is carried out once, however long the
    // start-up takes.
    void aCopyStillStartingCarriesTheRequestOutOnce() {
        SingleInstance running(name());
        QList<CaptureReply> replies;
        connect(&running, &SingleInstance::requestReceived, this,
                [&](const CommandLine&, const CaptureReply& r) { replies << r; });
        WaitingCaller caller;
        caller.copyStarting = true;
        caller.run(name(), toStandardOutput(), [&] {
            QThread::msleep(300); // not listening yet
            QVERIFY(running.listen());
            QThread::msleep(2500); // listening, its loop not running yet
            QTRY_VERIFY(!replies.isEmpty());
            replies.first().deliver("png");
            QTest::qWait(300);
        });
        QVERIFY(caller.outcome);
        QVERIFY2(caller.outcome->ok, qPrintable(caller.outcome->failure));
        QCOMPARE(caller.out, QByteArray("png"));
        QCOMPARE(replies.size(), 1);
    }

    // A copy that takes no request in time is not handed it a second time:
    // the caller hears that it was not taken.
    void aCopyThatDoesNotAnswerIsToldOnce() {
        SingleInstance running(name());
        QVERIFY(running.listen());
        int received = 0;
        connect(&running, &SingleInstance::requestReceived, this,
                [&](const CommandLine&, const CaptureReply&) { ++received; });
        WaitingCaller caller;
        caller.copyStarting = true;
        caller.run(name(), toStandardOutput(), [&] { QThread::msleep(5500); });
        QVERIFY(caller.outcome);
        QVERIFY(!caller.outcome->ok);
        QCOMPARE(caller.outcome->failure,
                 QStringLiteral("the program in the tray did not take the request"));
        QTest::qWait(200);
        QCOMPARE(received, 1);
    }

    // Every way a capture can end without an image reaches the caller as one
    // line, and the running copy takes the next request.
    void aWaitingCallerHearsWhyThereIsNoImage_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("failure");
        QTest::newRow("cancelled") << "fail"
                                   << "capture cancelled";
        QTest::newRow("reason over lines") << "fail two lines"
                                           << "cannot write /a: full disk";
        QTest::newRow("nobody answered") << "drop"
                                         << "the capture ended without an image";
        QTest::newRow("the running copy ended")
            << "end"
            << "the program in the tray ended before the capture did";
    }
    void aWaitingCallerHearsWhyThereIsNoImage() {
        QFETCH(QString, ending);
        QFETCH(QString, failure);
        auto running = std::make_unique<SingleInstance>(name());
        QVERIFY(running->listen());
        std::optional<CaptureReply> reply;
        connect(running.get(), &SingleInstance::requestReceived, this,
                [&](const CommandLine&, const CaptureReply& r) { reply = r; });
        WaitingCaller caller;
        caller.run(name(), toStandardOutput(), [&] {
            QTRY_VERIFY(reply);
            if (ending == QLatin1String("fail"))
                reply->fail(failure);
            else if (ending == QLatin1String("fail two lines"))
                reply->fail(QStringLiteral("cannot write /a:\nfull disk"));
            else if (ending == QLatin1String("drop"))
                reply.reset();
            else
                running.reset();
        });
        QVERIFY(caller.outcome);
        QVERIFY(!caller.outcome->ok);
        QCOMPARE(caller.outcome->failure, failure);
        QVERIFY(caller.out.isEmpty());
    }

    // A reader that goes away ends its caller; the copy in the tray, halfway
    // through writing, goes on and answers the next one.
    void aCallerWhoseReaderGoesAwayLeavesTheCopyRunning() {
        SingleInstance running(name());
        QVERIFY(running.listen());
        std::optional<CaptureReply> reply;
        connect(&running, &SingleInstance::requestReceived, this,
                [&](const CommandLine&, const CaptureReply& r) { reply = r; });
        WaitingCaller caller;
        caller.refuseAfter = 1;
        caller.run(name(), toStandardOutput(), [&] {
            QTRY_VERIFY(reply);
            reply->deliver(QByteArray(20 * 1024 * 1024, 'x'));
        });
        QVERIFY(caller.outcome);
        QVERIFY(!caller.outcome->ok);
        QCOMPARE(caller.outcome->failure,
                 QStringLiteral("cannot write to standard output: Broken pipe"));
        reply.reset();
        QVERIFY(sendFromElsewhere(name(), capture(CommandLine::Command::area, 0)));
    }

    // The request line is bounded however the caller sends it.
    void aLineLongerThanAnyRequestIsRefused() {
        SingleInstance running(name());
        QVERIFY(running.listen());
        QLocalSocket client;
        client.connectToServer(name());
        QVERIFY(client.waitForConnected(1000));
        client.write(QByteArray(longestRequestLine + 10, 'a') + '\n');
        client.flush();
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QLocalSocket::UnconnectedState, 1500);
        QVERIFY(!client.readAll().startsWith("ok"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
