// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/CommandFront.h"

#include "launch/SingleInstance.h"
#include "platform/Session.h"

#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

QStringList argumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

namespace {

// How long a tray program started for a script gets to answer.
constexpr int trayStartMs = 15000;

std::optional<QString> writeToStandardOutput(QByteArrayView bytes) {
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        return QStringLiteral("cannot write to standard output: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
}

// Starts this program in the background, to sit in the tray. Its standard
// streams are not the caller's: a pipe the caller writes into would otherwise
// stay open for as long as the tray program runs. It is told that a script
// waits for it, so that no question at start keeps the script waiting.
bool startTrayProgram() {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QProcess process;
    process.setProgram(self);
    process.setArguments({QStringLiteral("--background")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(startedForScriptVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return !self.isEmpty() && process.startDetached();
}

// A caller that waits for its capture: status 0 once the image is where it
// was asked to go, 1 with the reason otherwise.
int runCaptureForCaller(const CommandLine& request, const QString& serverName) {
    if (request.toStandardOutput() && ::isatty(STDOUT_FILENO)) {
        std::fputs("tavik: --output - writes a PNG: send standard output to a file or a pipe\n",
                   stderr);
        return 1;
    }
    // A reader that goes away is a write error here, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::optional<CaptureOutcome> outcome =
        SingleInstance::waitForRunningCopy(serverName, request, writeToStandardOutput);
    if (!outcome) {
        if (const std::optional<QString> problem =
                displayProblem(QProcessEnvironment::systemEnvironment())) {
            std::fprintf(stderr, "tavik: %s\n", qPrintable(*problem));
            return 1;
        }
    }
    if (!outcome && startTrayProgram())
        outcome = SingleInstance::waitForStartingCopy(serverName, request, writeToStandardOutput,
                                                      trayStartMs);
    if (!outcome) {
        std::fputs("tavik: the program in the tray did not start\n", stderr);
        return 1;
    }
    if (!outcome->ok) {
        std::fprintf(stderr, "tavik: %s\n", qPrintable(outcome->failure));
        return 1;
    }
    return 0;
}

} // namespace

bool takeStartedForScript() {
    const bool started = qgetenv(startedForScriptVariable) == "1";
    qunsetenv(startedForScriptVariable);
    return started;
}

QString versionLine() {
    return QStringLiteral("tavik %1 (build %2)\n")
        .arg(QLatin1String(TAVIK_VERSION))
        .arg(TAVIK_BUILD_NUMBER);
}

std::optional<int> answerWithoutDesktop(const ParsedCommandLine& parsed,
                                        const QString& serverName) {
    if (!parsed.commandLine) {
        std::fprintf(stderr, "tavik: %s\n\n%s", qPrintable(parsed.error), qPrintable(usageText()));
        return 2;
    }
    const CommandLine& request = *parsed.commandLine;
    switch (request.command) {
    case CommandLine::Command::help:
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    case CommandLine::Command::version:
        std::fputs(qPrintable(versionLine()), stdout);
        return 0;
    case CommandLine::Command::editImage:
        return std::nullopt; // an editor of its own, beside any running copy
    default:
        break;
    }
    if (request.waitsForOutcome())
        return runCaptureForCaller(request, serverName);
    if (SingleInstance::sendToRunningCopy(serverName, request))
        return 0;
    if (request.command == CommandLine::Command::quit)
        return 0; // nothing runs, nothing to end
    return std::nullopt;
}

std::optional<QString> displayProblem(const QProcessEnvironment& environment) {
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return std::nullopt;
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return std::nullopt;
    // Qt picks its Wayland platform by itself where no X server runs beside
    // the compositor; xcb asked for by name still needs DISPLAY.
    if (platform.isEmpty() && !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return std::nullopt;
    return QStringLiteral("no X display to capture (DISPLAY is not set); start Tavik from a "
                          "graphical session");
}

std::optional<QString> xDisplayToOpen(const QProcessEnvironment& environment) {
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    const QString display = environment.value(QStringLiteral("DISPLAY"));
    if (display.isEmpty())
        return std::nullopt;
    if (platform.startsWith(QLatin1String("xcb")) ||
        (platform.isEmpty() && !isWaylandSession(environment)))
        return display;
    return std::nullopt;
}
