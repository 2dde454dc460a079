// SPDX-License-Identifier: GPL-3.0-or-later
// Times one command, in a sway session, from its start to Tavik's window
// appearing and to a block of the screen showing it.
//
// "new" is sway's IPC window event. sway sends it when the surface is mapped,
// and a Wayland surface is mapped by its first commit with a buffer: for a Qt
// widget that buffer holds the first painted frame, so this is the moment the
// compositor has the frame, not yet the moment it is on the output (at most
// one refresh later). "seen" is when a grim shot of a 16x16 block at X Y first
// differs from the block before the command and is not plain black: an upper
// bound, as it includes the shot that saw it (the poll's cost is printed too).
// The screen is polled only after "new", so the polling does not slow the
// path it measures.
// Usage: overlay_latency_sway_probe X Y -- COMMAND [ARGS...]
// Prints "new_ms seen_ms poll_ms", or "timeout" after 5 s.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// The block as binary PPM: a short header, then RGB bytes.
std::optional<QByteArray> grabBlock(const QString& geometry) {
    QProcess grim;
    grim.start(QStringLiteral("grim"), {QStringLiteral("-g"), geometry, QStringLiteral("-t"),
                                        QStringLiteral("ppm"), QStringLiteral("-")});
    if (!grim.waitForFinished(5000) || grim.exitCode() != 0)
        return std::nullopt;
    return grim.readAllStandardOutput();
}

bool allBlack(const QByteArray& ppm) {
    // Header "P6\n16 16\n255\n": three lines.
    qsizetype start = 0;
    for (int line = 0; line < 3; ++line)
        start = ppm.indexOf('\n', start) + 1;
    return std::all_of(ppm.begin() + start, ppm.end(), [](char c) { return c == 0; });
}

// One line of `swaymsg -r -m -t subscribe '["window"]'`: a new Tavik window?
bool isNewTavikWindow(const QByteArray& line) {
    const QJsonObject event = QJsonDocument::fromJson(line).object();
    return event.value(QStringLiteral("change")).toString() == QStringLiteral("new") &&
           event.value(QStringLiteral("container"))
                   .toObject()
                   .value(QStringLiteral("app_id"))
                   .toString() == QStringLiteral("app.tavik.Tavik");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5 || args.indexOf(QStringLiteral("--")) != 3) {
        std::fprintf(stderr, "usage: overlay_latency_sway_probe X Y -- COMMAND [ARGS...]\n");
        return 2;
    }
    const QString geometry = QStringLiteral("%1,%2 16x16").arg(args[1], args[2]);
    const std::optional<QByteArray> before = grabBlock(geometry);
    if (!before) {
        std::fprintf(stderr, "grim failed\n");
        return 1;
    }

    QProcess watcher;
    watcher.start(QStringLiteral("swaymsg"),
                  {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("-t"),
                   QStringLiteral("subscribe"), QStringLiteral("[\"window\"]")});
    if (!watcher.waitForStarted())
        return 1;
    QThread::msleep(300); // subscribed before the command starts
    watcher.readAll();

    QElapsedTimer clock;
    clock.start();
    QProcess::startDetached(args[4], args.mid(5));

    qint64 shown = -1;
    while (shown < 0 && clock.elapsed() < 5000) {
        watcher.waitForReadyRead(1);
        while (shown < 0 && watcher.canReadLine()) {
            if (isNewTavikWindow(watcher.readLine()))
                shown = clock.nsecsElapsed() / 1000;
        }
    }
    watcher.kill();
    watcher.waitForFinished();

    qint64 seen = -1;
    qint64 poll = 0;
    while (shown >= 0 && seen < 0 && clock.elapsed() < 5000) {
        const qint64 asked = clock.nsecsElapsed() / 1000;
        const std::optional<QByteArray> now = grabBlock(geometry);
        const qint64 answered = clock.nsecsElapsed() / 1000;
        if (now && *now != *before && !allBlack(*now)) {
            seen = answered;
            poll = answered - asked;
        }
        QThread::usleep(1000);
    }
    if (seen < 0) {
        std::printf("timeout\n");
        return 1;
    }
    std::printf("%.1f %.1f %.1f\n", shown / 1000.0, seen / 1000.0, poll / 1000.0);
    return 0;
}
