// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SyslogSystemLog.h"

#include <cstdio>
#include <syslog.h>

// Sends each line, as UTF-8, to both syslog and stderr; the constructor sets the ident and process
// id that syslog puts before it.
SyslogSystemLog::SyslogSystemLog() {
    openlog("Tavik", LOG_PID, LOG_USER);
}

void SyslogSystemLog::write(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    // The line goes in as an argument, so a percent sign in it is not read as a format.
    syslog(LOG_NOTICE, "%s", bytes.constData());
    std::fprintf(stderr, "%s\n", bytes.constData());
}

SyslogSystemLog& SyslogSystemLog::shared() {
    static SyslogSystemLog log;
    return log;
}
