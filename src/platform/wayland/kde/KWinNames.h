// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// Where KDE Plasma's compositor, KWin, answers on the session bus (as KWin
// 5.27 does).
namespace kwin {
inline const QString service = QStringLiteral("org.kde.KWin");
inline const QString path = QStringLiteral("/KWin");
inline const QString interface = QStringLiteral("org.kde.KWin");
inline const QString scriptingPath = QStringLiteral("/Scripting");
inline const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
// A loaded script is the object at "/" followed by the number loadScript
// gave, not under /Scripting.
inline const QString scriptInterface = QStringLiteral("org.kde.kwin.Script");

// KWin answers within milliseconds; the limit only keeps a hung compositor
// from freezing the program, which waits on the answer.
inline constexpr std::chrono::milliseconds timeLimit{500};

} // namespace kwin
