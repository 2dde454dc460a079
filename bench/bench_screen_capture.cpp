// One capture of the whole primary display, three ways, in one run: Qt's own
// QScreen::grabWindow is the baseline; the program's MIT-SHM path and its
// GetImage strips are measured against it. Needs an X display (DISPLAY);
// the figures that matter are on a 3840x2160 screen with real content.

#include "platform/x11/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <benchmark/benchmark.h>

namespace {

void grabWindowBaseline(benchmark::State& state) {
    QScreen* screen = QGuiApplication::primaryScreen();
    for (auto _ : state) {
        QImage image = screen->grabWindow(0).toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void captureDisplay(benchmark::State& state, X11ScreenCapture::Transport transport) {
    X11ScreenCapture capture(transport);
    const quint32 id = *capture.displayIdFor(*QGuiApplication::primaryScreen());
    for (auto _ : state) {
        ScreenCaptureResult result = QCoro::waitFor(capture.captureDisplay(id, {}));
        if (!result.ok()) {
            state.SkipWithError(qPrintable(result.error->text));
            break;
        }
        benchmark::DoNotOptimize(result.image.constBits());
    }
}

// The scrolling capture takes a part of the screen every few hundred ms.
void captureRect(benchmark::State& state) {
    X11ScreenCapture capture;
    const quint32 id = *capture.displayIdFor(*QGuiApplication::primaryScreen());
    const QRect area(200, 150, 1200, 900);
    for (auto _ : state) {
        ScreenCaptureResult result = QCoro::waitFor(capture.captureRect(id, area));
        benchmark::DoNotOptimize(result.image.constBits());
    }
}

} // namespace

BENCHMARK(grabWindowBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(captureDisplay, sharedMemory, X11ScreenCapture::Transport::sharedMemory)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(captureDisplay, getImageStrips, X11ScreenCapture::Transport::getImage)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(captureRect)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
