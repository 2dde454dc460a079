// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The system log. The program writes only a few kinds of line to it: a hot
// key that could not be registered, an upload that failed, and, once, why the
// device key is kept for the session only when the keyring cannot store it.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(const QString& line) = 0;
};
