/*
 * Checks how arguments become a CommandLine and how a request is passed to a copy that is already
 * running. Table rows feed parseCommandLine(), which gives either a command line or an error text,
 * and both are compared exactly. The second half turns a request into one line of text with
 * encodeRequest() and back with decodeRequest(), and the result must equal what went in. The line
 * format is stricter than the command line: what a user may leave out has to be written there.
 */
#include "app/CommandLine.h"

#include <QTest>

// Lets QVariant carry the type, which addColumn() and QFETCH need. It has to stand at global scope
// and before the first use.
Q_DECLARE_METATYPE(CommandLine)

namespace {
// Unnamed parts are no delay, no file and scale 1. Rows are compared as whole values, so a row
// that gives only a command also checks that the parser left the rest at these defaults.
CommandLine make(CommandLine::Command command, double delay = 0, QString file = {}, double scale = 1) {
    CommandLine c;
    c.command = command;
    c.delay = delay;
    c.file = std::move(file);
    c.scale = scale;
    return c;
}
using C = CommandLine::Command;
} // namespace

class TestCommandLine final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptsTheCommands_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<CommandLine>("expected");
        QTest::newRow("nothing: start") << QStringList{} << make(C::start);
        QTest::newRow("area") << QStringList{"area"} << make(C::area);
        QTest::newRow("fullscreen") << QStringList{"fullscreen"} << make(C::fullScreen);
        QTest::newRow("scrolling") << QStringList{"scrolling"} << make(C::scrolling);
        // An option's value may be the next argument or follow an equals sign; this row and the
        // next cover one form each.
        QTest::newRow("area --delay 2") << QStringList{"area", "--delay", "2"} << make(C::area, 2);
        QTest::newRow("fullscreen --delay=0.5") << QStringList{"fullscreen", "--delay=0.5"}
                                                << make(C::fullScreen, 0.5);
        QTest::newRow("scrolling --delay 0") << QStringList{"scrolling", "--delay", "0"}
                                             << make(C::scrolling, 0);
        QTest::newRow("settings") << QStringList{"settings"} << make(C::settings);
        QTest::newRow("quit") << QStringList{"quit"} << make(C::quit);
        QTest::newRow("--help") << QStringList{"--help"} << make(C::help);
        // Help wins over a command that came before it, so nothing is captured.
        QTest::newRow("-h after a command") << QStringList{"area", "-h"} << make(C::help);
        QTest::newRow("--version") << QStringList{"--version"} << make(C::version);
        QTest::newRow("--edit-image FILE") << QStringList{"--edit-image", "a.png"}
                                           << make(C::editImage, 0, "a.png");
        QTest::newRow("--edit-image FILE --scale 2") << QStringList{"--edit-image", "a.png", "--scale", "2"}
                                                     << make(C::editImage, 0, "a.png", 2);
        // The two image options may come in either order.
        QTest::newRow("--scale=1.5 --edit-image=b.png") << QStringList{"--scale=1.5", "--edit-image=b.png"}
                                                        << make(C::editImage, 0, "b.png", 1.5);
    }

    void acceptsTheCommands() {
        QFETCH(QStringList, args);
        QFETCH(CommandLine, expected);
        const ParsedCommandLine parsed = parseCommandLine(args);
        // The result is optional. It is checked before it is dereferenced, and on failure the
        // parser's own message is printed.
        QVERIFY2(parsed.commandLine, qPrintable(parsed.error));
        QVERIFY(*parsed.commandLine == expected);
    }

    void refusesBadArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown command") << QStringList{"snap"} << "unknown command 'snap'";
        QTest::newRow("unknown option") << QStringList{"--fast"} << "unknown option '--fast'";
        QTest::newRow("delay without value") << QStringList{"area", "--delay"} << "--delay needs a value";
        QTest::newRow("delay not a number") << QStringList{"area", "--delay", "soon"}
                                            << "--delay takes seconds from 0 to 3600, not 'soon'";
        QTest::newRow("negative delay") << QStringList{"area", "--delay", "-1"}
                                        << "--delay takes seconds from 0 to 3600, not '-1'";
        // "inf" can be read as a number, so a check for bad digits alone would let it through; the
        // upper limit of 3600 has to stop it.
        QTest::newRow("endless delay") << QStringList{"area", "--delay", "inf"}
                                       << "--delay takes seconds from 0 to 3600, not 'inf'";
        // A repeated option is an error; the last value does not silently win.
        QTest::newRow("delay twice") << QStringList{"area", "--delay", "1", "--delay", "2"}
                                     << "--delay is given twice";
        QTest::newRow("two commands") << QStringList{"area", "fullscreen"}
                                      << "unexpected argument 'fullscreen'";
        // Only the capture commands take a delay. After another command it is an unexpected
        // argument, and before any command, as two rows below, an unknown option.
        QTest::newRow("delay for settings") << QStringList{"settings", "--delay", "1"}
                                            << "unexpected argument '--delay'";
        QTest::newRow("delay before the command") << QStringList{"--delay", "1", "area"}
                                                  << "unknown option '--delay'";
        QTest::newRow("edit-image without file") << QStringList{"--edit-image"}
                                                 << "--edit-image needs a value";
        // Zero is refused as well as negative values, since the scale has to be positive.
        QTest::newRow("scale zero") << QStringList{"--edit-image", "a.png", "--scale", "0"}
                                    << "--scale takes a positive number";
        QTest::newRow("scale alone") << QStringList{"--scale", "2"} << "--scale goes with --edit-image";
    }

    void refusesBadArguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const ParsedCommandLine parsed = parseCommandLine(args);
        // A refused line must leave no command line behind, so a caller cannot act on half of it.
        QVERIFY(!parsed.commandLine);
        QCOMPARE(parsed.error, error);
    }

    void requestsTravelToTheRunningCopyUnchanged_data() {
        QTest::addColumn<CommandLine>("request");
        QTest::addColumn<QByteArray>("line");
        // A plain start travels under another word, "open", so the line cannot simply be built
        // from the command's name as typed.
        QTest::newRow("start") << make(C::start) << QByteArray("open\n");
        // The delay is written even when it is zero, because the decoder refuses a capture without
        // one.
        QTest::newRow("area") << make(C::area) << QByteArray("area 0\n");
        // 0.25 has an exact binary form, so comparing the decoded delay with == holds.
        QTest::newRow("fullscreen 0.25") << make(C::fullScreen, 0.25) << QByteArray("fullscreen 0.25\n");
        QTest::newRow("scrolling 3") << make(C::scrolling, 3) << QByteArray("scrolling 3\n");
        QTest::newRow("settings") << make(C::settings) << QByteArray("settings\n");
        QTest::newRow("quit") << make(C::quit) << QByteArray("quit\n");
    }

    void requestsTravelToTheRunningCopyUnchanged() {
        QFETCH(CommandLine, request);
        QFETCH(QByteArray, line);
        // Encoding is checked against fixed text and not only by the round trip, which would still
        // pass if both directions changed together.
        QCOMPARE(encodeRequest(request), line);
        const std::optional<CommandLine> decoded = decodeRequest(line);
        QVERIFY(decoded);
        QVERIFY(*decoded == request);
    }

    void theRunningCopyRefusesMalformedRequests_data() {
        QTest::addColumn<QByteArray>("line");
        // The newline marks a complete request, so text cut off before it is not carried out.
        QTest::newRow("no newline") << QByteArray("area 0");
        QTest::newRow("unknown") << QByteArray("shutdown\n");
        QTest::newRow("capture without delay") << QByteArray("area\n");
        QTest::newRow("negative delay") << QByteArray("area -2\n");
        // "nan" can be read as a number too, and every ordered comparison with it is false. A test
        // for "below 0 or above 3600" would therefore let it in.
        QTest::newRow("delay not a number") << QByteArray("area nan\n");
        QTest::newRow("extra word") << QByteArray("area 1 2\n");
        // Extra words are refused even after a command that takes none, and the command is not
        // carried out without them.
        QTest::newRow("quit with argument") << QByteArray("quit now\n");
        QTest::newRow("empty") << QByteArray("\n");
    }

    void theRunningCopyRefusesMalformedRequests() {
        QFETCH(QByteArray, line);
        QVERIFY(!decodeRequest(line));
    }

    void onlyRequestsForARunningCopyHaveALine() {
        // Help, version and image editing are not passed on to a running copy. An empty result is
        // how encodeRequest() says so, which cannot be mistaken for a request because each of
        // those ends in a newline.
        QVERIFY(encodeRequest(make(C::help)).isEmpty());
        QVERIFY(encodeRequest(make(C::version)).isEmpty());
        QVERIFY(encodeRequest(make(C::editImage, 0, "a.png")).isEmpty());
    }
};

// Only text and numbers are handled, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
