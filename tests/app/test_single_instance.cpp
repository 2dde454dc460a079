/*
 * Checks that one running copy per socket name takes requests from later starts. listen() makes a
 * copy the running one, or fails when another already listens; sendToRunningCopy() connects to the
 * same name, sends a command line and reports whether it was taken, and the running copy passes it
 * on through requestReceived. Sending blocks while the answer needs the listener's event loop, so
 * tests with a live listener send through sendFromElsewhere(). Other tests cover a socket file
 * left by a dead copy, its permissions, the default name and clients that do not finish.
 */
#include "app/SingleInstance.h"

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
    // The thread writes this by reference. It is read only after wait() has returned true, when
    // the thread has ended.
    bool taken = false;
    QThread* thread =
        QThread::create([&] { taken = SingleInstance::sendToRunningCopy(name, request, 3000); });
    thread->start();
    // wait(5) gives up after 5 ms, and the events handled in between let the listener on this
    // thread accept and answer. A plain wait() would hold it up until the client's 3000 ms ran
    // out.
    while (!thread->wait(5))
        QCoreApplication::processEvents();
    delete thread;
    return taken;
}
} // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // A full path, so the socket file lands in the temporary folder of the current test and two
    // tests cannot meet on one name.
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
        // Zeroed, so that a path shorter than sun_path ends in a null byte.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // bind() creates the socket file, and closing the descriptor does not remove it, which is
        // how the stale file comes about.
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
        // Removed so that the display part comes from DISPLAY. Its colon turns into an underscore:
        // :95 ends the name as -_95.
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
        // QDir::tempPath() follows TMPDIR, so the test's own folder plays the shared temporary
        // folder. m_dir was made earlier, in init(), and the variable is removed again after use,
        // before the next test makes its folder.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        const QString folder = m_dir->filePath("tavik-" + QString::number(::getuid()));
        if (before == QLatin1String("open folder")) {
            QVERIFY(QDir().mkdir(folder));
            // Sets read, write and execute for owner, user, group and others. The folder must then
            // be narrowed to its owner, not used as found.
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7777)));
        }

        const QString name = SingleInstance::defaultServerName();
        qunsetenv("TMPDIR");

        QCOMPARE(QFileInfo(name).absolutePath(), folder);
        const QFileInfo info(folder);
        QVERIFY(info.isDir() && !info.isSymLink());
        // Qt reports the rights of a folder's owner under both the Owner and the User flags, so
        // both sets are masked out and nothing may remain.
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
        // The test also fails if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a private folder"));
        const QString name = SingleInstance::defaultServerName();
        qunsetenv("TMPDIR");
        // The refusal shows as an empty name, and nothing was created through the link. Sending to
        // that name then reports that nothing was taken.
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
        // 200 letters without a line end, so this request never completes by itself.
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
        // The listener must close the connection, as the client does not. Four seconds is the most
        // it may take.
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QLocalSocket::UnconnectedState, 4000);
        QVERIFY(!client.readAll().startsWith("ok"));
        QVERIFY(sendFromElsewhere(name(), capture(CommandLine::Command::area, 0)));
    }
};

// Local sockets need just a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
