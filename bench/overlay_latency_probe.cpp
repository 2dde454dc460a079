// SPDX-License-Identifier: GPL-3.0-or-later
// Times one command from its start to a full-screen window being mapped and
// to that window's first painted frame on the screen. The map is seen by xev
// watching the root window; the frame by polling a block of root-window
// pixels until it is neither what it was nor plain black (a window mapped
// but not yet drawn shows its black background).
// Usage: overlay_latency_probe X Y -- COMMAND [ARGS...]
// Prints "map_ms paint_ms start_ns", start_ns being the monotonic clock
// when the command was started (to line up with TAVIK_TRACE_CAPTURE steps),
// or "timeout" after 5 s.

#include "platform/x11/X11ScreenCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <ctime>

namespace {

bool allBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype dashes = args.indexOf(QStringLiteral("--"));
    if (args.size() < 5 || dashes != 3) {
        std::fprintf(stderr, "usage: overlay_latency_probe X Y -- COMMAND [ARGS...]\n");
        return 2;
    }
    const QRect block(args[1].toInt(), args[2].toInt(), 16, 16);
    // Plain GetImage: a 16 x 16 block needs no shared segment, and setting
    // one up while the clock runs would load the X server being measured.
    X11ScreenCapture capture(X11ScreenCapture::Transport::getImage);
    const ScreenCaptureResult before = capture.captureRootRect(block);
    if (!before.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(before.error->text));
        return 1;
    }

    QProcess watcher;
    watcher.start(QStringLiteral("stdbuf"),
                  {QStringLiteral("-oL"), QStringLiteral("xev"), QStringLiteral("-root"),
                   QStringLiteral("-event"), QStringLiteral("substructure")});
    if (!watcher.waitForStarted())
        return 1;
    QThread::msleep(300); // xev selects its events before the command starts
    watcher.readAll();

    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    QElapsedTimer clock;
    clock.start();
    QProcess::startDetached(args[4], args.mid(5));

    qint64 mapped = -1;
    qint64 painted = -1;
    while (clock.elapsed() < 5000 && (mapped < 0 || painted < 0)) {
        QCoreApplication::processEvents();
        if (mapped < 0 && watcher.waitForReadyRead(0)) {
            if (watcher.readAll().contains("MapNotify"))
                mapped = clock.nsecsElapsed() / 1000;
        }
        if (painted < 0) {
            const ScreenCaptureResult now = capture.captureRootRect(block);
            if (now.ok() && now.image != before.image && !allBlack(now.image))
                painted = clock.nsecsElapsed() / 1000;
        }
        // A look every millisecond: polling flat out would take a core from
        // the program and the X server being measured.
        QThread::usleep(1000);
    }
    watcher.kill();
    watcher.waitForFinished();
    if (painted < 0) {
        std::printf("timeout\n");
        return 1;
    }
    // A window drawn before xev reported it counts as mapped when painted.
    if (mapped < 0 || mapped > painted)
        mapped = painted;
    std::printf("%.1f %.1f %lld\n", mapped / 1000.0, painted / 1000.0,
                static_cast<long long>(started.tv_sec) * 1000000000LL + started.tv_nsec);
    return 0;
}
