#pragma once

#include <QtGlobal>

// The inner loops of frame matching, kept apart so that the SIMD forms and the
// portable forms can be checked against each other. All results are exact.
namespace ByteKernels {

// Sum of |a[i] - b[i]| over n bytes.
quint64 sumAbsDiff(const uchar* a, const uchar* b, qsizetype n);

// Luminance of each 32-bit 0xAARRGGBB pixel as 77 R + 150 G + 29 B (weights
// summing to 256, so 255 grey gives 65280); alpha is ignored.
void luminance(const quint32* pixels, qsizetype count, quint32* out);

// Plain loops with the same results, used where SSE2 is missing and by tests.
namespace portable {
quint64 sumAbsDiff(const uchar* a, const uchar* b, qsizetype n);
void luminance(const quint32* pixels, qsizetype count, quint32* out);
} // namespace portable

} // namespace ByteKernels
