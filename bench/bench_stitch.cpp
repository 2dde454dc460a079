// SPDX-License-Identifier: GPL-3.0-or-later
// Scrolling capture costs, each next to a baseline measured in the same run:
// - one frame of a 1200 x 800-point area at scale 1 and 2, of a made-up web
//   page and of a log in a terminal: matching it (signature and row prints,
//   the exact search over every shift, and the grey search alone, which was
//   all there was before the exact one), telling a still frame (comparing
//   two grabs), and offering it (matching and writing rows into the tall
//   image), against a memcpy of that frame;
// - a whole 30000-row capture at scale 2 (2400 pixels wide, auto-scroll steps of
//   0.6 of the area) against copying the finished image's bytes, with the peak
//   memory it took against the size of the finished image.

#include "scroll/Stitcher.h"

#include "scroll/SyntheticPage.h"
#include "scroll/TextPage.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Area of 1200 x 800 points; the scale is the benchmark argument.
constexpr int areaWidth = 1200;
constexpr int areaHeight = 800;
constexpr int headerPoints = 60;
constexpr int tallRows = Stitcher::maxHeight;

int autoScrollStep(int frameHeight) {
    return int(frameHeight * 0.6);
}

// A page long enough for a whole capture at that scale; made once per scale.
const SyntheticPage& page(int scale) {
    static std::map<int, std::unique_ptr<SyntheticPage>> pages;
    auto& instance = pages[scale];
    if (!instance)
        instance = std::make_unique<SyntheticPage>(
            SyntheticPage::Options{.width = areaWidth * scale,
                                   .contentHeight = tallRows + 2 * areaHeight * scale,
                                   .headerHeight = headerPoints * scale,
                                   .seed = quint32(1200 + scale)});
    return *instance;
}

enum class Target { warm, fresh, freshHugePages };

void copyBytes(benchmark::State& state, size_t bytes, Target kind) {
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes, 2);
    for (auto _ : state) {
        if (kind == Target::fresh) {
            // A new image is new memory: its pages are faulted in as it is written.
            char* fresh = static_cast<char*>(std::malloc(bytes));
            std::memcpy(fresh, source.data(), bytes);
            benchmark::DoNotOptimize(fresh);
            std::free(fresh);
        } else if (kind == Target::freshHugePages) {
            // The same fresh memory the tall image gets: 2 MB pages where available.
            void* fresh = nullptr;
            if (posix_memalign(&fresh, size_t(2) << 20, bytes) != 0)
                state.SkipWithError("no memory");
            madvise(fresh, bytes, MADV_HUGEPAGE);
            std::memcpy(fresh, source.data(), bytes);
            benchmark::DoNotOptimize(fresh);
            std::free(fresh);
        } else {
            std::memcpy(target.data(), source.data(), bytes);
            benchmark::DoNotOptimize(target.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Resident and peak resident bytes of this process; the peak can be reset.
qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)))
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toLongLong() *
                   1024;
    return -1;
}

bool resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void BM_MemcpyFrame(benchmark::State& state) {
    const int scale = int(state.range(0));
    copyBytes(state, size_t(areaWidth * scale) * size_t(areaHeight * scale) * 4, Target::warm);
}

// A log in a terminal, at the scale's pixels (the same lines, drawn larger
// by repeating every row and column would not be a page any terminal draws:
// more lines instead).
const TextPage& logPage(int scale) {
    static std::map<int, std::unique_ptr<TextPage>> pages;
    auto& instance = pages[scale];
    if (!instance)
        instance =
            std::make_unique<TextPage>(TextPage::lines(TextPage::Kind::log, 240 * scale),
                                       TextPage::Options{.width = areaWidth * scale, .dark = true});
    return *instance;
}

enum class Content { webPage, terminalLog };

QImage frameOf(Content content, int scale, int frameHeight, int y) {
    return content == Content::webPage ? page(scale).frame(frameHeight, y)
                                       : logPage(scale).frame(frameHeight, y);
}

// The matching part of offering a frame: signature and row prints, then the
// search: exact over every shift, the grey one where none is exact.
void BM_MatchFrame(benchmark::State& state) {
    const int scale = int(state.range(0));
    const auto content = Content(state.range(1));
    const int frameHeight = areaHeight * scale;
    const int step = autoScrollStep(frameHeight);
    const FrameSignature previous = makeSignature(frameOf(content, scale, frameHeight, 0));
    const QImage current = frameOf(content, scale, frameHeight, step);
    for (auto _ : state) {
        const FrameSignature signature = makeSignature(current);
        const FrameMatch match = matchFrames(previous, signature);
        if (match.shift != step || match.kind != FrameMatch::Kind::exact) {
            state.SkipWithError("the frames did not match exactly at the auto-scroll step");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * current.sizeInBytes());
}

// The search alone, signatures made: the exact one, and the grey one that
// was the only one before it (a log's lines fool it, so its answer is not
// checked).
void BM_SearchOnly(benchmark::State& state) {
    const int scale = int(state.range(0));
    const auto content = Content(state.range(1));
    const bool grey = state.range(2) != 0;
    const int frameHeight = areaHeight * scale;
    const int step = autoScrollStep(frameHeight);
    const FrameSignature previous = makeSignature(frameOf(content, scale, frameHeight, 0));
    const FrameSignature current = makeSignature(frameOf(content, scale, frameHeight, step));
    for (auto _ : state) {
        if (grey)
            benchmark::DoNotOptimize(findShift(previous, current, fixedBands(previous, current)));
        else
            benchmark::DoNotOptimize(matchFrames(previous, current));
    }
}

// Where a frame's matching time goes: the grey signature with the row
// prints, and the prints alone.
void BM_FrameSignature(benchmark::State& state) {
    const int scale = int(state.range(0));
    const bool printsOnly = state.range(1) != 0;
    const QImage frame = frameOf(Content::terminalLog, scale, areaHeight * scale, 0);
    const int width = int(frame.width() * 0.95);
    for (auto _ : state) {
        if (printsOnly)
            benchmark::DoNotOptimize(makeRowPrints(frame, width));
        else
            benchmark::DoNotOptimize(makeSignature(frame));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frame.sizeInBytes());
}

// Whether a frame is still: a second grab compared with the first.
void BM_StillnessCompare(benchmark::State& state) {
    const int scale = int(state.range(0));
    const int frameHeight = areaHeight * scale;
    const QImage first = frameOf(Content::terminalLog, scale, frameHeight, 0);
    // A copy of its own, as a second grab is.
    const QImage second = first.copy();
    for (auto _ : state)
        benchmark::DoNotOptimize(first == second);
    state.SetBytesProcessed(int64_t(state.iterations()) * first.sizeInBytes());
}

// Offering one frame the way the capture session does, at auto-scroll steps:
// signature, fixed bands, shift search, and the previous frame's rows written
// into fresh pages of the tall image. A new capture starts before the tall
// image is full.
void BM_OfferFrame(benchmark::State& state) {
    const int scale = int(state.range(0));
    const int frameHeight = areaHeight * scale;
    const int step = autoScrollStep(frameHeight);
    std::vector<QImage> frames;
    for (int y = 0; y + frameHeight <= tallRows; y += step)
        frames.push_back(page(scale).frame(frameHeight, y));
    auto stitcher = std::make_unique<Stitcher>();
    size_t next = 0;
    for (auto _ : state) {
        if (next == frames.size()) {
            state.PauseTiming();
            stitcher = std::make_unique<Stitcher>();
            next = 0;
            state.ResumeTiming();
        }
        const Stitcher::Outcome outcome = stitcher->offer(frames[next]);
        if (next > 0 && outcome.shift != step) {
            state.SkipWithError("a frame did not match at the auto-scroll step");
            break;
        }
        ++next;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frames.front().sizeInBytes());
}

void BM_MemcpyTall(benchmark::State& state) {
    copyBytes(state, size_t(areaWidth * 2) * tallRows * 4, Target(state.range(0)));
}

// A whole capture at scale 2: frames offered one at a time, each released by
// the capture after it was offered, until the tall image reaches 30000 rows;
// then the image is composed and held. `peakBytes` is the most memory the
// process had in use above what it held before the capture, `imageBytes` the
// finished image's size, `peakRatio` the first over the second.
void BM_CaptureTall(benchmark::State& state) {
    const int frameHeight = areaHeight * 2;
    const int step = autoScrollStep(frameHeight);
    const SyntheticPage& source = page(2);
    double peak = 0;
    double imageBytes = 0;
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
#if defined(__GLIBC__)
        // Memory freed by earlier benchmarks and kept by the allocator would
        // otherwise take the frames unseen.
        malloc_trim(0);
#endif
        const bool peakKnown = resetPeak();
        const qint64 before = statusBytes("VmRSS:");
        state.ResumeTiming();
        QImage tall;
        {
            Stitcher stitcher;
            for (int y = 0; stitcher.totalHeight() < tallRows; y += step) {
                const Stitcher::Outcome outcome = stitcher.offer(source.frame(frameHeight, y));
                if (!outcome.kept) {
                    state.SkipWithError("a frame was not kept");
                    break;
                }
            }
            tall = stitcher.composeImage();
            kept = stitcher.keptFrames();
        }
        state.PauseTiming();
        if (tall.isNull() || tall.height() < tallRows)
            state.SkipWithError("the capture did not reach 30000 rows");
        imageBytes = double(tall.sizeInBytes());
        if (peakKnown)
            peak = std::max(peak, double(statusBytes("VmHWM:") - before));
        else
            state.SkipWithError("peak memory cannot be reset here");
        state.ResumeTiming();
    }
    state.counters["frames"] = kept;
    state.counters["imageBytes"] =
        benchmark::Counter(imageBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["peakBytes"] =
        benchmark::Counter(peak, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["peakRatio"] = imageBytes > 0 ? peak / imageBytes : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(imageBytes));
}

} // namespace

// Argument: the display's scale (1 or 2).
BENCHMARK(BM_MemcpyFrame)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);
// Arguments: scale; content (0: web page, 1: terminal log); search (0: exact, 1: grey alone).
BENCHMARK(BM_MatchFrame)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "log"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOnly)
    ->ArgsProduct({{2}, {0, 1}, {0, 1}})
    ->ArgNames({"scale", "log", "grey"})
    ->Unit(benchmark::kMillisecond);
// Arguments: scale; 1 for the row prints alone.
BENCHMARK(BM_FrameSignature)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "printsOnly"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StillnessCompare)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfferFrame)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);
// 0: into memory already in use; 1: into fresh memory; 2: into fresh memory in 2 MB pages.
BENCHMARK(BM_MemcpyTall)->DenseRange(0, 2)->ArgName("target")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureTall)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
