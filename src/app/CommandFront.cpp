#include "app/CommandFront.h"

#include "app/SingleInstance.h"

#include <cstdio>

QStringList argumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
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
