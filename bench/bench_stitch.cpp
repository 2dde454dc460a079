// Scrolling capture costs, each next to a baseline measured in the same run:
// - one frame of a 1200 x 800-point area at scale 1 and 2: matching it
//   (signature, shift search) and offering it (matching and writing rows into
//   the tall image), against a memcpy of that frame;
// - a whole 30000-row capture at scale 2 (2400 pixels wide, auto-scroll steps of
//   0.6 of the area) against copying the finished image's bytes, with the peak
//   memory it took against the size of the finished image.

#include "scroll/Stitcher.h"

#include "scroll/SyntheticPage.h"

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

// The matching part of offering a frame: signature, fixed bands, shift search.
void BM_MatchFrame(benchmark::State& state) {
    const int scale = int(state.range(0));
    const int frameHeight = areaHeight * scale;
    const int step = autoScrollStep(frameHeight);
    const FrameSignature previous = makeSignature(page(scale).frame(frameHeight, 0));
    const QImage current = page(scale).frame(frameHeight, step);
    for (auto _ : state) {
        const FrameSignature signature = makeSignature(current);
        const int shift = findShift(previous, signature, fixedBands(previous, signature));
        if (shift != step) {
            state.SkipWithError("the frames did not match at the auto-scroll step");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * current.sizeInBytes());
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
BENCHMARK(BM_MatchFrame)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfferFrame)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);
// 0: into memory already in use; 1: into fresh memory; 2: into fresh memory in 2 MB pages.
BENCHMARK(BM_MemcpyTall)->DenseRange(0, 2)->ArgName("target")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureTall)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
