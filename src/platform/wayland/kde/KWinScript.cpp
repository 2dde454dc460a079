// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/kde/KWinScript.h"

#include "platform/wayland/kde/KWinNames.h"

#include <QDBusMessage>
#include <QFile>

namespace {

// Writes the script to a file, has KWin load it under a name, and runs it through the object whose
// number KWin answers with. The calls block, so the steps follow one another and the constructor
// knows the outcome. The destructor unloads by name before the members go, so the folder outlives
// the script in KWin.
QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kwin::service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, int(kwin::timeLimit.count()));
}

} // namespace

KWinScript::KWinScript(QDBusConnection bus, QString name, const QString& text)
    : m_bus(std::move(bus)), m_name(std::move(name)) {
    m_running = load(text);
}

KWinScript::~KWinScript() {
    // Also a script that failed part of the way may be loaded.
    call(m_bus, kwin::scriptingPath, kwin::scriptingInterface, QStringLiteral("unloadScript"),
         {m_name});
}

bool KWinScript::load(const QString& text) {
    if (!m_folder.isValid())
        return false;
    QFile file(m_folder.filePath(QStringLiteral("script.js")));
    // Flushed before KWin is told the path, as another process reads the file and sees nothing
    // still in the buffer.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.flush())
        return false;
    file.close();
    const QDBusMessage loaded = call(m_bus, kwin::scriptingPath, kwin::scriptingInterface,
                                     QStringLiteral("loadScript"), {file.fileName(), m_name});
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty())
        return false;
    bool isNumber = false;
    // Text that is no number converts to 0, which is also a valid id (object /0), so the flag
    // tells them apart.
    const int id = loaded.arguments().constFirst().toInt(&isNumber);
    if (!isNumber || id < 0)
        return false;
    // KWin answers run once it has read the file and run what it says.
    return call(m_bus, QStringLiteral("/%1").arg(id), kwin::scriptInterface, QStringLiteral("run"))
               .type() == QDBusMessage::ReplyMessage;
}
