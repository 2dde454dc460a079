// The `tavik` command. Most runs only hand a request to the copy already in
// the tray, and a capture waits for that hand-over, so this front loads Qt
// Core and Network alone: it is up in half the time the desktop program takes
// to load its GUI libraries. Any other run becomes `tavik-desktop`, installed
// beside it, in the same process.
#include "app/CommandFront.h"
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    const ParsedCommandLine parsed = parseCommandLine(argumentsOf(argc, argv));
    if (const std::optional<int> status =
            answerWithoutDesktop(parsed, SingleInstance::defaultServerName()))
        return *status;

    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QByteArray desktop =
        QFile::encodeName(QFileInfo(self).dir().filePath(QStringLiteral("tavik-desktop")));
    // argv[0] stays as the user typed it: the X window class is taken from it.
    execv(desktop.constData(), argv);
    std::fprintf(stderr, "tavik: cannot start %s: %s\n", desktop.constData(), std::strerror(errno));
    return 1;
}
