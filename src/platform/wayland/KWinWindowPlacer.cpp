#include "platform/wayland/KWinWindowPlacer.h"

#include "platform/wayland/KWinNames.h"
#include "platform/wayland/KWinPlacementScript.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>
#include <QWindow>

namespace {

QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kwin::service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, int(kwin::timeLimit.count()));
}

} // namespace

KWinWindowPlacer::KWinWindowPlacer(QDBusConnection bus, std::chrono::milliseconds mappingLimit,
                                   QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_mappingLimit(mappingLimit) {}

KWinWindowPlacer::~KWinWindowPlacer() {
    while (!m_loaded.empty())
        unload(m_loaded.begin()->first);
}

void KWinWindowPlacer::place(QWindow& window, QPoint topLeft) {
    // No other window of this process has the title.
    window.setTitle(QStringLiteral("Tavik panel %1").arg(++m_titles));
    const QString name =
        QStringLiteral("tavik-place-%1-%2").arg(QCoreApplication::applicationPid()).arg(m_titles);
    if (!run(name,
             kwin::placementScript(QCoreApplication::applicationPid(), window.title(), topLeft))) {
        unload(name);
        return;
    }
    // Loaded, the script places the window once KWin has mapped it.
    QTimer::singleShot(m_mappingLimit, this, [this, name] { unload(name); });
}

bool KWinWindowPlacer::run(const QString& name, const QString& script) {
    // KWin runs what the file says: a folder only this user can enter.
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return false;
    QFile file(folder->filePath(QStringLiteral("place.js")));
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0 || !file.flush())
        return false;
    file.close();
    m_loaded[name] = std::move(folder);
    const QDBusMessage loaded = call(m_bus, kwin::scriptingPath, kwin::scriptingInterface,
                                     QStringLiteral("loadScript"), {file.fileName(), name});
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty())
        return false;
    bool isNumber = false;
    const int id = loaded.arguments().constFirst().toInt(&isNumber);
    if (!isNumber || id < 0)
        return false;
    return call(m_bus, QStringLiteral("/%1").arg(id), kwin::scriptInterface, QStringLiteral("run"))
               .type() == QDBusMessage::ReplyMessage;
}

void KWinWindowPlacer::unload(const QString& name) {
    const auto loaded = m_loaded.find(name);
    if (loaded == m_loaded.end())
        return;
    call(m_bus, kwin::scriptingPath, kwin::scriptingInterface, QStringLiteral("unloadScript"),
         {name});
    // The folder and the script in it go with it.
    m_loaded.erase(loaded);
}
