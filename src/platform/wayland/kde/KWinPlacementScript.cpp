// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/kde/KWinPlacementScript.h"

namespace kwin {

QString stringLiteral(const QString& text) {
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const bool plain = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                           (unit >= u'0' && unit <= u'9') || unit == u' ';
        if (plain)
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(int(unit), 4, 16, QLatin1Char('0'));
    }
    return literal + QLatin1Char('"');
}

QString placementScript(qint64 pid, const QString& title, QPoint topLeft,
                        const PlacementReport& report) {
    // Pasted into the script's place function, so it relies on the names title and placedAt there.
    // With no service it is empty and the window is placed without a report.
    const QString reportCall =
        report.service.isEmpty()
            ? QString()
            : QStringLiteral("callDBus(%1, %2, %3, \"placed\", title, "
                             "JSON.stringify({x: placedAt.x, y: placedAt.y}));")
                  .arg(stringLiteral(report.service), stringLiteral(report.path),
                       stringLiteral(placementReportInterface));
    // The function around it all keeps the variables out of the global scope. placed is set before
    // the report, so a later change of title does not move the window again, while giveBack goes
    // on working at each activation. before stays null while no other program's window has been
    // active, and then the keyboard is left where it is. placedAt is read back after the move,
    // since KWin may have changed the frame.
    return QStringLiteral(R"js((function () {
    var pid = %1, title = %2, x = %3, y = %4;
    var placed = false;
    // The window of another program that had the keyboard last.
    var before = workspace.activeClient;
    if (before && before.pid === pid)
        before = null;
    function ours(window) {
        return window && window.pid === pid && window.caption === title;
    }
    function giveBack(window) {
        if (ours(window) && workspace.activeClient === window && before)
            workspace.activeClient = before;
    }
    workspace.clientActivated.connect(function (window) {
        if (window && window.pid !== pid)
            before = window;
        giveBack(window);
    });
    function place(window) {
        if (placed || !ours(window))
            return;
        var frame = window.frameGeometry;
        window.frameGeometry = {x: x, y: y, width: frame.width, height: frame.height};
        // Above the window that gets the keyboard back, which KWin raises.
        window.keepAbove = true;
        placed = true;
        var placedAt = window.frameGeometry;
        %5
    }
    function consider(window) {
        if (window.pid !== pid)
            return;
        place(window);
        giveBack(window);
        window.captionChanged.connect(function () {
            place(window);
            giveBack(window);
        });
    }
    workspace.clientList().forEach(consider);
    workspace.clientAdded.connect(consider);
})();
)js")
        // All at once: a later argument is never looked into for markers.
        .arg(QString::number(pid), stringLiteral(title), QString::number(topLeft.x()),
             QString::number(topLeft.y()), reportCall);
}

} // namespace kwin
