// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandDesktop.h"
#include "platform/wayland/wlroots/SwayBindings.h"
#include "platform/wayland/wlroots/SwayHotKeys.h"
#include "platform/wayland/wlroots/SwayIpc.h"
#include "shortcuts/HotKeyAction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A stand-in for sway's IPC socket: takes any number of clients, answers
// every RUN_COMMAND with what `answer` says about it and keeps the commands,
// and sends binding events to the clients subscribed to them.
class ScriptedSway final {
public:
    // Once the constructor returns, clients can connect. The socket is already listening, and a
    // connection made before the accepting thread runs waits in the backlog. The thread starts in
    // the body, after every member has been initialised, because it uses the mutex and the
    // containers declared below it.
    explicit ScriptedSway(QString path, std::function<QByteArray(const QString&)> answer)
        : m_path(std::move(path)), m_answer(std::move(answer)) {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy is bounded by the size of the field and always ends in a zero byte. The
        // temporary from encodeName lives until the end of this statement, which is long enough
        // for the copy.
        qstrncpy(address.sun_path, QFile::encodeName(m_path).constData(), sizeof address.sun_path);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0)
            qFatal("cannot listen on %s", qPrintable(m_path));
        // Started last, because the thread needs a socket that is already bound and listening.
        m_thread = std::thread([this] { accept(); });
    }
    // Shuts down in the order that lets each thread end: first the listener, so that no clients
    // are added, then the client connections, then the client threads.
    ~ScriptedSway() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // After this join no one appends to m_clientThreads, so the loop below can walk it without
        // the lock.
        m_thread.join();
        {
            // The shutdown makes each blocked read return, which ends the loop in serve(). The
            // inner scope gives the lock back before the joins, since serve() takes the same mutex
            // on its way out and would otherwise wait forever.
            std::lock_guard lock(m_mutex);
            for (const int client : m_clients)
                ::shutdown(client, SHUT_RDWR);
        }
        for (std::thread& thread : m_clientThreads)
            thread.join();
    }

    // Returns a copy taken under the lock. A command is stored before its reply is written, so
    // whoever has read the reply finds the command here.
    QStringList commands() const {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
    // The count rises before the subscriber gets its reply, but falls only once the client's
    // thread has seen the connection end. A test that expects it to fall therefore has to wait.
    int subscribers() const {
        std::lock_guard lock(m_mutex);
        return int(m_subscribers.size());
    }
    // As sway, when a binding runs `command`.
    void bindingRan(const QString& command) {
        // Only the fields that matter here are sent: the kind of change, and the command inside
        // the binding object. For the command "nop x" the payload is {"change": "run", "binding":
        // {"command": "nop x"}}, in indented form.
        const QByteArray event = sway_ipc::encode(
            sway_ipc::bindingEvent,
            QJsonDocument(QJsonObject{{QStringLiteral("change"), QStringLiteral("run")},
                                      {QStringLiteral("binding"),
                                       QJsonObject{{QStringLiteral("command"), command}}}})
                .toJson());
        // The lock keeps a descriptor from being closed during the loop. It also keeps events and
        // replies apart on one socket, because serve() writes its replies under the same lock.
        std::lock_guard lock(m_mutex);
        for (const int client : m_subscribers)
            if (::write(client, event.constData(), size_t(event.size())) < 0)
                qWarning("a subscriber is gone");
    }

private:
    // Runs on its own thread until the listener is shut down, and gives each client a thread of
    // its own, so that a client that keeps its subscription open doesn't hold up the others.
    void accept() {
        while (true) {
            // The leading :: is needed, since a plain accept would find this member function.
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            // Held until both lists are updated, so the new thread can't handle a message before
            // its client is recorded.
            std::lock_guard lock(m_mutex);
            m_clients.push_back(client);
            m_clientThreads.emplace_back([this, client] { serve(client); });
        }
    }

    // Serves one client until it disconnects or the destructor shuts the connection down. Events
    // for a subscriber are written from the thread that calls bindingRan(), not from here.
    void serve(int client) {
        QByteArray buffer;
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::read(client, chunk, sizeof chunk)) > 0) {
            // A read may bring part of a message or several at once, so the bytes gather here, and
            // an unfinished message stays for the next read.
            buffer.append(chunk, got);
            // Each call takes one complete message off the front of the buffer. An incomplete rest
            // gives none and ends the inner loop.
            while (const auto message = sway_ipc::takeMessage(buffer).message) {
                // Covers the call to m_answer too, so answers are made one at a time even with
                // several clients. The mutex isn't recursive: an answer function that called
                // commands() would deadlock.
                std::lock_guard lock(m_mutex);
                QByteArray reply;
                // Any type other than a subscription is treated as a command to run. The payload
                // of the subscription isn't looked at, so every subscriber gets binding events.
                if (message->type == sway_ipc::subscribe) {
                    // Done before the reply is written, so a client that has its reply is sure to
                    // receive the next event.
                    m_subscribers.insert(client);
                    reply = sway_ipc::encode(sway_ipc::subscribe, R"({"success": true})");
                } else {
                    const QString command = QString::fromUtf8(message->payload);
                    m_commands << command;
                    reply = sway_ipc::encode(sway_ipc::runCommand, m_answer(command));
                }
                if (::write(client, reply.constData(), size_t(reply.size())) < 0)
                    break;
            }
        }
        // Erasing and closing happen under one lock, so bindingRan() never writes to a descriptor
        // closed here. For a client that never subscribed the erase does nothing.
        std::lock_guard lock(m_mutex);
        m_subscribers.erase(client);
        ::close(client);
    }

    QString m_path;
    std::function<QByteArray(const QString&)> m_answer;
    int m_listener = -1;
    std::thread m_thread;
    // Guards the four containers below. It is mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    QStringList m_commands;
    std::vector<int> m_clients;
    std::vector<std::thread> m_clientThreads;
    std::set<int> m_subscribers;
};

// A command reply is a list with one result per command, so even a single success comes wrapped in
// an array.
QByteArray success() {
    return R"([{"success": true}])";
}

// The tests use only the modifiers of the result and pass the key separately. The command modifier
// becomes Ctrl in sway's notation, so the pair reads Ctrl+Shift.
Shortcut ctrlShift(quint32 key) {
    return {key, CarbonModifier::command | CarbonModifier::shift};
}

} // namespace

// The table-driven tests check pure functions on text and bytes. The later ones run a real
// SwayHotKeys against a ScriptedSway on a socket in a temporary directory, so no running sway is
// needed.
class TestSwayHotKeys final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix how modifiers are spelled: command is Ctrl, option is Alt and control is Mod4.
    // Shift comes before Mod4 but after Ctrl.
    void keyCombination_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("expected");
        using namespace CarbonModifier;
        QTest::newRow("Ctrl+Shift+2")
            << VirtualKey::digit2 << (command | shift) << QStringLiteral("Ctrl+Shift+2");
        QTest::newRow("letter is lower case")
            << VirtualKey::a << (command | option) << QStringLiteral("Ctrl+Alt+a");
        QTest::newRow("Super is Mod4")
            << VirtualKey::s << (control | shift) << QStringLiteral("Shift+Mod4+s");
        QTest::newRow("function key alone") << VirtualKey::f5 << 0u << QStringLiteral("F5");
        QTest::newRow("punctuation by keysym name")
            << quint32(33) << command << QStringLiteral("Ctrl+bracketleft");
        QTest::newRow("keypad Enter")
            << VirtualKey::keypadEnter << option << QStringLiteral("Alt+KP_Enter");
        QTest::newRow("Space") << VirtualKey::space << command << QStringLiteral("Ctrl+space");
        // A key without a known name must give no combination at all, not a bare "Ctrl+".
        QTest::newRow("unknown key") << quint32(200) << command << QString();
    }
    // A missing result is turned into a null string, which is how the last row states that none is
    // expected.
    void keyCombination() {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, expected);
        QCOMPARE(sway_bindings::keyCombination({keyCode, modifiers}).value_or(QString()), expected);
    }

    // The program path passes through two parsers: sway reads the double quotes, then the shell
    // reads the single quotes inside them. A path is accepted only if it comes through both
    // unchanged.
    void bindCommand_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain")
            << QStringLiteral("/usr/bin/tavik")
            << QStringLiteral(R"(bindsym --no-warn Ctrl+Shift+2 exec "'/usr/bin/tavik' area")");
        // Outside quotes, sway would take ; and , as the end of one command and the start of the
        // next, and the shell would split the path at the space.
        QTest::newRow("spaces, ; and , stay inside the quotes")
            << QStringLiteral("/home/a b/x;y,z/tavik")
            << QStringLiteral(
                   R"(bindsym --no-warn Ctrl+Shift+2 exec "'/home/a b/x;y,z/tavik' area")");
        // This character would end the shell's quoting early. The rows below cover what would end
        // or alter sway's own string: a double quote, a backslash, a variable and a line break.
        // None is escaped; the whole path is refused.
        QTest::newRow("single quote") << QStringLiteral("/home/o'neil/tavik") << QString();
        QTest::newRow("double quote") << QStringLiteral("/home/a\"b/tavik") << QString();
        QTest::newRow("backslash") << QStringLiteral("/home/a\\b/tavik") << QString();
        QTest::newRow("sway variable") << QStringLiteral("/home/$mod/tavik") << QString();
        QTest::newRow("newline") << QStringLiteral("/home/a\nexit/tavik") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    // The key combination and the argument stay fixed, so the rows differ only in the path.
    void bindCommand() {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(sway_bindings::bindCommand(QStringLiteral("Ctrl+Shift+2"), program,
                                            QStringLiteral("area"))
                     .value_or(QString()),
                 expected);
    }

    void framing() {
        const QByteArray first = sway_ipc::encode(sway_ipc::runCommand, "exit");
        QCOMPARE(first.left(6), QByteArray("i3-ipc"));
        // The payload "exit" has four bytes, so the message is the fixed header plus four.
        QCOMPARE(first.size(), sway_ipc::headerSize + 4);
        // Two messages arriving in pieces come out whole, one at a time.
        QByteArray stream = first + sway_ipc::encode(7, "{}");
        // Ten bytes cut the stream inside the first header, after the magic text and the length
        // but before the type.
        QByteArray buffer = stream.left(10);
        // The partial bytes must stay in the buffer, because the next line only appends the
        // remainder.
        QVERIFY(!sway_ipc::takeMessage(buffer).message);
        buffer += stream.mid(10);
        const auto one = sway_ipc::takeMessage(buffer).message;
        QVERIFY(one);
        QCOMPARE(one->type, sway_ipc::runCommand);
        QCOMPARE(one->payload, QByteArray("exit"));
        const auto two = sway_ipc::takeMessage(buffer).message;
        QVERIFY(two);
        QCOMPARE(two->type, 7u);
        QCOMPARE(two->payload, QByteArray("{}"));
        // Both messages, headers included, must have been consumed. A leftover byte would shift
        // the start of the next message.
        QVERIFY(buffer.isEmpty());

        // Longer than a header but without the magic text at its start. This has to be told apart
        // from an incomplete message, since waiting for more bytes would never help.
        QByteArray foreign("HTTP/1.1 200 OK\r\n");
        QVERIFY(sway_ipc::takeMessage(foreign).malformed);
    }

    // A refused command is still a readable reply: there is a result, and it carries sway's error
    // text. A bare object instead of a list gives no results at all, even though it says success.
    void commandResults() {
        const auto results = sway_ipc::commandResults(
            R"([{"success": false, "parse_error": true, "error": "Unknown key 'Foo'"}])");
        QVERIFY(results);
        QCOMPARE(results->size(), 1);
        QVERIFY(!results->first().success);
        QCOMPARE(results->first().error, QStringLiteral("Unknown key 'Foo'"));
        QVERIFY(!sway_ipc::commandResults(R"({"success": true})"));
    }

    // Where a capture opens on sway: the focused output, as GET_OUTPUTS says.
    void focusedOutput_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QRect>("expected"); // null: none
        // The focused output comes second, so taking the first active one would give the wrong
        // rectangle.
        const QByteArray two = R"([
            {"name": "HEADLESS-1", "active": true, "focused": false,
             "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
            {"name": "HEADLESS-2", "active": true, "focused": true,
             "rect": {"x": 1920, "y": 0, "width": 1280, "height": 720}}])";
        QTest::newRow("second of two") << two << QRect(1920, 0, 1280, 720);
        QTest::newRow("none focused") << QByteArray(R"([{"active": true, "focused": false,
                 "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}])")
                                      << QRect();
        // A switched-off output keeps its last focus flag and an empty rect.
        QTest::newRow("focused but off") << QByteArray(R"([{"active": false, "focused": true,
                 "rect": {"x": 0, "y": 0, "width": 0, "height": 0}}])")
                                         << QRect();
        // Truncated text and valid JSON of the wrong shape both end as no rectangle.
        QTest::newRow("not JSON") << QByteArray("[{") << QRect();
        QTest::newRow("an object, not a list") << QByteArray(R"({"focused": true})") << QRect();
    }
    void focusedOutput() {
        QFETCH(QByteArray, reply);
        QFETCH(QRect, expected);
        QCOMPARE(sway_ipc::focusedOutputRect(reply).value_or(QRect()), expected);
    }

    // The first column is a list separated by colons, as in XDG_CURRENT_DESKTOP. The second says
    // whether a sway socket is known.
    void desktop_data() {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<bool>("swaySocket");
        QTest::addColumn<WaylandDesktop>("expected");
        QTest::newRow("GNOME") << QStringLiteral("GNOME") << false << WaylandDesktop::gnome;
        QTest::newRow("Ubuntu's GNOME")
            << QStringLiteral("ubuntu:GNOME") << false << WaylandDesktop::gnome;
        // The first entry isn't GNOME itself; the second one decides.
        QTest::newRow("GNOME Classic")
            << QStringLiteral("GNOME-Classic:GNOME") << false << WaylandDesktop::gnome;
        QTest::newRow("sway") << QStringLiteral("sway") << true << WaylandDesktop::sway;
        // Its key bindings are out of reach: told what any other desktop is.
        QTest::newRow("sway named, no socket")
            << QStringLiteral("sway") << false << WaylandDesktop::other;
        // The socket alone is enough to be taken for sway, while the name alone, in the row above,
        // is not.
        QTest::newRow("socket, no name") << QString() << true << WaylandDesktop::sway;
        QTest::newRow("KDE") << QStringLiteral("KDE") << false << WaylandDesktop::kde;
        // Entries must match as a whole. A search for "GNOME" anywhere in the text would pick this
        // one too.
        QTest::newRow("GNOME-Flashback is not GNOME")
            << QStringLiteral("GNOME-Flashback") << false << WaylandDesktop::other;
        QTest::newRow("nothing") << QString() << false << WaylandDesktop::other;
    }
    void desktop() {
        QFETCH(QString, currentDesktop);
        QFETCH(bool, swaySocket);
        QFETCH(WaylandDesktop, expected);
        QCOMPARE(waylandDesktop(currentDesktop, swaySocket), expected);
    }

    // Follows the commands sent over the life of one SwayHotKeys, from the first binding to the
    // cleanup in its destructor.
    void bindsAndUnbindsOverTheSocket() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sway-ipc.sock"));
        ScriptedSway sway(path, [](const QString&) { return success(); });
        {
            // Lives in an inner scope so that its destructor has sent the last unbindsym commands
            // before the list is compared.
            SwayHotKeys hotKeys(path, QStringLiteral("/opt/Tavik/tavik"));
            const quint32 area = hotKeyID(HotKeyAction::captureArea);
            const quint32 scrolling = hotKeyID(HotKeyAction::captureScrolling);
            QCOMPARE(hotKeys.registerHotKey(area, VirtualKey::digit2,
                                            ctrlShift(VirtualKey::digit2).modifiers),
                     HotKeys::accepted);
            QCOMPARE(hotKeys.registerHotKey(scrolling, VirtualKey::digit6,
                                            ctrlShift(VirtualKey::digit6).modifiers),
                     HotKeys::accepted);
            // The same keys under another id would take the first one's binding.
            QCOMPARE(hotKeys.registerHotKey(hotKeyID(HotKeyAction::captureFullScreen),
                                            VirtualKey::digit2,
                                            ctrlShift(VirtualKey::digit2).modifiers),
                     HotKeys::heldByThisProgram);
            // A new shortcut replaces the old binding.
            QCOMPARE(
                hotKeys.registerHotKey(area, VirtualKey::a, ctrlShift(VirtualKey::a).modifiers),
                HotKeys::accepted);
        }
        // The refused duplicate left no trace here, so it was turned down without asking sway. For
        // the replaced shortcut the old keys are released before the new ones are bound.
        QCOMPARE(sway.commands(),
                 QStringList({
                     R"(bindsym --no-warn Ctrl+Shift+2 exec "'/opt/Tavik/tavik' area")",
                     R"(bindsym --no-warn Ctrl+Shift+6 exec "'/opt/Tavik/tavik' scrolling")",
                     QStringLiteral("unbindsym Ctrl+Shift+2"),
                     R"(bindsym --no-warn Ctrl+Shift+a exec "'/opt/Tavik/tavik' area")",
                     // Quitting leaves no binding behind.
                     QStringLiteral("unbindsym Ctrl+Shift+a"),
                     QStringLiteral("unbindsym Ctrl+Shift+6"),
                 }));
    }

    // A key another id than a capture's, taken for the moment of a capture,
    // runs nothing: sway's binding event is its press.
    void momentKeysComeThroughBindingEvents() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sway-ipc.sock"));
        ScriptedSway sway(path, [](const QString&) { return success(); });
        SwayHotKeys hotKeys(path, QStringLiteral("/usr/bin/tavik"));
        QSignalSpy pressed(&hotKeys, &HotKeys::pressed);
        // These ids belong to no capture action. They appear in decimal in the binding's command:
        // 0x5c00 is 23552 and 0x5c03 is 23555.
        QCOMPARE(hotKeys.registerHotKey(0x5c00, VirtualKey::returnKey, 0), HotKeys::accepted);
        QCOMPARE(hotKeys.registerHotKey(0x5c03, VirtualKey::c, CarbonModifier::command),
                 HotKeys::accepted);
        // Both keys share one subscription.
        QCOMPARE(sway.subscribers(), 1);
        QCOMPARE(sway.commands(),
                 (QStringList{QStringLiteral("bindsym --no-warn Return nop tavik-key-23552"),
                              QStringLiteral("bindsym --no-warn Ctrl+c nop tavik-key-23555")}));
        // Another program's binding, and a key no longer taken, say nothing.
        sway.bindingRan(QStringLiteral("exec foot"));
        // Sent in the opposite order to the registrations, so the ids checked below must come from
        // the events themselves.
        sway.bindingRan(QStringLiteral("nop tavik-key-23555"));
        sway.bindingRan(QStringLiteral("nop tavik-key-23552"));
        // The presses arrive through the socket, so the event loop has to run before the signals
        // can be counted.
        QTRY_COMPARE(pressed.size(), 2);
        QCOMPARE(pressed.at(0).at(0).value<quint32>(), 0x5c03u);
        QCOMPARE(pressed.at(1).at(0).value<quint32>(), 0x5c00u);
        hotKeys.unregisterHotKey(0x5c03);
        sway.bindingRan(QStringLiteral("nop tavik-key-23555"));
        hotKeys.unregisterHotKey(0x5c00);
        // The first two commands are the bindings checked above, so only the releases are
        // compared, in the order they were asked for.
        QCOMPARE(sway.commands().mid(2), (QStringList{QStringLiteral("unbindsym Ctrl+c"),
                                                      QStringLiteral("unbindsym Return")}));
        // With the last one the subscription goes.
        QTRY_COMPARE(sway.subscribers(), 0);
        // Still two, so the event for the released key raised no signal.
        QCOMPARE(pressed.size(), 2);
    }

    void bindingEvents_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("command"); // null: none
        // Fields other than the change and the command are ignored.
        QTest::newRow("ran") << QByteArray(R"({"change": "run", "binding": {
                 "command": "nop tavik-key-7", "event_state_mask": ["Ctrl"],
                 "input_code": 0, "symbol": "c", "input_type": "keyboard"}})")
                             << QStringLiteral("nop tavik-key-7");
        // It carries a command, but the change isn't "run", so nothing was pressed.
        QTest::newRow("another change")
            << QByteArray(R"({"change": "other", "binding": {"command": "nop x"}})") << QString();
        QTest::newRow("no command")
            << QByteArray(R"({"change": "run", "binding": {}})") << QString();
        QTest::newRow("not JSON") << QByteArray("{") << QString();
    }
    // An unusable payload and one without a command both give no value, compared here as a null
    // string.
    void bindingEvents() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, command);
        QCOMPARE(sway_ipc::ranBindingCommand(payload).value_or(QString()), command);
    }

    // A refusal must reach the caller with sway's own text, and must leave the id free for another
    // try.
    void swayRefusalIsAFailedRegistration() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sway-ipc.sock"));
        // Picks the reply by the text of the command: the first shortcut uses control, which is
        // written as Mod4 and refused, while the later Ctrl+Shift+2 succeeds.
        ScriptedSway sway(path, [](const QString& command) -> QByteArray {
            if (command.contains(QLatin1String("Mod4")))
                return R"([{"success": false, "error": "Mod4 is reserved"}])";
            return success();
        });
        SwayHotKeys hotKeys(path, QStringLiteral("/usr/bin/tavik"));
        const quint32 area = hotKeyID(HotKeyAction::captureArea);
        QCOMPARE(hotKeys.registerHotKey(area, VirtualKey::s,
                                        CarbonModifier::control | CarbonModifier::shift),
                 SwayHotKeys::refusedBySway);
        QCOMPARE(hotKeys.lastError(), QStringLiteral("Mod4 is reserved"));
        // Nothing was bound, so nothing is unbound.
        hotKeys.unregisterHotKey(area);
        // The one command is the refused bindsym itself.
        QCOMPARE(sway.commands().size(), 1);
        QCOMPARE(hotKeys.registerHotKey(area, VirtualKey::digit2,
                                        ctrlShift(VirtualKey::digit2).modifiers),
                 HotKeys::accepted);
    }

    void missingSocketIsAFailedRegistration() {
        QTemporaryDir dir;
        // The directory is new and empty, so there is nothing to connect to at this path.
        SwayHotKeys hotKeys(dir.filePath(QStringLiteral("gone.sock")),
                            QStringLiteral("/usr/bin/tavik"), 500ms);
        QCOMPARE(hotKeys.registerHotKey(hotKeyID(HotKeyAction::captureArea), VirtualKey::digit2,
                                        ctrlShift(VirtualKey::digit2).modifiers),
                 SwayHotKeys::noSway);
    }

    // The server here would accept any command, so the failure can come only from the program
    // path. Its single quote makes bindCommand() give no result.
    void unquotablePathBindsNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sway-ipc.sock"));
        ScriptedSway sway(path, [](const QString&) { return success(); });
        SwayHotKeys hotKeys(path, QStringLiteral("/home/o'neil/tavik"));
        QCOMPARE(hotKeys.registerHotKey(hotKeyID(HotKeyAction::captureArea), VirtualKey::digit2,
                                        ctrlShift(VirtualKey::digit2).modifiers),
                 SwayHotKeys::unsafeProgramPath);
        // The path is refused before any command is sent, so sway never sees a half-quoted one.
        QVERIFY(sway.commands().isEmpty());
    }
};

// Needs no display, yet still provides the event loop that the socket notifications and the
// waiting checks depend on.
QTEST_GUILESS_MAIN(TestSwayHotKeys)
#include "test_sway_hot_keys.moc"
