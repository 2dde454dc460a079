// SPDX-License-Identifier: GPL-3.0-or-later
// One capture of the whole primary display, three ways, in one run: Qt's own
// QScreen::grabWindow is the baseline; the program's MIT-SHM path and its
// GetImage strips are measured against it. Needs an X display (DISPLAY);
// the figures that matter are on a 3840x2160 screen with real content.
//
// Then the frames of a scrolling capture series: a 1200x800-point area at
// scale 1 and 2 (its pixels and the panel's 420x44 points times the scale)
// over another client's window, taken alone (the baseline), with one of this
// program's panels over the area (left out of the image), and with the
// frame's signature and Stitcher::offer added. The ratios to the frame alone
// are printed at the end. Scale 2 needs a screen of 2500x1700 or more, e.g.
// xvfb-run -s "-screen 0 3840x2160x24 +extension MIT-SHM" bench_screen_capture

#include "platform/x11/X11ScreenCapture.h"
#include "scroll/Stitcher.h"
#include "support/ForeignX11Window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QThread>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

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

// Like the program's status panel: frameless, on top, not managed.
class Panel final : public QRasterWindow {
public:
    Panel() {
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint | Qt::Tool);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(255, 0, 255));
    }
};

QImage pagePattern(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7 + y * 3) % 256, (y * 5 + x / 9) % 256, (x * y / 7) % 256);
    }
    return image;
}

// One series over another client's window, as a scrolling capture runs it.
class Series final {
public:
    explicit Series(int scale)
        : area(QPoint(40, 40), QSize(1200, 800) * scale), m_page(pagePattern(area.size())),
          m_below(m_page, area.topLeft(), true) {
        // The page's window first, then the series, then the panel: the
        // order the capture session keeps.
        settle();
        m_capture.beginCaptureSeries();
        m_panel.resize(QSize(420, 44) * scale);
        movePanel(false);
        m_panel.show();
        settle();
        m_id = *m_capture.displayIdFor(*QGuiApplication::primaryScreen());
    }
    ~Series() { m_capture.endCaptureSeries(); }

    // Over the area, bottom left where the status panel goes, or beside it.
    void movePanel(bool over) {
        m_panel.setPosition(over ? area.bottomLeft() + QPoint(60, -m_panel.height() - 60)
                                 : area.bottomRight() + QPoint(20, 20));
        settle();
    }

    ScreenCaptureResult frame() { return QCoro::waitFor(m_capture.captureRect(m_id, area)); }

    // Why the scene is not what is measured, if it is not: the panel must be
    // on the screen where asked, and never in a frame.
    QString fault(bool panelOver) {
        const QRect onScreen(m_panel.position(), m_panel.size()); // points are pixels here
        if (onScreen.intersects(area) != panelOver)
            return QStringLiteral("panel not where asked");
        const QRect centre(onScreen.center(), QSize(1, 1));
        if (m_capture.captureRootRect(centre).image.pixel(0, 0) != qRgb(255, 0, 255))
            return QStringLiteral("panel not on the screen");
        const ScreenCaptureResult taken = frame();
        if (!taken.ok())
            return taken.error->text;
        if (taken.image != m_page)
            return QStringLiteral("the frame is not the page under the panel");
        return {};
    }

    const QRect area;

private:
    static void settle() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 300) {
            QGuiApplication::processEvents();
            QThread::msleep(5);
        }
    }

    QImage m_page;
    ForeignX11Window m_below;
    X11ScreenCapture m_capture;
    Panel m_panel;
    quint32 m_id = 0;
};

enum class Frame { alone, panelOver, stitched };

void seriesFrame(benchmark::State& state, Frame kind) {
    const int scale = int(state.range(0));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    if (screen.width() < 1200 * scale + 300 || screen.height() < 800 * scale + 100) {
        state.SkipWithError("screen too small for this scale");
        return;
    }
    Series series(scale);
    series.movePanel(kind != Frame::alone);
    if (const QString fault = series.fault(kind != Frame::alone); !fault.isEmpty()) {
        state.SkipWithError(qPrintable(fault));
        return;
    }
    Stitcher stitcher;
    for (auto _ : state) {
        ScreenCaptureResult result = series.frame();
        if (!result.ok()) {
            state.SkipWithError(qPrintable(result.error->text));
            break;
        }
        if (kind == Frame::stitched)
            benchmark::DoNotOptimize(stitcher.offer(result.image));
        benchmark::DoNotOptimize(result.image.constBits());
    }
    state.SetLabel(QStringLiteral("%1x%2 px")
                       .arg(series.area.width())
                       .arg(series.area.height())
                       .toStdString());
}

// Prints the runs as usual and keeps their times for the ratios.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                // Without the "/min_time:..." the registration adds.
                const std::string name = run.benchmark_name();
                times[name.substr(0, name.find("/min_time"))] = run.GetAdjustedRealTime();
            }
        }
    }
    void printRatios() const {
        for (const char* scale : {"1", "2"}) {
            const auto base = times.find(std::string("seriesFrame/alone/") + scale);
            if (base == times.end())
                continue;
            for (const char* kind : {"panelOver", "stitched"}) {
                const auto it = times.find(std::string("seriesFrame/") + kind + "/" + scale);
                if (it != times.end())
                    std::printf("scale %s: %s / alone = %.2f\n", scale, kind,
                                it->second / base->second);
            }
        }
    }

private:
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(grabWindowBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(captureDisplay, sharedMemory, X11ScreenCapture::Transport::sharedMemory)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(captureDisplay, getImageStrips, X11ScreenCapture::Transport::getImage)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(captureRect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(seriesFrame, alone, Frame::alone)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(seriesFrame, panelOver, Frame::panelOver)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(seriesFrame, stitched, Frame::stitched)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
