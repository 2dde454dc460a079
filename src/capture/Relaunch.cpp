// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/Relaunch.h"

#include "platform/Clock.h"

#include <QProcess>

using namespace std::chrono_literals;

namespace {
constexpr auto quitDelay = 300ms;
}

QString Relauncher::quoted(const QString& path) {
    QString escaped = path;
    // The path it's becomes 'it'\''s' once the outer quotes are added below.
    escaped.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + escaped + u'\'';
}

QString Relauncher::command(const QString& programPath) {
    return QStringLiteral("sleep 1; exec ") + quoted(programPath);
}

Relauncher::Relauncher(Clock& clock, DetachedStarter start, std::function<void()> quit,
                       QObject* parent)
    : QObject(parent), m_clock(clock), m_start(std::move(start)), m_quit(std::move(quit)) {}

void Relauncher::relaunch(const QString& programPath) {
    // The command travels as one list element, so the quoting in command() is the only quoting it
    // needs.
    if (m_start)
        m_start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command(programPath)});
    m_clock.callLater(quitDelay, this, [this] {
        if (m_quit)
            m_quit();
    });
}

DetachedStarter Relauncher::processStarter() {
    return [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}
