// Scrolling capture costs, each next to a memcpy of the same bytes measured in
// the same run: matching one frame of a 1200 x 800-point area at scale 2
// (makeSignature + findShift on 2400 x 1600 pixels) against copying that frame,
// and composing a 30000-row tall image 2400 pixels wide against copying the
// output's bytes.

#include "scroll/Stitcher.h"

#include "scroll/SyntheticPage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>

namespace {

constexpr int frameWidth = 2400;
constexpr int frameHeight = 1600;
constexpr int header = 120;
// One auto-scroll step: 0.6 of the area's height.
constexpr int step = 960;
constexpr int tallRows = Stitcher::maxHeight;

const SyntheticPage& page() {
    static const SyntheticPage instance({.width = frameWidth,
                                         .contentHeight = tallRows + frameHeight,
                                         .headerHeight = header,
                                         .seed = 2400});
    return instance;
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

void BM_MemcpyFrame(benchmark::State& state) {
    copyBytes(state, size_t(frameWidth) * frameHeight * 4, Target::warm);
}

void BM_MatchFrame(benchmark::State& state) {
    const QImage previous = page().frame(frameHeight, 0);
    const QImage current = page().frame(frameHeight, step);
    const FrameSignature previousSig = makeSignature(previous);
    if (findShift(previousSig, makeSignature(current)) != step)
        state.SkipWithError("the benchmark frames do not match at the expected shift");
    for (auto _ : state) {
        const FrameSignature sig = makeSignature(current);
        benchmark::DoNotOptimize(findShift(previousSig, sig));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * current.sizeInBytes());
}

void BM_MemcpyTall(benchmark::State& state) {
    copyBytes(state, size_t(frameWidth) * tallRows * 4, Target(state.range(0)));
}

void BM_ComposeTall(benchmark::State& state) {
    // Frames one step apart; the last step is shortened to end at 30000 rows.
    Stitcher stitcher;
    int y = 0;
    while (true) {
        const QImage frame = page().frame(frameHeight, y);
        stitcher.appendFrame(frame,
                             y - (stitcher.frames().isEmpty() ? 0 : stitcher.frames().last().page),
                             makeSignature(frame));
        if (y + frameHeight >= tallRows)
            break;
        y = std::min(y + step, tallRows - frameHeight);
    }
    if (stitcher.totalHeight() != tallRows)
        state.SkipWithError("the benchmark frames do not add up to 30000 rows");
    for (auto _ : state) {
        const QImage tall = stitcher.composeImage();
        benchmark::DoNotOptimize(tall.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frameWidth) * tallRows * 4);
    state.counters["frames"] = double(stitcher.frames().size());
}

} // namespace

BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMillisecond);
// 0: into memory already in use; 1: into fresh memory; 2: into fresh memory in 2 MB pages.
BENCHMARK(BM_MemcpyTall)->DenseRange(0, 2)->ArgName("target")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeTall)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
