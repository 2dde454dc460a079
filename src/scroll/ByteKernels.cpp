// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/ByteKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ByteKernels {

namespace portable {

quint64 sumAbsDiff(const uchar* a, const uchar* b, qsizetype n) {
    quint64 sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    return sum;
}

quint32 luminanceSum(const quint32* pixels, qsizetype count) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 p = pixels[i];
        sum += 77 * ((p >> 16) & 0xff) + 150 * ((p >> 8) & 0xff) + 29 * (p & 0xff);
    }
    return sum;
}

} // namespace portable

#if defined(__SSE2__)

quint64 sumAbsDiff(const uchar* a, const uchar* b, qsizetype n) {
    // psadbw sums eight absolute byte differences into each 64-bit lane; two
    // accumulators keep consecutive loads independent.
    __m128i acc0 = _mm_setzero_si128();
    __m128i acc1 = _mm_setzero_si128();
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 16));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16));
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(a0, b0));
        acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(a1, b1));
    }
    for (; i + 16 <= n; i += 16) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(a0, b0));
    }
    const __m128i acc = _mm_add_epi64(acc0, acc1);
    const quint64 sum =
        quint64(_mm_cvtsi128_si64(acc)) + quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
    return sum + portable::sumAbsDiff(a + i, b + i, n - i);
}

quint32 luminanceSum(const quint32* pixels, qsizetype count) {
    // Bytes of a little-endian 0xAARRGGBB pixel are B, G, R, A; pmaddwd gives
    // (29 B + 150 G) and (77 R + 0 A) per pixel. Those halves, pixel after
    // pixel, are summed in 32-bit lanes and the lanes added up once at the end.
    const __m128i weights = _mm_setr_epi16(29, 150, 77, 0, 29, 150, 77, 0);
    const __m128i zero = _mm_setzero_si128();
    __m128i acc0 = _mm_setzero_si128();
    __m128i acc1 = _mm_setzero_si128();
    qsizetype i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights));
    }
    __m128i acc = _mm_add_epi32(acc0, acc1);
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    return quint32(_mm_cvtsi128_si32(acc)) + portable::luminanceSum(pixels + i, count - i);
}

#else

quint64 sumAbsDiff(const uchar* a, const uchar* b, qsizetype n) {
    return portable::sumAbsDiff(a, b, n);
}

quint32 luminanceSum(const quint32* pixels, qsizetype count) {
    return portable::luminanceSum(pixels, count);
}

#endif

} // namespace ByteKernels
