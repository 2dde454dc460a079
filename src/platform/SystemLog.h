#pragma once

#include <QString>

// The system log. The program writes only two kinds of line to it: a hot key
// that could not be registered and an upload that failed.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(const QString& line) = 0;
};
