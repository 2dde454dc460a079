// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppBundle.h"

#include <QCoreApplication>
#include <QFileInfo>

QString RunningAppBundle::executablePath() const {
    // /proc/self/exe is the file the kernel started, links already resolved;
    // applicationFilePath() would follow argv[0] and the current directory.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()
                          : self;
}

QString RunningAppBundle::folder() const {
    return QFileInfo(executablePath()).absolutePath();
}

QVersionNumber RunningAppBundle::version() const {
    return QVersionNumber::fromString(QStringLiteral(TAVIK_VERSION));
}

bool isInstalledBySystem(const QString& folder) {
    return folder.startsWith(QLatin1String("/usr/"));
}
