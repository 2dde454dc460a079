// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/CommandLine.h"

#include <QTest>

// Checks that program arguments become the right CommandLine or the right error text, and that a
// CommandLine survives being written as a one-line request and read back. The helpers build the
// expected values, and the table rows pair them with arguments or request bytes. The parser's
// rules and the request reader's rules are tested separately, because a line may reach the reader
// without having passed through the parser. The request rows pin exact bytes, so changing the
// format means changing both encodeRequest and decodeRequest. Declaring the metatype lets a
// CommandLine sit in a test table column.
Q_DECLARE_METATYPE(CommandLine)

namespace {
// Sets only these four fields, so output, clipboard and text keep whatever CommandLine gives them
// by default. The defaults of 0 and 1 here are what the parser must yield when no delay or scale
// is given.
CommandLine make(CommandLine::Command command, double delay = 0, QString file = {},
                 double scale = 1) {
    CommandLine c;
    c.command = command;
    c.delay = delay;
    c.file = std::move(file);
    c.scale = scale;
    return c;
}
// A capture whose caller waits for it.
CommandLine scripted(CommandLine::Command command, QString output, bool clipboard,
                     double delay = 0) {
    // Building on make() keeps file empty and scale at 1; file is the image to edit, while the
    // capture's target goes into output.
    CommandLine c = make(command, delay);
    c.output = std::move(output);
    c.clipboard = clipboard;
    return c;
}
// A path as a request line carries it.
QByteArray fileWord(const QByteArray& path) {
    // The leading space is part of the word, so callers append it straight after the delay. Base64
    // keeps spaces and newlines in a path from splitting the line, and its URL form without
    // padding uses only letters, digits, - and _. The path "/a" becomes " file:L2E".
    return " file:" + path.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
using C = CommandLine::Command;
// A capture whose caller waits for its text.
CommandLine textOf(CommandLine::Command command, double delay = 0) {
    CommandLine c = make(command, delay);
    c.text = true;
    return c;
}
// Where the caller runs; relative output paths are taken from here.
const QString workingFolder = QStringLiteral("/home/u/shots");
} // namespace

// Qt Test finds the private slots by name: for each test it first runs the slot with the same name
// plus _data, then runs the test once per row. Renaming one of a pair without the other leaves the
// test without its rows. QFETCH looks a column up by its variable's name and type, so those must
// match addColumn too.
class TestCommandLine final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptsTheCommands_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<CommandLine>("expected");
        // An empty argument list is a valid request, not an error.
        QTest::newRow("nothing: start") << QStringList{} << make(C::start);
        QTest::newRow("--background") << QStringList{"--background"} << make(C::background);
        QTest::newRow("area") << QStringList{"area"} << make(C::area);
        QTest::newRow("fullscreen") << QStringList{"fullscreen"} << make(C::fullScreen);
        QTest::newRow("scrolling") << QStringList{"scrolling"} << make(C::scrolling);
        QTest::newRow("window") << QStringList{"window"} << make(C::window);
        QTest::newRow("window --delay 3")
            << QStringList{"window", "--delay", "3"} << make(C::window, 3);
        QTest::newRow("area --delay 2") << QStringList{"area", "--delay", "2"} << make(C::area, 2);
        QTest::newRow("fullscreen --delay=0.5")
            << QStringList{"fullscreen", "--delay=0.5"} << make(C::fullScreen, 0.5);
        QTest::newRow("scrolling --delay 0")
            << QStringList{"scrolling", "--delay", "0"} << make(C::scrolling, 0);
        QTest::newRow("settings") << QStringList{"settings"} << make(C::settings);
        QTest::newRow("quit") << QStringList{"quit"} << make(C::quit);
        QTest::newRow("recent") << QStringList{"recent"} << make(C::recent);
        QTest::newRow("--help") << QStringList{"--help"} << make(C::help);
        // Help wins over the command already read: the result holds no trace of area.
        QTest::newRow("-h after a command") << QStringList{"area", "-h"} << make(C::help);
        QTest::newRow("--version") << QStringList{"--version"} << make(C::version);
        QTest::newRow("--edit-image FILE")
            << QStringList{"--edit-image", "a.png"} << make(C::editImage, 0, "a.png");
        QTest::newRow("--edit-image FILE --scale 2")
            << QStringList{"--edit-image", "a.png", "--scale", "2"}
            << make(C::editImage, 0, "a.png", 2);
        // Options of --edit-image may come before it, so whether --scale is allowed can only be
        // decided once all arguments are read. --delay differs: it is known only after its
        // command.
        QTest::newRow("--scale=1.5 --edit-image=b.png")
            << QStringList{"--scale=1.5", "--edit-image=b.png"}
            << make(C::editImage, 0, "b.png", 1.5);
        // The dash stays as it is. Joined to the folder like other relative names, it would become
        // a file called "-" in /home/u/shots.
        QTest::newRow("fullscreen --output -")
            << QStringList{"fullscreen", "--output", "-"} << scripted(C::fullScreen, "-", false);
        QTest::newRow("relative file: the caller's folder")
            << QStringList{"area", "--output", "a/b.png"}
            << scripted(C::area, "/home/u/shots/a/b.png", false);
        // Qt counts a path that starts with a colon as absolute, since it uses that form for
        // resources. A check through QDir alone would leave ":a.png" unjoined; it has to be
        // treated as an ordinary relative file name.
        QTest::newRow("relative file named like a Qt resource")
            << QStringList{"area", "--output", ":a.png"}
            << scripted(C::area, "/home/u/shots/:a.png", false);
        QTest::newRow("absolute file, clipboard, delay")
            << QStringList{"fullscreen", "--output=/tmp/x y.png", "--clipboard", "--delay", "1"}
            << scripted(C::fullScreen, "/tmp/x y.png", true, 1);
        // The empty output means no file and no standard output, so the clipboard is the only
        // target.
        QTest::newRow("clipboard alone")
            << QStringList{"fullscreen", "--clipboard"} << scripted(C::fullScreen, {}, true);
        QTest::newRow("area waits for its clipboard")
            << QStringList{"area", "--clipboard"} << scripted(C::area, {}, true);
        QTest::newRow("fullscreen --text")
            << QStringList{"fullscreen", "--text"} << textOf(C::fullScreen);
        QTest::newRow("area --delay 1 --text")
            << QStringList{"area", "--delay", "1", "--text"} << textOf(C::area, 1);
        QTest::newRow("--text before the delay")
            << QStringList{"area", "--text", "--delay=2"} << textOf(C::area, 2);
        QTest::newRow("window --text") << QStringList{"window", "--text"} << textOf(C::window);
        QTest::newRow("window to standard output")
            << QStringList{"window", "--output", "-"} << scripted(C::window, "-", false);
        QTest::newRow("window to a file and the clipboard after a delay")
            << QStringList{"window", "--clipboard", "--output", "w.png", "--delay", "2"}
            << scripted(C::window, "/home/u/shots/w.png", true, 2);
    }

    void acceptsTheCommands() {
        QFETCH(QStringList, args);
        QFETCH(CommandLine, expected);
        const ParsedCommandLine parsed = parseCommandLine(args, workingFolder);
        // This has to come before the dereference below: a failed check leaves the test function,
        // and the parser's own message is printed as the reason.
        QVERIFY2(parsed.commandLine, qPrintable(parsed.error));
        QVERIFY(*parsed.commandLine == expected);
    }

    // The messages are compared word for word, so rewording one in the parser means changing its
    // row here.
    void refusesBadArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown command") << QStringList{"snap"} << "unknown command 'snap'";
        QTest::newRow("unknown option") << QStringList{"--fast"} << "unknown option '--fast'";
        QTest::newRow("--background with a command")
            << QStringList{"--background", "area"} << "--background takes nothing else";
        QTest::newRow("delay without value")
            << QStringList{"area", "--delay"} << "--delay needs a value";
        QTest::newRow("delay not a number") << QStringList{"area", "--delay", "soon"}
                                            << "--delay takes seconds from 0 to 3600, not 'soon'";
        // The word after --delay is taken as its value even when it starts with a dash, so the
        // complaint is about the range and not about an unknown option.
        QTest::newRow("negative delay") << QStringList{"area", "--delay", "-1"}
                                        << "--delay takes seconds from 0 to 3600, not '-1'";
        QTest::newRow("endless delay") << QStringList{"area", "--delay", "inf"}
                                       << "--delay takes seconds from 0 to 3600, not 'inf'";
        QTest::newRow("delay twice")
            << QStringList{"area", "--delay", "1", "--delay", "2"} << "--delay is given twice";
        QTest::newRow("two commands")
            << QStringList{"area", "fullscreen"} << "unexpected argument 'fullscreen'";
        QTest::newRow("delay for settings")
            << QStringList{"settings", "--delay", "1"} << "unexpected argument '--delay'";
        QTest::newRow("delay before the command")
            << QStringList{"--delay", "1", "area"} << "unknown option '--delay'";
        QTest::newRow("edit-image without file")
            << QStringList{"--edit-image"} << "--edit-image needs a value";
        QTest::newRow("scale zero") << QStringList{"--edit-image", "a.png", "--scale", "0"}
                                    << "--scale takes a positive number";
        QTest::newRow("scale alone")
            << QStringList{"--scale", "2"} << "--scale goes with --edit-image";
        QTest::newRow("output for scrolling") << QStringList{"scrolling", "--output", "a.png"}
                                              << "--output goes with fullscreen, area or window";
        QTest::newRow("clipboard for settings")
            << QStringList{"settings", "--clipboard"}
            << "--clipboard goes with fullscreen, area or window";
        // The message names the option alone, without the "=-" that came with it.
        QTest::newRow("output= for quit")
            << QStringList{"quit", "--output=-"} << "--output goes with fullscreen, area or window";
        QTest::newRow("recent with a number")
            << QStringList{"recent", "3"} << "unexpected argument '3'";
        QTest::newRow("output without a command")
            << QStringList{"--output", "a.png"} << "--output goes with fullscreen, area or window";
        QTest::newRow("output for the image editor")
            << QStringList{"--edit-image", "a.png", "--output", "b.png"}
            << "--output goes with fullscreen, area or window";
        QTest::newRow("output without value")
            << QStringList{"area", "--output"} << "--output needs a value";
        QTest::newRow("window without delay value")
            << QStringList{"window", "--delay"} << "--delay needs a value";
        QTest::newRow("window with a stray word")
            << QStringList{"window", "xterm"} << "unexpected argument 'xterm'";
        // A value is present here but empty, which gets another message than a missing value does.
        QTest::newRow("empty output") << QStringList{"area", "--output="}
                                      << "--output takes a file, or - for standard output";
        QTest::newRow("output twice")
            << QStringList{"area", "--output", "a", "--output", "-"} << "--output is given twice";
        QTest::newRow("clipboard twice") << QStringList{"fullscreen", "--clipboard", "--clipboard"}
                                         << "--clipboard is given twice";
        QTest::newRow("text for scrolling")
            << QStringList{"scrolling", "--text"} << "--text goes with fullscreen, area or window";
        QTest::newRow("text without a command")
            << QStringList{"--text"} << "--text goes with fullscreen, area or window";
        QTest::newRow("text twice")
            << QStringList{"area", "--text", "--text"} << "--text is given twice";
        QTest::newRow("text and a PNG on standard output")
            << QStringList{"fullscreen", "--text", "--output", "-"}
            << "--text goes without --output and --clipboard";
        QTest::newRow("text and the clipboard") << QStringList{"area", "--clipboard", "--text"}
                                                << "--text goes without --output and --clipboard";
        // One slash and 4095 letters make 4096 bytes. Linux counts the closing NUL within its
        // limit of 4096, so 4095 is the longest path that passes.
        QTest::newRow("path longer than Linux takes")
            << QStringList{"fullscreen", "--output", "/" + QString(4095, u'a')}
            << "--output: the path is too long";
    }

    void refusesBadArguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        // No folder is passed, so the parameter's default applies. Rows with a relative output
        // still expect their own error, not the one about the folder.
        const ParsedCommandLine parsed = parseCommandLine(args);
        QVERIFY(!parsed.commandLine);
        QCOMPARE(parsed.error, error);
    }

    // getcwd fails in a folder that was deleted, and the folder is then empty.
    void aRelativeOutputNeedsAnExistingFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("path"); // empty: refused
        QTest::newRow("deleted folder, relative file") << QString() << "a.png" << QString();
        // A folder that is itself relative gives no full path either, and is refused with the same
        // message as a deleted one.
        QTest::newRow("folder not absolute") << "shots"
                                             << "a.png" << QString();
        // This row and the next show that the folder matters only when it is needed: a full path
        // and the dash pass without one.
        QTest::newRow("deleted folder, full path") << QString() << "/tmp/a.png"
                                                   << "/tmp/a.png";
        QTest::newRow("deleted folder, standard output") << QString() << "-"
                                                         << "-";
    }
    void aRelativeOutputNeedsAnExistingFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, output);
        QFETCH(QString, path);
        const ParsedCommandLine parsed =
            parseCommandLine({QStringLiteral("area"), QStringLiteral("--output"), output}, folder);
        // An empty path column marks a row that must be refused, so no accepted row may expect an
        // empty output.
        if (path.isEmpty()) {
            QVERIFY(!parsed.commandLine);
            QCOMPARE(parsed.error, QStringLiteral("--output: the current folder no longer exists; "
                                                  "give a full path"));
        } else {
            QVERIFY2(parsed.commandLine, qPrintable(parsed.error));
            QCOMPARE(parsed.commandLine->output, path);
        }
    }

    void requestsTravelToTheRunningCopyUnchanged_data() {
        QTest::addColumn<CommandLine>("request");
        QTest::addColumn<QByteArray>("line");
        // The word on the line is "open" here, not the command's name. A plain start still sends a
        // line, so that the running copy hears of it.
        QTest::newRow("start") << make(C::start) << QByteArray("open\n");
        // Capture commands carry their delay even when it is 0; settings, quit and recent carry
        // none. The reader relies on this and refuses "area" alone.
        QTest::newRow("area") << make(C::area) << QByteArray("area 0\n");
        QTest::newRow("fullscreen 0.25")
            << make(C::fullScreen, 0.25) << QByteArray("fullscreen 0.25\n");
        QTest::newRow("scrolling 3") << make(C::scrolling, 3) << QByteArray("scrolling 3\n");
        QTest::newRow("window 1.5") << make(C::window, 1.5) << QByteArray("window 1.5\n");
        // The order of words is fixed: command, delay, file or stdout, then clipboard.
        QTest::newRow("window to a file") << scripted(C::window, "/tmp/w.png", true)
                                          << "window 0" + fileWord("/tmp/w.png") + " clipboard\n";
        QTest::newRow("settings") << make(C::settings) << QByteArray("settings\n");
        QTest::newRow("quit") << make(C::quit) << QByteArray("quit\n");
        QTest::newRow("recent") << make(C::recent) << QByteArray("recent\n");
        QTest::newRow("background") << make(C::background) << QByteArray("background\n");
        QTest::newRow("to standard output")
            << scripted(C::fullScreen, "-", false) << QByteArray("fullscreen 0 stdout\n");
        QTest::newRow("file and clipboard") << scripted(C::area, "/tmp/a b.png", true, 2)
                                            << "area 2" + fileWord("/tmp/a b.png") + " clipboard\n";
        QTest::newRow("fullscreen text")
            << textOf(C::fullScreen) << QByteArray("fullscreen 0 text\n");
        QTest::newRow("area text after a delay")
            << textOf(C::area, 1.5) << QByteArray("area 1.5 text\n");
        // A raw newline would end the request in the middle of the path; encoded, the only newline
        // is the one that closes the line.
        QTest::newRow("a file name holding a newline")
            << scripted(C::area, "/tmp/two\nlines.png", false)
            << "area 0" + fileWord("/tmp/two\nlines.png") + "\n";
        // The path has 1 + 4094 = 4095 bytes, the most allowed, and encodes to 5460 characters.
        // With "fullscreen 0", " file:", " clipboard" and the newline the line is 12 + 6 + 5460 +
        // 10 + 1 = 5489 bytes, so any limit on the length of a request must leave room for that.
        QTest::newRow("the longest path")
            << scripted(C::fullScreen, "/" + QString(4094, u'a'), true)
            << "fullscreen 0" + fileWord("/" + QByteArray(4094, 'a')) + " clipboard\n";
    }

    void requestsTravelToTheRunningCopyUnchanged() {
        QFETCH(CommandLine, request);
        QFETCH(QByteArray, line);
        // Comparing the bytes first pins the format itself. A round trip alone would also pass if
        // writer and reader changed together, and then copies of different builds could misread
        // each other.
        QCOMPARE(encodeRequest(request), line);
        const std::optional<CommandLine> decoded = decodeRequest(line);
        QVERIFY(decoded);
        QVERIFY(*decoded == request);
    }

    void theRunningCopyRefusesMalformedRequests_data() {
        QTest::addColumn<QByteArray>("line");
        // The newline proves that the line arrived whole; without it "area 0" could be the start
        // of "area 0.5".
        QTest::newRow("no newline") << QByteArray("area 0");
        QTest::newRow("unknown") << QByteArray("shutdown\n");
        QTest::newRow("capture without delay") << QByteArray("area\n");
        QTest::newRow("negative delay") << QByteArray("area -2\n");
        // Every ordered comparison with NaN is false, so a check that only rejects values below 0
        // or above 3600 would let it through.
        QTest::newRow("delay not a number") << QByteArray("area nan\n");
        QTest::newRow("extra word") << QByteArray("area 1 2\n");
        QTest::newRow("quit with argument") << QByteArray("quit now\n");
        QTest::newRow("recent with argument") << QByteArray("recent 1\n");
        QTest::newRow("empty") << QByteArray("\n");
        // The encoding is valid here, so the path itself is the reason to refuse. The running copy
        // may have another current folder than the caller, so a relative path would not name the
        // same file.
        QTest::newRow("relative file") << "area 0" + fileWord("a.png") + "\n";
        // The length 4 is given because the constructor would otherwise stop at the NUL. System
        // calls would stop there too and use "/a" instead of the path that was sent.
        QTest::newRow("file holding NUL") << "area 0" + fileWord(QByteArray("/a\0b", 4)) + "\n";
        // The slash and the dot are outside the URL form of base64, so a plain path must be
        // refused and not decoded leniently into other bytes.
        QTest::newRow("file not base64") << QByteArray("area 0 file:/tmp/a.png\n");
        QTest::newRow("file empty") << QByteArray("area 0 file:\n");
        QTest::newRow("standard output twice") << QByteArray("fullscreen 0 stdout stdout\n");
        QTest::newRow("clipboard before output") << QByteArray("fullscreen 0 clipboard stdout\n");
        QTest::newRow("file and standard output") << "area 0" + fileWord("/a") + " stdout\n";
        QTest::newRow("unknown option") << QByteArray("fullscreen 0 print\n");
        // The reader repeats the parser's rule that scrolling takes no output, clipboard or text.
        QTest::newRow("scrolling to a file") << "scrolling 0" + fileWord("/a.png") + "\n";
        QTest::newRow("scrolling to the clipboard") << QByteArray("scrolling 0 clipboard\n");
        QTest::newRow("scrolling text") << QByteArray("scrolling 0 text\n");
        QTest::newRow("text twice") << QByteArray("area 0 text text\n");
        QTest::newRow("text and standard output") << QByteArray("fullscreen 0 stdout text\n");
        QTest::newRow("text and the clipboard") << QByteArray("area 0 clipboard text\n");
        // At 1 + 4095 = 4096 bytes this is one more than the longest path accepted above.
        QTest::newRow("path over the Linux limit")
            << "area 0" + fileWord("/" + QByteArray(4095, 'a')) + "\n";
    }

    void theRunningCopyRefusesMalformedRequests() {
        QFETCH(QByteArray, line);
        QVERIFY(!decodeRequest(line));
    }

    // An empty result is how encodeRequest says that a command has no request line. Callers must
    // check for it before sending, since every real line ends in a newline and so is never empty.
    void onlyRequestsForARunningCopyHaveALine() {
        QVERIFY(encodeRequest(make(C::help)).isEmpty());
        QVERIFY(encodeRequest(make(C::version)).isEmpty());
        QVERIFY(encodeRequest(make(C::editImage, 0, "a.png")).isEmpty());
    }
};

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
