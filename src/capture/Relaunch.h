// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Clock;

// Starts `program` with `arguments` as a process of its own that outlives
// this one; false when it could not be started.
using DetachedStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// Restarts the program: a detached shell opens it again a second later, and
// this process quits 0.3 seconds after the shell was started, so the current
// event and any toast finish first.
class Relauncher final : public QObject {
    Q_OBJECT
public:
    Relauncher(Clock& clock, DetachedStarter start, std::function<void()> quit,
               QObject* parent = nullptr);

    // A shell that cannot be started is not reported: the process quits all
    // the same and the user starts it by hand.
    void relaunch(const QString& programPath);

    // QProcess::startDetached, for production.
    static DetachedStarter processStarter();

    // `path` as one word for /bin/sh: wrapped in single quotes, each quote
    // inside written as '\'' (end the quoted run, an escaped quote, start a
    // new run), so spaces, quotes and dollars reach the program unchanged.
    static QString quoted(const QString& path);
    // The shell command that starts `programPath` again one second from now,
    // by which time this process has ended. `exec` lets the new copy take the
    // shell's place instead of living under it.
    static QString command(const QString& programPath);

private:
    Clock& m_clock;
    DetachedStarter m_start;
    std::function<void()> m_quit;
};
