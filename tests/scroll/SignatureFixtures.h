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

// Signatures of frames whose page moves up one row per frame (rows alternate
// between two greys), except that in pair k (frame k against frame k + 1) the
// rows listed in pinned[k] keep frame k's value: exactly those rows read as static
// in that pair. Neither a pinned row nor the row below it may be pinned in the
// pair before (the page's two greys would line up again).
inline QList<FrameSignature> pinnedRowSignatures(int rows, const QList<QList<int>>& pinned) {
    auto page = [](int y) { return y % 2 ? 200 : 40; };
    QList<QList<int>> values;
    QList<int> first;
    for (int r = 0; r < rows; ++r)
        first.append(page(r));
    values.append(first);
    for (qsizetype k = 0; k < pinned.size(); ++k) {
        QList<int> next;
        for (int r = 0; r < rows; ++r)
            next.append(pinned[k].contains(r) ? values[k][r] : page(int(k) + 1 + r));
        values.append(next);
    }
    QList<FrameSignature> result;
    for (const QList<int>& v : values)
        result.append(uniformRows(rows, [&](int r) { return v[r]; }));
    return result;
}

} // namespace fixtures
