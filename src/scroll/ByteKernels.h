// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The inner loops of frame matching, kept apart so that the SIMD forms and the
// portable forms can be checked against each other. All results are exact.
namespace ByteKernels {

// Sum of |a[i] - b[i]| over n bytes.
quint64 sumAbsDiff(const uchar* a, const uchar* b, qsizetype n);

// Sum over `count` 32-bit 0xAARRGGBB pixels of their luminance 77 R + 150 G +
// 29 B (weights summing to 256, so 255 grey gives 65280); alpha is ignored.
// Exact for up to 32768 pixels.
quint32 luminanceSum(const quint32* pixels, qsizetype count);

// Plain loops with the same results, used where SSE2 is missing and by tests.
namespace portable {
quint64 sumAbsDiff(const uchar* a, const uchar* b, qsizetype n);
quint32 luminanceSum(const quint32* pixels, qsizetype count);
} // namespace portable

} // namespace ByteKernels
