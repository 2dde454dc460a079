// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemLog.h"

#include <QStringList>

// Keeps the written log lines in memory, in call order, for reading back.
class FakeSystemLog final : public SystemLog {
public:
    void write(const QString& line) override { lines << line; }
    QStringList lines;
};
