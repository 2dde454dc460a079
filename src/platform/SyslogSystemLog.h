// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemLog.h"

// syslog(3) with the ident "Tavik"; also echoed to stderr so a user who started
// the program from a terminal sees why a hot key or an upload failed.
class SyslogSystemLog final : public SystemLog {
public:
    SyslogSystemLog();
    void write(const QString& line) override;
    static SyslogSystemLog& shared();
};
