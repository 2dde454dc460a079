// SPDX-License-Identifier: GPL-3.0-or-later
// The `tavik` command. Most runs only hand a request to the copy already in
// the tray, and a capture waits for that hand-over, so this front loads Qt
// Core and Network alone: it is up in half the time the desktop program takes
// to load its GUI libraries. Any other run becomes `tavik-desktop` in the same
// process: the one beside it in the build folder or a moved copy, else the
// installed helper, found from here by the path between the install's bin and
// libexec folders, so that the install works from any prefix.
#include "launch/CommandFront.h"
#include "launch/SingleInstance.h"
#include "platform/CaptureTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    traceCaptureStep("command started");
    const ParsedCommandLine parsed = parseCommandLine(argumentsOf(argc, argv));
    if (const std::optional<int> status =
            answerWithoutDesktop(parsed, SingleInstance::defaultServerName()))
        return *status;

    const QDir folder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).dir();
    QString path = folder.filePath(QStringLiteral("tavik-desktop"));
    if (!QFileInfo(path).isExecutable())
        path = QDir::cleanPath(folder.filePath(QStringLiteral(TAVIK_DESKTOP_FROM_COMMAND)));
    const QByteArray desktop = QFile::encodeName(path);
    // argv[0] stays as the user typed it: the X window class is taken from it.
    execv(desktop.constData(), argv);
    std::fprintf(stderr, "tavik: cannot start %s: %s\n", desktop.constData(), std::strerror(errno));
    return 1;
}
