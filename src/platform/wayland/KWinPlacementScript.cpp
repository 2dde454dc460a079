/*
 * Builds the JavaScript that KWin runs to move one window of this program to a given point.
 * placementScript() fills the process id, title, position and an optional D-Bus report into a
 * template, and passes each text through stringLiteral() so that no character in it can end the
 * string early.
 */
#include "platform/wayland/KWinPlacementScript.h"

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
    // Without a service name the script places the window and reports nothing. The reported
    // position is read back from the window after the move, not copied from the request.
    const QString reportCall =
        report.service.isEmpty()
            ? QString()
            : QStringLiteral("callDBus(%1, %2, %3, \"placed\", title, "
                             "JSON.stringify({x: placedAt.x, y: placedAt.y}));")
                  .arg(stringLiteral(report.service), stringLiteral(report.path),
                       stringLiteral(placementReportInterface));
    // A window's caption may be set after it appears, so place() is tried again at each caption
    // change; `placed` limits the script to one move.
    return QStringLiteral(R"js((function () {
    var pid = %1, title = %2, x = %3, y = %4;
    var placed = false;
    function place(window) {
        if (placed || window.caption !== title)
            return;
        var frame = window.frameGeometry;
        window.frameGeometry = {x: x, y: y, width: frame.width, height: frame.height};
        placed = true;
        var placedAt = window.frameGeometry;
        %5
    }
    function consider(window) {
        if (window.pid !== pid)
            return;
        place(window);
        window.captionChanged.connect(function () { place(window); });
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
