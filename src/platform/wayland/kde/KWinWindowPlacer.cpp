// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/kde/KWinWindowPlacer.h"

#include "platform/wayland/kde/KWinPlacementScript.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

const QString titlePrefix = QStringLiteral("Tavik panel ");

// Each placer reports on a path of its own: tests make several on one bus.
QString nextReportPath() {
    static int placers = 0;
    return QStringLiteral("/app/tavik/WindowPlacer/%1").arg(++placers);
}

} // namespace

KWinWindowPlacer::KWinWindowPlacer(QDBusConnection bus, std::chrono::milliseconds mappingLimit,
                                   QObject* parent)
    : QDBusVirtualObject(parent), m_bus(std::move(bus)), m_mappingLimit(mappingLimit),
      m_reportPath(nextReportPath()) {
    // Without the object the windows are still placed, and nobody is told.
    if (!m_bus.registerVirtualObject(m_reportPath, this))
        m_reportPath.clear();
}

KWinWindowPlacer::~KWinWindowPlacer() {
    if (!m_reportPath.isEmpty())
        m_bus.unregisterObject(m_reportPath);
}

void KWinWindowPlacer::place(QWindow& window, QPoint topLeft, Placed placed) {
    const int number = ++m_titles;
    // No other window of this process has the title.
    window.setTitle(titlePrefix + QString::number(number));
    const qint64 pid = QCoreApplication::applicationPid();
    kwin::PlacementReport report;
    if (!m_reportPath.isEmpty())
        report = {m_bus.baseService(), m_reportPath};
    auto script = std::make_unique<KWinScript>(
        m_bus, QStringLiteral("tavik-place-%1-%2").arg(pid).arg(number),
        kwin::placementScript(pid, window.title(), topLeft, report));
    if (!script->isRunning())
        return;
    // The script places the window once KWin has mapped it and knows its title.
    m_waiting[number] = {std::move(script), topLeft, std::move(placed)};
    QTimer::singleShot(m_mappingLimit, this, [this, number] { m_waiting.erase(number); });
}

QString KWinWindowPlacer::introspect(const QString&) const {
    return {};
}

bool KWinWindowPlacer::handleMessage(const QDBusMessage& message,
                                     const QDBusConnection& connection) {
    if (message.interface() != kwin::placementReportInterface ||
        message.member() != QLatin1String("placed") || message.arguments().size() != 2)
        return false;
    connection.send(message.createReply());
    const QString title = message.arguments().at(0).toString();
    if (!title.startsWith(titlePrefix))
        return true;
    const auto found = m_waiting.find(QStringView(title).mid(titlePrefix.size()).toInt());
    if (found == m_waiting.end())
        return true;
    const QJsonObject at =
        QJsonDocument::fromJson(message.arguments().at(1).toString().toUtf8()).object();
    // KWin keeps some windows inside the screens: only the place asked for counts.
    if (QPoint(at.value(QLatin1String("x")).toInt(-1), at.value(QLatin1String("y")).toInt(-1)) !=
        found->second.topLeft)
        return true;
    // Told later, outside D-Bus's delivery: whoever is told may close windows.
    if (Placed placed = std::exchange(found->second.placed, nullptr))
        QTimer::singleShot(0, this, std::move(placed));
    return true;
}
