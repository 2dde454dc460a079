// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scroll/FrameSignature.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

#include <functional>

// Signatures written byte by byte, for cases that real frames reach only by
// accident (ties, exact thresholds, rows that stay put on cue).
namespace fixtures {

constexpr int S = FrameSignature::samplesPerRow;

// Every row uniform: row r has grey value(r) in all 48 columns; the coarse rows
// are uniform with coarseValue(r), or 0.
inline FrameSignature uniformRows(int rows, const std::function<int(int)>& value,
                                  const std::function<int(int)>& coarseValue = {}) {
    QByteArray data(qsizetype(rows) * S, '\0');
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < S; ++c)
            data[r * S + c] = char(value(r));
    const int coarseRows = rows < 4 ? 1 : rows / 4;
    QByteArray coarse(qsizetype(coarseRows) * S, '\0');
    if (coarseValue)
        for (int r = 0; r < coarseRows; ++r)
            for (int c = 0; c < S; ++c)
                coarse[r * S + c] = char(coarseValue(r));
    return FrameSignature(rows, data, coarseRows, coarse);
}

inline QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(rng.bounded(256));
    return bytes;
}

inline FrameSignature randomSignature(int rows, quint32 seed) {
    const int coarseRows = rows < 4 ? 1 : rows / 4;
    return FrameSignature(rows, randomBytes(qsizetype(rows) * S, seed), coarseRows,
                          randomBytes(qsizetype(coarseRows) * S, seed + 1));
}

} // namespace fixtures
