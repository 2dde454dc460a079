#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the user asked for on the command line. Pure: no application object
// is needed to read it, so a request for a running copy leaves at once.
struct CommandLine {
    enum class Command {
        // Plain `tavik`: start, or bring the running copy forward.
        start,
        area,
        fullScreen,
        scrolling,
        settings,
        quit,
        help,
        version,
        // Developer aid: the editor over an image file.
        editImage,
    };

    Command command = Command::start;
    // Seconds to wait before a capture; a hot key's delay unless given.
    double delay = 0;
    QString file;
    double scale = 1;

    friend bool operator==(const CommandLine&, const CommandLine&) = default;

    bool isCapture() const {
        return command == Command::area || command == Command::fullScreen ||
               command == Command::scrolling;
    }
};

struct ParsedCommandLine {
    std::optional<CommandLine> commandLine;
    // Why the arguments were refused, for the line before the usage.
    QString error;
};

// `arguments` without the program name.
ParsedCommandLine parseCommandLine(const QStringList& arguments);
QString usageText();

// The one-line form in which a request travels to the running copy, and back.
// Only the requests a running copy carries out have one.
QByteArray encodeRequest(const CommandLine& request);
std::optional<CommandLine> decodeRequest(const QByteArray& line);
