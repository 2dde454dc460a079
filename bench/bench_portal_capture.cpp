// SPDX-License-Identifier: GPL-3.0-or-later
// One capture of the screen through the desktop's screenshot portal, on the
// session bus this runs on. The baseline in the same run is grim, which takes
// the same picture over wlr-screencopy that xdg-desktop-portal-wlr has it
// take; the difference is what the portal round trip, the file and its
// decoding cost. Then the cut of one screen from the layout picture alone.
// Needs a Wayland session with xdg-desktop-portal (and grim for the
// baseline); bench/portal_capture.sh starts a headless sway for it.

#include "platform/Clock.h"
#include "platform/wayland/portal/LayoutCut.h"
#include "platform/wayland/portal/PortalScreenshot.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void grimBaseline(benchmark::State& state) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("grim.png"));
    for (auto _ : state) {
        QProcess grim;
        grim.start(QStringLiteral("grim"), {file});
        if (!grim.waitForFinished(10000) || grim.exitCode() != 0) {
            state.SkipWithError("grim failed");
            break;
        }
        QImage image(file);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void portalScreenshot(benchmark::State& state) {
    PortalScreenshot portal(QDBusConnection::sessionBus(), SystemClock::shared());
    for (auto _ : state) {
        ScreenCaptureResult result = QCoro::waitFor(portal.take());
        if (!result.ok()) {
            state.SkipWithError(qPrintable(result.error->text));
            break;
        }
        state.counters["width"] = result.image.width();
        state.counters["height"] = result.image.height();
        benchmark::DoNotOptimize(result.image.constBits());
    }
}

// Two outputs side by side, 1920x1080 and 1280x720; the smaller one is cut.
void cutSecondScreen(benchmark::State& state) {
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)};
    QImage layout(3200, 1080, QImage::Format_RGB32);
    layout.fill(Qt::darkCyan);
    for (auto _ : state) {
        ScreenCaptureResult result = cutScreenFromLayout(layout, screens, 1, QSize(1280, 720));
        benchmark::DoNotOptimize(result.image.constBits());
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("grim (baseline)", grimBaseline)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("portal screenshot", portalScreenshot)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cut one screen from the layout", cutSecondScreen)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
