// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVersionNumber>

#include <functional>

// The program as installed: where it runs from and which version it is.
//
// On Linux the "bundle" is the folder that holds the resolved executable
// (`tavik`, `tavik-desktop` and whatever ships beside them). `tavik --version`
// prints "tavik <version> (build N)"; copies are ordered by version alone.
class AppBundle {
public:
    virtual ~AppBundle() = default;

    // The running executable with symbolic links resolved.
    virtual QString executablePath() const = 0;
    // The folder that holds it.
    virtual QString folder() const = 0;
    virtual QVersionNumber version() const = 0;
    // Starts `executable` about a second from now, detached from this process,
    // and ends this process shortly after, so the new copy finds no running
    // instance in its way.
    virtual void relaunch(const QString& executable) = 0;
};

// The running process, as the kernel and the build describe it. The relaunch
// is handed to the program's one relauncher (the one the screen-recording
// permission uses too).
class RunningAppBundle final : public AppBundle {
public:
    explicit RunningAppBundle(std::function<void(const QString& executable)> relaunch)
        : m_relaunch(std::move(relaunch)) {}

    QString executablePath() const override;
    QString folder() const override;
    QVersionNumber version() const override;
    void relaunch(const QString& executable) override { m_relaunch(executable); }

private:
    std::function<void(const QString&)> m_relaunch;
};

// Whether the program in `folder` was installed by the system's package
// manager (anything under /usr), which also brings its updates.
bool isInstalledBySystem(const QString& folder);
