/*
 * Decides, before a desktop program is started, whether a command line can be settled at once and
 * whether the environment has a display to use. Bad arguments, help and version are answered on
 * the spot, and other requests except image editing are offered to a running copy. An empty result
 * means the caller must carry on itself.
 */
#include "app/CommandFront.h"

#include "app/SingleInstance.h"

#include <cstdio>

QStringList argumentsOf(int argc, char** argv) {
    // Starts at 1 because argv[0] is the program's own name.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

std::optional<int> answerWithoutDesktop(const ParsedCommandLine& parsed,
                                        const QString& serverName) {
    if (!parsed.commandLine) {
        // Errors go to stderr and asked-for help to stdout, so piped output holds only what was
        // requested.
        std::fprintf(stderr, "tavik: %s\n\n%s", qPrintable(parsed.error), qPrintable(usageText()));
        return 2;
    }
    const CommandLine& request = *parsed.commandLine;
    switch (request.command) {
    case CommandLine::Command::help:
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    case CommandLine::Command::version:
        std::printf("tavik %s\n", TAVIK_VERSION);
        return 0;
    case CommandLine::Command::editImage:
        return std::nullopt; // an editor of its own, beside any running copy
    default:
        break;
    }
    if (SingleInstance::sendToRunningCopy(serverName, request))
        return 0;
    if (request.command == CommandLine::Command::quit)
        return 0; // nothing runs, nothing to end
    return std::nullopt;
}

std::optional<QString> displayProblem(const QProcessEnvironment& environment) {
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // A prefix test, because the value may carry parameters after the plugin name, as in
    // "xcb:name=value". With "offscreen", a missing DISPLAY is no problem.
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return std::nullopt;
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return std::nullopt;
    return QStringLiteral("no X display to capture (DISPLAY is not set); start Tavik from a "
                          "graphical session");
}

// Either variable is enough, so a session that sets only one of them is still recognised.
bool isWaylandSession(const QProcessEnvironment& environment) {
    return environment.value(QStringLiteral("XDG_SESSION_TYPE"))
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}
