// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/CommandLine.h"

#include <QFile>

#include <cmath>

namespace {

// Longer waits are surely a typo (milliseconds for seconds).
constexpr double longestDelay = 3600;

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Used for the command line and for request lines alike, so these words must stay the same as
// those encodeRequest() writes.
std::optional<CommandLine::Command> captureCommand(const QString& word) {
    if (word == QLatin1String("area"))
        return CommandLine::Command::area;
    if (word == QLatin1String("fullscreen"))
        return CommandLine::Command::fullScreen;
    if (word == QLatin1String("scrolling"))
        return CommandLine::Command::scrolling;
    if (word == QLatin1String("window"))
        return CommandLine::Command::window;
    return std::nullopt;
}

ParsedCommandLine refuse(const QString& why) {
    return {std::nullopt, why};
}

// "--name VALUE" or "--name=VALUE" at `i`; advances `i` past what it used.
std::optional<QString> optionValue(const QStringList& args, qsizetype& i, const QString& name,
                                   QString* error) {
    // There are three outcomes: a value; nothing with `error` set, when the option lacks its
    // value; and nothing with `error` untouched, when the word is something else. In the last two
    // `i` does not move, so callers can try another option or name the word in a message.
    const QString& arg = args[i];
    // The '=' belongs to the test, so a longer name such as "--delayed" does not pass for
    // "--delay". "--output=" gives an empty value, which the caller has to judge.
    if (arg.startsWith(name + QLatin1Char('='))) {
        ++i;
        return arg.mid(name.size() + 1);
    }
    if (arg == name) {
        // The next word is taken whatever it looks like; "--output -" depends on that. The value
        // is missing only when the option is the last word.
        if (i + 1 >= args.size()) {
            *error = name + QStringLiteral(" needs a value");
            return std::nullopt;
        }
        // With the option at 1, `i` becomes 3 and the value is args[2].
        i += 2;
        return args[i - 1];
    }
    return std::nullopt;
}

// Lets the parsers tell a known option in the wrong place from an unknown word, and give the more
// helpful refusal.
bool isScriptOption(const QString& arg) {
    return arg == QLatin1String("--clipboard") || arg == QLatin1String("--text") ||
           arg == QLatin1String("--output") || arg.startsWith(QLatin1String("--output="));
}

// The image of the other commands goes nowhere a script could name.
ParsedCommandLine refuseScriptOption(const QString& arg) {
    // Cuts the value off, so "--output=a.png" is reported as "--output".
    const QString name = arg.section(QLatin1Char('='), 0, 0);
    return refuse(QStringLiteral("%1 goes with fullscreen, area or window").arg(name));
}

// Makes the path absolute on the caller's side, since a running copy may have another working
// folder. On failure it sets `error` and returns nothing; it never returns an empty path, which
// parseCapture() relies on to see whether an output was given.
std::optional<QString> outputPath(const QString& value, const QString& workingFolder,
                                  QString* error) {
    if (value == QLatin1String("-"))
        return value;
    if (value.isEmpty()) {
        *error = QStringLiteral("--output takes a file, or - for standard output");
        return std::nullopt;
    }
    // Not QDir's absoluteFilePath(): Qt takes a name that starts with ':' for
    // one of its resources and leaves it as it is; to the kernel it is a file.
    QString path = value;
    // A working folder that was deleted has no path (getcwd fails): the name
    // would otherwise land under /.
    if (!path.startsWith(QLatin1Char('/')) && !workingFolder.startsWith(QLatin1Char('/'))) {
        *error = QStringLiteral("--output: the current folder no longer exists; give a full path");
        return std::nullopt;
    }
    // The separator is added only where it is missing: "/home/u" and "a.png" give "/home/u/a.png",
    // while the root folder gives "/a.png" and not "//a.png".
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(workingFolder.endsWith(QLatin1Char('/')) ? workingFolder
                                                              : workingFolder + QLatin1Char('/'));
    // Counted in encoded bytes, not characters, because one character can take several.
    // decodeOutputFile() holds the decoded bytes to the same limit.
    if (QFile::encodeName(path).size() > longestOutputPath) {
        *error = QStringLiteral("--output: the path is too long");
        return std::nullopt;
    }
    return path;
}

// Reads the words after the command in any order. The loop has no step of its own: each branch
// that accepts something must move `i` on, directly or through optionValue(), or the loop would
// not end.
ParsedCommandLine parseCapture(CommandLine::Command command, const QStringList& args,
                               const QString& workingFolder) {
    CommandLine result;
    result.command = command;
    bool delayGiven = false;
    for (qsizetype i = 1; i < args.size();) {
        // Tested before any option is read, so that a scrolling capture is refused for the option
        // itself and not for a fault in its value.
        if (isScriptOption(args[i]) && command == CommandLine::Command::scrolling)
            return refuseScriptOption(args[i]);
        if (args[i] == QLatin1String("--clipboard")) {
            if (result.clipboard)
                return refuse(QStringLiteral("--clipboard is given twice"));
            result.clipboard = true;
            ++i;
            continue;
        }
        if (args[i] == QLatin1String("--text")) {
            if (result.text)
                return refuse(QStringLiteral("--text is given twice"));
            result.text = true;
            ++i;
            continue;
        }
        // Fresh for each word and shared by both optionValue() calls below. It must be tested
        // after the first call, or an "--output" without a value would go on to be tried as
        // "--delay".
        QString error;
        if (const auto output = optionValue(args, i, QStringLiteral("--output"), &error)) {
            if (!result.output.isEmpty())
                return refuse(QStringLiteral("--output is given twice"));
            const std::optional<QString> path = outputPath(*output, workingFolder, &error);
            if (!path)
                return refuse(error);
            result.output = *path;
            continue;
        }
        if (!error.isEmpty())
            return refuse(error);
        const std::optional<QString> value =
            optionValue(args, i, QStringLiteral("--delay"), &error);
        if (!error.isEmpty())
            return refuse(error);
        // Every known option has been tried by now and `i` has not moved, so args[i] is the word
        // nobody recognised.
        if (!value)
            return refuse(QStringLiteral("unexpected argument '%1'").arg(args[i]));
        const std::optional<double> seconds = number(*value);
        // Needs a flag of its own, because 0 is a valid delay and the stored number cannot show
        // that the option was given: "--delay 0 --delay 5" is refused.
        if (delayGiven)
            return refuse(QStringLiteral("--delay is given twice"));
        // Both ends are allowed, so 3600 passes and 3600.5 does not. decodeRequest() applies the
        // same range.
        if (!seconds || *seconds < 0 || *seconds > longestDelay)
            return refuse(
                QStringLiteral("--delay takes seconds from 0 to 3600, not '%1'").arg(*value));
        result.delay = *seconds;
        delayGiven = true;
    }
    // Text and a PNG would share the one standard output; the editor's text
    // copy puts the text on the clipboard as it is.
    if (result.text && (!result.output.isEmpty() || result.clipboard))
        return refuse(QStringLiteral("--text goes without --output and --clipboard"));
    return {result, {}};
}

// Starts at 0, unlike parseCapture(), because the first word is itself an option. The two options
// may come in either order, as in "--scale 2 --edit-image a.png".
ParsedCommandLine parseEditImage(const QStringList& args) {
    CommandLine result;
    result.command = CommandLine::Command::editImage;
    bool fileGiven = false;
    bool scaleGiven = false;
    for (qsizetype i = 0; i < args.size();) {
        QString error;
        if (const auto file = optionValue(args, i, QStringLiteral("--edit-image"), &error)) {
            // Covers both a second file and the empty value of "--edit-image=".
            if (fileGiven || file->isEmpty())
                return refuse(QStringLiteral("--edit-image takes one file"));
            result.file = *file;
            fileGiven = true;
            continue;
        }
        if (!error.isEmpty())
            return refuse(error);
        if (const auto scale = optionValue(args, i, QStringLiteral("--scale"), &error)) {
            const std::optional<double> s = number(*scale);
            // Zero is refused along with negative numbers, and so is a second --scale, all with
            // the same message.
            if (scaleGiven || !s || *s <= 0)
                return refuse(QStringLiteral("--scale takes a positive number"));
            result.scale = *s;
            scaleGiven = true;
            continue;
        }
        if (!error.isEmpty())
            return refuse(error);
        if (isScriptOption(args[i]))
            return refuseScriptOption(args[i]);
        return refuse(QStringLiteral("unexpected argument '%1'").arg(args[i]));
    }
    // Any other word has already been refused in the loop, so only a lone --scale gets this far
    // without a file.
    if (!fileGiven)
        return refuse(QStringLiteral("--scale goes with --edit-image"));
    return {result, {}};
}

// Leaves the other fields at their defaults. decodeRequest() also starts from this before it fills
// in the delay and options.
CommandLine only(CommandLine::Command command) {
    CommandLine result;
    result.command = command;
    return result;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList& args, const QString& workingFolder) {
    if (args.isEmpty())
        return {only(CommandLine::Command::start), {}};
    // Looked for among all words and before anything is checked, so "area --delay x --help" shows
    // the help instead of refusing the delay. Help wins when the version is asked for too.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
        return {only(CommandLine::Command::help), {}};
    if (args.contains(QLatin1String("--version")) || args.contains(QLatin1String("-v")))
        return {only(CommandLine::Command::version), {}};

    const QString& first = args.first();
    if (first == QLatin1String("--background")) {
        if (args.size() > 1)
            return refuse(QStringLiteral("--background takes nothing else"));
        return {only(CommandLine::Command::background), {}};
    }
    if (const auto capture = captureCommand(first))
        return parseCapture(*capture, args, workingFolder);
    if (first == QLatin1String("settings") || first == QLatin1String("quit") ||
        first == QLatin1String("recent")) {
        // Only the first extra word is looked at, since one is enough to refuse; a script option
        // gets the message that says where it belongs.
        if (args.size() > 1 && isScriptOption(args[1]))
            return refuseScriptOption(args[1]);
        if (args.size() > 1)
            return refuse(QStringLiteral("unexpected argument '%1'").arg(args[1]));
        return {only(first == QLatin1String("settings") ? CommandLine::Command::settings
                     : first == QLatin1String("quit")   ? CommandLine::Command::quit
                                                        : CommandLine::Command::recent),
                {}};
    }
    // A prefix test, so that the "--scale=2" form gets here as well. Something like "--scaled"
    // also does, and parseEditImage() refuses it as unexpected.
    if (first.startsWith(QLatin1String("--edit-image")) ||
        first.startsWith(QLatin1String("--scale")))
        return parseEditImage(args);
    // Must come before the test for a leading dash, which would call these known options unknown.
    if (isScriptOption(first))
        return refuseScriptOption(first);
    if (first.startsWith(QLatin1Char('-')))
        return refuse(QStringLiteral("unknown option '%1'").arg(first));
    return refuse(QStringLiteral("unknown command '%1'").arg(first));
}

// The limit of 3600 seconds is written out here and in parseCapture()'s refusal; both have to
// follow if longestDelay changes.
QString usageText() {
    return QStringLiteral(
        "Usage: tavik [COMMAND]\n"
        "\n"
        "Without a command, starts Tavik in the system tray (and opens its settings\n"
        "window where the desktop shows no tray); when it already runs, the running\n"
        "copy opens its settings window.\n"
        "\n"
        "Commands, carried out by the running copy (started first if needed):\n"
        "  area [--delay S] [--output FILE|-] [--clipboard] [--text]\n"
        "                          capture an area of the screen under the pointer\n"
        "  fullscreen [--delay S] [--output FILE|-] [--clipboard] [--text]\n"
        "                          capture the whole screen under the pointer\n"
        "  window [--delay S] [--output FILE|-] [--clipboard] [--text]\n"
        "                          capture the window that has the keyboard\n"
        "  scrolling [--delay S]   capture an area longer than the screen\n"
        "  settings                open the settings window\n"
        "  recent                  reopen the newest recent capture in the editor\n"
        "  quit                    end the running copy\n"
        "\n"
        "Options:\n"
        "  --delay S               wait S seconds (0 to 3600) before capturing\n"
        "  --output FILE           write the PNG to FILE, replacing it: fullscreen and\n"
        "                          window without the editor, area when Ctrl+C copies\n"
        "  --output -              write the PNG to standard output instead\n"
        "  --clipboard             put the PNG on the clipboard (area: as Ctrl+C does)\n"
        "                          With --output or --clipboard, tavik waits for the\n"
        "                          capture: status 0 once it is delivered, 1 when it\n"
        "                          is cancelled or fails, with the reason.\n"
        "  --text                  print the text recognised in the capture (area: the\n"
        "                          selection, once made); status 1 when none is found\n"
        "  --edit-image FILE [--scale S]\n"
        "                          open the editor over an image file (S pixels per point)\n"
        "  --background            start in the tray without opening a window, as at\n"
        "                          login; nothing when Tavik already runs\n"
        "  -h, --help              show this text\n"
        "  -v, --version           show the version and build number\n");
}

namespace {

// This alphabet has no space or newline, so an encoded path stays one word of the request line
// whatever characters the file name holds.
constexpr auto base64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray captureLine(const char* word, const CommandLine& request) {
    // The parentheses matter: `word + ' '` alone would move the pointer by 32 instead of joining
    // text. Seventeen significant digits bring a double back exactly, so the decoded delay encodes
    // to the same text again.
    QByteArray line = word + (' ' + QByteArray::number(request.delay, 'g', 17));
    // Comes before the file case because "-" is a non-empty output too and would otherwise be sent
    // as a path.
    if (request.toStandardOutput())
        line += " stdout";
    else if (!request.output.isEmpty())
        line += " file:" + QFile::encodeName(request.output).toBase64(base64Options);
    if (request.clipboard)
        line += " clipboard";
    if (request.text)
        line += " text";
    return line + '\n';
}

// The one use of a path from a request: the file the PNG is written to. Only
// absolute paths are taken; the running copy's folder means nothing to the
// caller.
std::optional<QString> decodeOutputFile(const QByteArray& word) {
    // Without the abort option, Qt skips characters outside the alphabet and decodes the rest, so
    // a damaged word could turn into a different path.
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        word, base64Options | QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& path = result.decoded;
    // A zero byte is refused because system calls end a path there: the file written would not be
    // the one named.
    if (!result || path.isEmpty() || path.size() > longestOutputPath || !path.startsWith('/') ||
        path.contains('\0'))
        return std::nullopt;
    return QFile::decodeName(path);
}

} // namespace

// Gives the single line that carries a request to the running copy. An empty result means the
// command has no such form; answerWithoutDesktop() deals with those three before it sends
// anything.
QByteArray encodeRequest(const CommandLine& request) {
    switch (request.command) {
    // The word differs from the command's name; decodeRequest() maps "open" back to start.
    case CommandLine::Command::start:
        return "open\n";
    case CommandLine::Command::area:
        return captureLine("area", request);
    case CommandLine::Command::fullScreen:
        return captureLine("fullscreen", request);
    case CommandLine::Command::scrolling:
        return captureLine("scrolling", request);
    case CommandLine::Command::window:
        return captureLine("window", request);
    case CommandLine::Command::settings:
        return "settings\n";
    case CommandLine::Command::quit:
        return "quit\n";
    case CommandLine::Command::recent:
        return "recent\n";
    case CommandLine::Command::background:
        return "background\n";
    case CommandLine::Command::help:
    case CommandLine::Command::version:
    case CommandLine::Command::editImage:
        break;
    }
    return {};
}

// Reads leniently first and then accepts only a line that encodeRequest() would write itself.
// "area 2.0" is read as 2 but encodes as "area 2", so it is refused. A new option therefore has to
// be added to captureLine() and here together.
std::optional<CommandLine> decodeRequest(const QByteArray& line) {
    // The newline shows that the line arrived whole, and the length is limited before the line is
    // split or decoded.
    if (!line.endsWith('\n') || line.size() > longestRequestLine)
        return std::nullopt;
    // split() keeps empty parts, so the list has at least one word and first() is valid even for a
    // bare newline. Doubled spaces give an empty word, which is refused further down.
    const QList<QByteArray> words = line.chopped(1).split(' ');
    const QByteArray& word = words.first();
    // A capture word alone ends in a refusal here, because captureLine() writes the delay even
    // when it is 0.
    if (words.size() == 1) {
        if (word == "open")
            return only(CommandLine::Command::start);
        if (word == "settings")
            return only(CommandLine::Command::settings);
        if (word == "quit")
            return only(CommandLine::Command::quit);
        if (word == "recent")
            return only(CommandLine::Command::recent);
        if (word == "background")
            return only(CommandLine::Command::background);
        return std::nullopt;
    }
    // The longest valid line has a command, a delay, one destination and "clipboard"; "text" goes
    // with neither of the last two. Past this test there are two to four words, so words[1]
    // exists.
    if (words.size() > 4)
        return std::nullopt;
    const auto command = captureCommand(QString::fromLatin1(word));
    const std::optional<double> delay = number(QString::fromLatin1(words[1]));
    // The range is checked again because the line comes from another process and need not have
    // passed parseCapture().
    if (!command || !delay || *delay < 0 || *delay > longestDelay)
        return std::nullopt;
    CommandLine result = only(*command);
    result.delay = *delay;
    // Repeated words are not noticed in this loop: "stdout stdout" sets the same output twice. The
    // comparison at the end catches them, as the encoded line has the word once.
    for (const QByteArray& option : words.sliced(2)) {
        if (option == "stdout") {
            result.output = QStringLiteral("-");
        } else if (option == "clipboard") {
            result.clipboard = true;
        } else if (option == "text") {
            result.text = true;
        } else if (option.startsWith("file:")) {
            // Skips the five characters of "file:". A path that cannot be decoded refuses the
            // whole request, so no capture runs without its destination.
            const std::optional<QString> path = decodeOutputFile(option.sliced(5));
            if (!path)
                return std::nullopt;
            result.output = *path;
        } else {
            return std::nullopt;
        }
    }
    // Exactly the form a caller writes: each word once, in its place, and
    // nothing a scrolling capture cannot deliver, nor text with a PNG.
    if (encodeRequest(result) != line ||
        (result.waitsForOutcome() && *command == CommandLine::Command::scrolling) ||
        (result.text && (!result.output.isEmpty() || result.clipboard)))
        return std::nullopt;
    return result;
}
