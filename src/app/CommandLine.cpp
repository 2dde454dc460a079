/*
 * Turns program arguments into a CommandLine and carries such requests between copies of the
 * program as one line of text. parseCommandLine picks a parser by the first argument and returns
 * either a request or the reason for refusing it, never both. encodeRequest and decodeRequest are
 * the two ends of the text form: a command word, a delay for captures, and a newline. Both
 * directions share captureCommand and the delay limit, so a new capture command has to be added to
 * the parser's words and the encoder alike.
 */
#include "app/CommandLine.h"

#include <cmath>

namespace {

// Longer waits are surely a typo (milliseconds for seconds).
constexpr double kLongestDelay = 3600;

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// These words are both what the user types and what encodeRequest writes, so renaming one here
// means renaming it there too.
std::optional<CommandLine::Command> captureCommand(const QString& word) {
    if (word == QLatin1String("area"))
        return CommandLine::Command::area;
    if (word == QLatin1String("fullscreen"))
        return CommandLine::Command::fullScreen;
    if (word == QLatin1String("scrolling"))
        return CommandLine::Command::scrolling;
    return std::nullopt;
}

ParsedCommandLine refuse(const QString& why) { return {std::nullopt, why}; }

// "--name VALUE" or "--name=VALUE" at `i`; advances `i` past what it used.
std::optional<QString> optionValue(const QStringList& args, qsizetype& i, const QString& name,
                                   QString* error) {
    // There are three outcomes: a value, with i moved on; nothing with error set, when the value
    // is missing; and nothing with error empty, when the argument is something else. In the last
    // two i stays put, so callers can still quote args[i].
    const QString& arg = args[i];
    if (arg.startsWith(name + QLatin1Char('='))) {
        ++i;
        // Skips the name and the equals sign: for "--delay=5" that is 8 characters, leaving "5".
        // "--delay=" yields an empty value, which the caller has to judge.
        return arg.mid(name.size() + 1);
    }
    if (arg == name) {
        if (i + 1 >= args.size()) {
            *error = name + QStringLiteral(" needs a value");
            return std::nullopt;
        }
        // With "--delay" at 1 and "5" at 2, i becomes 3 and args[2] is returned. The value is
        // taken as it stands, even if it begins with a dash.
        i += 2;
        return args[i - 1];
    }
    return std::nullopt;
}

ParsedCommandLine parseCapture(CommandLine::Command command, const QStringList& args) {
    CommandLine result;
    result.command = command;
    bool delayGiven = false;
    // args[0] is the command word. The loop has no step of its own: optionValue moves i, and any
    // turn where it does not ends in a refusal.
    for (qsizetype i = 1; i < args.size();) {
        QString error;
        const std::optional<QString> value = optionValue(args, i, QStringLiteral("--delay"), &error);
        // Has to come before the test for a missing value, or "--delay" without a number would be
        // reported as an unexpected argument.
        if (!error.isEmpty())
            return refuse(error);
        if (!value)
            return refuse(QStringLiteral("unexpected argument '%1'").arg(args[i]));
        const std::optional<double> seconds = number(*value);
        if (delayGiven)
            return refuse(QStringLiteral("--delay is given twice"));
        // Both ends are allowed, so 0 and 3600 pass. The limit is also written out in this message
        // and in usageText, which must change along with kLongestDelay.
        if (!seconds || *seconds < 0 || *seconds > kLongestDelay)
            return refuse(QStringLiteral("--delay takes seconds from 0 to 3600, not '%1'").arg(*value));
        result.delay = *seconds;
        delayGiven = true;
    }
    return {result, {}};
}

ParsedCommandLine parseEditImage(const QStringList& args) {
    CommandLine result;
    result.command = CommandLine::Command::editImage;
    bool fileGiven = false;
    bool scaleGiven = false;
    // Starts at 0, since the first argument is itself an option here. The two options may come in
    // either order, each at most once.
    for (qsizetype i = 0; i < args.size();) {
        QString error;
        if (const auto file = optionValue(args, i, QStringLiteral("--edit-image"), &error)) {
            if (fileGiven || file->isEmpty())
                return refuse(QStringLiteral("--edit-image takes one file"));
            result.file = *file;
            fileGiven = true;
            continue;
        }
        // Checked before trying --scale, because an error here means --edit-image was found but
        // had no value.
        if (!error.isEmpty())
            return refuse(error);
        if (const auto scale = optionValue(args, i, QStringLiteral("--scale"), &error)) {
            const std::optional<double> s = number(*scale);
            if (scaleGiven || !s || *s <= 0)
                return refuse(QStringLiteral("--scale takes a positive number"));
            result.scale = *s;
            scaleGiven = true;
            continue;
        }
        if (!error.isEmpty())
            return refuse(error);
        return refuse(QStringLiteral("unexpected argument '%1'").arg(args[i]));
    }
    // Reached when --scale was the only option given, as a scale means nothing without a file.
    if (!fileGiven)
        return refuse(QStringLiteral("--scale goes with --edit-image"));
    return {result, {}};
}

CommandLine only(CommandLine::Command command) {
    CommandLine result;
    result.command = command;
    return result;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList& args) {
    if (args.isEmpty())
        return {only(CommandLine::Command::start), {}};
    // Help is looked for anywhere in the list and before all else, so "area --help" shows the help
    // instead of capturing, and it wins over --version.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
        return {only(CommandLine::Command::help), {}};
    if (args.contains(QLatin1String("--version")) || args.contains(QLatin1String("-v")))
        return {only(CommandLine::Command::version), {}};

    const QString& first = args.first();
    if (const auto capture = captureCommand(first))
        return parseCapture(*capture, args);
    if (first == QLatin1String("settings") || first == QLatin1String("quit")) {
        if (args.size() > 1)
            return refuse(QStringLiteral("unexpected argument '%1'").arg(args[1]));
        return {only(first == QLatin1String("settings") ? CommandLine::Command::settings
                                                         : CommandLine::Command::quit),
                {}};
    }
    // Only a prefix test, to let the "=" forms through; a misspelling such as "--scaled" also goes
    // this way and is refused by parseEditImage as unexpected.
    if (first.startsWith(QLatin1String("--edit-image")) || first.startsWith(QLatin1String("--scale")))
        return parseEditImage(args);
    if (first.startsWith(QLatin1Char('-')))
        return refuse(QStringLiteral("unknown option '%1'").arg(first));
    return refuse(QStringLiteral("unknown command '%1'").arg(first));
}

QString usageText() {
    return QStringLiteral(
        "Usage: tavik [COMMAND]\n"
        "\n"
        "Without a command, starts Tavik in the system tray (or, when it already\n"
        "runs, leaves the running copy as it is).\n"
        "\n"
        "Commands, carried out by the running copy (started first if needed):\n"
        "  area [--delay S]        capture an area of the screen under the pointer\n"
        "  fullscreen [--delay S]  capture the whole screen under the pointer\n"
        "  scrolling [--delay S]   capture an area longer than the screen\n"
        "  settings                show the settings\n"
        "  quit                    end the running copy\n"
        "\n"
        "Options:\n"
        "  --delay S               wait S seconds (0 to 3600) before capturing\n"
        "  --edit-image FILE [--scale S]\n"
        "                          open the editor over an image file (S pixels per point)\n"
        "  -h, --help              show this text\n"
        "  -v, --version           show the version\n");
}

QByteArray encodeRequest(const CommandLine& request) {
    switch (request.command) {
    case CommandLine::Command::start:
        return "open\n";
    case CommandLine::Command::area:
        // 17 significant digits are enough for a double to come back exactly: 0.1 is sent as
        // 0.10000000000000001 and read as the same number.
        return "area " + QByteArray::number(request.delay, 'g', 17) + '\n';
    case CommandLine::Command::fullScreen:
        return "fullscreen " + QByteArray::number(request.delay, 'g', 17) + '\n';
    case CommandLine::Command::scrolling:
        return "scrolling " + QByteArray::number(request.delay, 'g', 17) + '\n';
    case CommandLine::Command::settings:
        return "settings\n";
    case CommandLine::Command::quit:
        return "quit\n";
    case CommandLine::Command::help:
    case CommandLine::Command::version:
    case CommandLine::Command::editImage:
        break;
    }
    // These commands have no text form. The empty result lacks the closing newline, so
    // decodeRequest would refuse it.
    return {};
}

std::optional<CommandLine> decodeRequest(const QByteArray& line) {
    // The newline marks a whole message, so one cut short, such as "area 1" from "area 10", is
    // refused instead of being read as a shorter delay.
    if (!line.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> words = line.chopped(1).split(' ');
    // split gives at least one element even for a lone newline, so first() has something to
    // return.
    const QByteArray& word = words.first();
    if (words.size() == 1) {
        if (word == "open")
            return only(CommandLine::Command::start);
        if (word == "settings")
            return only(CommandLine::Command::settings);
        if (word == "quit")
            return only(CommandLine::Command::quit);
        return std::nullopt;
    }
    // A capture needs exactly a word and a delay: "area 2.5" passes, while "area" alone was
    // refused above and a doubled space makes three parts.
    if (words.size() != 2)
        return std::nullopt;
    const auto command = captureCommand(QString::fromLatin1(word));
    const std::optional<double> delay = number(QString::fromLatin1(words[1]));
    // The line comes from another process, so the range is checked again here and does not rest on
    // the sender having parsed it.
    if (!command || !delay || *delay < 0 || *delay > kLongestDelay)
        return std::nullopt;
    CommandLine result = only(*command);
    result.delay = *delay;
    return result;
}
