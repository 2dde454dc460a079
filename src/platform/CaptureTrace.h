// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstdio>
#include <ctime>

// Marks the steps of a capture on standard error, as "tavik-trace NS STEP"
// with the system's monotonic clock, when TAVIK_TRACE_CAPTURE is set. The
// `tavik` command, the tray program and a benchmark watching the screen all
// read that one clock, so their steps line up without any exchange between
// them (bench/overlay_latency.sh does that). Off, a step costs one test of a
// flag read once.
inline bool captureTraceOn() {
    static const bool on = qEnvironmentVariableIsSet("TAVIK_TRACE_CAPTURE");
    return on;
}

inline void traceCaptureStep(const char* step) {
    if (!captureTraceOn())
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "tavik-trace %lld %s\n",
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, step);
    std::fflush(stderr);
}
