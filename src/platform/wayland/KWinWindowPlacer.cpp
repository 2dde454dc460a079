#include "platform/wayland/KWinWindowPlacer.h"

#include "platform/wayland/KWinPlacementScript.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

KWinWindowPlacer::KWinWindowPlacer(QDBusConnection bus, std::chrono::milliseconds mappingLimit,
                                   QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_mappingLimit(mappingLimit) {}

void KWinWindowPlacer::place(QWindow& window, QPoint topLeft) {
    const int number = ++m_titles;
    // No other window of this process has the title.
    window.setTitle(QStringLiteral("Tavik panel %1").arg(number));
    const qint64 pid = QCoreApplication::applicationPid();
    auto script = std::make_unique<KWinScript>(
        m_bus, QStringLiteral("tavik-place-%1-%2").arg(pid).arg(number),
        kwin::placementScript(pid, window.title(), topLeft));
    if (!script->isRunning())
        return;
    // The script places the window once KWin has mapped it and knows its title.
    m_scripts[number] = std::move(script);
    QTimer::singleShot(m_mappingLimit, this, [this, number] { m_scripts.erase(number); });
}
