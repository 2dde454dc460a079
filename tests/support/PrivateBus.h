// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus session bus of the test's own, with no service files: only what the
// test registers on it answers, so a desktop's real portal or permission store
// can never stand in for the scripted one.
class PrivateBus final {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    // The bus's address, or an empty string (with `error` set) when
    // dbus-daemon could not start.
    QString start(QString* error) {
        if (!m_folder.isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return fail(error, QStringLiteral("cannot write ") + config);
        file.write("<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:tmpdir=/tmp</listen>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n");
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config,
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted())
            return fail(error, QStringLiteral("dbus-daemon is needed"));
        if (!m_daemon.waitForReadyRead(5000))
            return fail(error, QStringLiteral("dbus-daemon printed no address"));
        return QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

private:
    static QString fail(QString* error, const QString& why) {
        if (error)
            *error = why;
        return {};
    }

    QTemporaryDir m_folder;
    QProcess m_daemon;
};
