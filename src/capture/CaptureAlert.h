// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// A modal alert with one OK button, over every window; ends when the user
// has closed it.
QCoro::Task<> showCaptureAlert(const QString& message, const QString& detail);
