// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <optional>

// The longest line a request travels in: a path of the longest length Linux
// allows (4095 bytes) written in base64, with room for the rest.
inline constexpr qsizetype longestRequestLine = 6000;
// The longest path `--output` takes, in bytes, as Linux limits a path.
inline constexpr qsizetype longestOutputPath = 4095;

// What the user asked for on the command line. Pure: no application object
// is needed to read it, so a request for a running copy leaves at once.
struct CommandLine {
    enum class Command {
        // Plain `tavik`: start, or bring the running copy forward.
        start,
        // `tavik --background`: start without showing a window (at login,
        // or for a script); nothing when a copy runs.
        background,
        area,
        fullScreen,
        scrolling,
        // The window that has the keyboard.
        window,
        settings,
        quit,
        // `tavik recent`: the newest recent capture, reopened in the editor.
        recent,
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
    // Where a capture's PNG goes besides the usual: an absolute path, or "-"
    // for the caller's standard output. Empty for neither.
    QString output;
    // The PNG goes to the clipboard too.
    bool clipboard = false;
    // The text recognised in the capture goes to the caller's standard
    // output instead of a PNG going anywhere.
    bool text = false;

    friend bool operator==(const CommandLine&, const CommandLine&) = default;

    bool isCapture() const {
        return command == Command::area || command == Command::fullScreen ||
               command == Command::scrolling || command == Command::window;
    }
    // A caller that waits for the capture's outcome and ends with its status.
    bool waitsForOutcome() const { return !output.isEmpty() || clipboard || text; }
    bool toStandardOutput() const { return output == QLatin1String("-"); }
};

struct ParsedCommandLine {
    std::optional<CommandLine> commandLine;
    // Why the arguments were refused, for the line before the usage.
    QString error;
};

// `arguments` without the program name. A relative `--output` path is taken
// from `workingFolder`: the running copy that writes it has a folder of its own.
ParsedCommandLine parseCommandLine(const QStringList& arguments,
                                   const QString& workingFolder = QDir::currentPath());
QString usageText();

// The one-line form in which a request travels to the running copy, and back.
// Only the requests a running copy carries out have one.
QByteArray encodeRequest(const CommandLine& request);
std::optional<CommandLine> decodeRequest(const QByteArray& line);
