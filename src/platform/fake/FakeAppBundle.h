// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AppBundle.h"

#include <QFileInfo>
#include <QStringList>

// A program that runs from wherever a test says; relaunches are recorded.
class FakeAppBundle final : public AppBundle {
public:
    FakeAppBundle(QString executable, QVersionNumber version)
        : m_executable(std::move(executable)), m_version(std::move(version)) {}

    QString executablePath() const override { return m_executable; }
    // Worked out from the path at each call: /opt/demo/bin/tool gives /opt/demo/bin. The file need
    // not exist.
    QString folder() const override { return QFileInfo(m_executable).absolutePath(); }
    QVersionNumber version() const override { return m_version; }
    // Starts nothing: the path joins the list in call order, and executablePath() keeps its value.
    void relaunch(const QString& executable) override { relaunched << executable; }

    QStringList relaunched;

private:
    QString m_executable;
    QVersionNumber m_version;
};
