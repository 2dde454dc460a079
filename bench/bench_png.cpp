// SPDX-License-Identifier: GPL-3.0-or-later
// PNG encoding of 4K screens: Qt's default writer (the baseline, measured in
// the same run) against encodePng with the chosen settings and the nearby
// alternatives that were weighed. Each of ours reports its time and size as a
// ratio of the baseline's for the same picture.

#include "output/PngWriter.h"
#include "support/SyntheticScreens.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace {

// Registers, for each of three synthetic pictures, one benchmark of Qt's writer followed by those
// of encodePng with different options. measure times the encoding and returns seconds per encode
// and the encoded size. qtDefault stores that under the picture's name in g_baseline, and ours
// looks it up there to report ratios, so the baseline has to run before the benchmarks that are
// compared with it.
struct Result {
    double seconds = 0;
    double bytes = 0;
};
std::map<std::string, Result> g_baseline;

QByteArray qtDefaultPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

template <typename Encode> Result measure(benchmark::State& state, Encode encode) {
    using Clock = std::chrono::steady_clock;
    // Timed by hand because the ratios need the duration inside the benchmark function. Freeing
    // the encoded bytes falls outside this total, though the library's own time includes it.
    Clock::duration total{};
    qsizetype bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const QByteArray png = encode();
        total += Clock::now() - start;
        bytes = png.size();
        benchmark::DoNotOptimize(png.constData());
    }
    const Result r{std::chrono::duration<double>(total).count() / double(state.iterations()),
                   double(bytes)};
    state.counters["MB"] = r.bytes / 1e6;
    return r;
}

void qtDefault(benchmark::State& state, const std::string& name, const QImage* image) {
    // The library may call this several times while it settles on an iteration count; each call
    // overwrites the entry, so the last one counts.
    g_baseline[name] = measure(state, [&] { return qtDefaultPng(*image); });
}

void ours(benchmark::State& state, const std::string& name, const QImage* image,
          PngWriteOptions options) {
    const Result r = measure(state, [&] { return encodePng(*image, options); });
    const auto base = g_baseline.find(name);
    // When a command-line filter leaves the baseline out, the ratios are omitted. Otherwise below
    // 1 is better than Qt: 0.5 s against 2 s gives 0.25.
    if (base != g_baseline.end()) {
        state.counters["time_x_qt"] = r.seconds / base->second.seconds;
        state.counters["size_x_qt"] = r.bytes / base->second.bytes;
    }
}

const char* filterName(PngFilters f) {
    switch (f) {
    case PngFilters::None:
        return "none";
    case PngFilters::Sub:
        return "sub";
    case PngFilters::Up:
        return "up";
    case PngFilters::Average:
        return "average";
    case PngFilters::Paeth:
        return "paeth";
    case PngFilters::AdaptiveFast:
        return "adaptive_fast";
    case PngFilters::Adaptive:
        return "adaptive";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // "plain" is the case least in our favour: with little but text and a
    // smooth gradient, Qt's slower matching gains more on size.
    static const std::map<std::string, QImage> images = {
        {"desktop", synthetic::desktop()},
        {"photo", synthetic::desktopWithPhoto()},
        {"plain", synthetic::desktop({3840, 2160}, 1, synthetic::Wallpaper::Gradient)},
    };

    const PngWriteOptions chosen;
    std::vector<PngWriteOptions> alternatives;
    // One setting varies at a time: three levels with the chosen filters, then five filters at the
    // chosen level, eight alternatives per picture.
    for (int level : {0, 1, 3})
        alternatives.push_back({level, chosen.filters});
    for (PngFilters f : {PngFilters::None, PngFilters::Sub, PngFilters::Paeth,
                         PngFilters::AdaptiveFast, PngFilters::Adaptive})
        alternatives.push_back({chosen.level, f});

    for (const auto& [name, image] : images) {
        const QImage* img = &image;
        // Registered ahead of the encodePng entries for the same picture, since benchmarks run in
        // registration order by default.
        benchmark::RegisterBenchmark(("qt_default/" + name).c_str(), qtDefault, name, img)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encodePng/" + name + "/chosen").c_str(), ours, name, img,
                                     chosen)
            ->Unit(benchmark::kMillisecond);
        for (const PngWriteOptions& o : alternatives) {
            const std::string label = "encodePng/" + name + "/level" + std::to_string(o.level) +
                                      "_" + filterName(o.filters);
            benchmark::RegisterBenchmark(label.c_str(), ours, name, img, o)
                ->Unit(benchmark::kMillisecond);
        }
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
