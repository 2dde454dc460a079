// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QString>

namespace kwin {

// `text` as a JavaScript string literal in double quotes that reads back as
// `text` exactly. Beyond letters, digits and spaces every UTF-16 unit is a
// \uXXXX escape, so nothing in it can end the literal or the line.
QString stringLiteral(const QString& text);

// The KWin script (KWin 5.27's API) that puts the frame of the window of
// process `pid` titled `title` with its top-left at `topLeft`, in KWin's
// logical coordinates, keeping its size. It places one window once, for as
// long as it stays loaded: a window not yet mapped is not in KWin's list yet,
// and a title set a moment ago may not have reached KWin (it comes over the
// Wayland connection, the script over D-Bus), so the script also waits for
// windows of the process to be added or to change their title. KWin hands
// every new window the keyboard: the script gives it back to the window that
// had it, so the program being worked in (a page being captured) keeps it,
// and keeps the window above that one, which KWin raises.
//
// Once the window is placed, the script calls `report` back over D-Bus, when
// one is given, with the title and where KWin put the frame (which may keep a
// window inside the screens): method "placed" of interface
// placementReportInterface, arguments the title and a JSON object with x and
// y.
struct PlacementReport {
    QString service;
    QString path;
};
inline const QString placementReportInterface = QStringLiteral("app.tavik.WindowPlacer");

QString placementScript(qint64 pid, const QString& title, QPoint topLeft,
                        const PlacementReport& report = {});

} // namespace kwin
