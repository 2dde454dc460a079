// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>
#include <QString>

// Whether later captures leave the pins out, in the settings file. Off by
// default: a pin is part of what the user sees on the screen.
inline const QString hidePinsInCapturesKey = QStringLiteral("pins.hideInCaptures");

inline bool hidesPinsInCaptures(const QSettings& settings) {
    return settings.value(hidePinsInCapturesKey, false).toBool();
}

inline void setHidesPinsInCaptures(QSettings& settings, bool hide) {
    settings.setValue(hidePinsInCapturesKey, hide);
}
