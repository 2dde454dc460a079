// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/FrameSignature.h"

#include "scroll/ByteKernels.h"
#include "scroll/ComparedRows.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr int S = FrameSignature::samplesPerRow;

// Share of the frame width, from the left, that the signature looks at.
constexpr double signatureWidthShare = 0.95;
// Mean grey difference under which two frames count as the same picture.
constexpr double unchangedMean = 1.5;
// Half-width of the fine search window around the coarse estimate.
constexpr int fineWindow = 8;
// Coarse estimates that go on to the full signature.
constexpr int coarseCandidates = 4;

QByteArray sized(QByteArray bytes, qsizetype size) {
    if (bytes.size() > size)
        bytes.truncate(size);
    else if (bytes.size() < size)
        bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

bool readsInPlace(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// One pass over the frame: each row's luminance is summed over 48 column boxes
// (a box filter across the width); the full signature keeps every row, the coarse
// one sums the same boxes over bands of about four rows. Everything stays in
// integers until the one rounding division per sample.
void reduce(const QImage& frame, int width, uchar* full, uchar* coarse, int coarseRows) {
    const int height = frame.height();
    std::array<int, S> begin{};
    std::array<int, S> end{};
    for (int c = 0; c < S; ++c) {
        begin[c] = c * width / S;
        // Frames narrower than 48 pixels repeat columns instead of leaving gaps.
        end[c] = std::max((c + 1) * width / S, begin[c] + 1);
    }

    std::array<quint64, S> band{};
    int coarseRow = 0;
    int bandEnd = height / coarseRows;
    int bandRows = 0;
    for (int y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const quint32*>(frame.constScanLine(y));
        uchar* out = full + qsizetype(y) * S;
        for (int c = 0; c < S; ++c) {
            const quint32 sum = ByteKernels::luminanceSum(pixels + begin[c], end[c] - begin[c]);
            const quint32 weight = quint32(end[c] - begin[c]) * 256;
            out[c] = uchar((sum + weight / 2) / weight);
            band[size_t(c)] += sum;
        }
        ++bandRows;
        if (y + 1 == bandEnd) {
            uchar* coarseOut = coarse + qsizetype(coarseRow) * S;
            for (int c = 0; c < S; ++c) {
                const quint64 weight = quint64(end[c] - begin[c]) * 256 * quint64(bandRows);
                coarseOut[c] = uchar((band[size_t(c)] + weight / 2) / weight);
            }
            band.fill(0);
            bandRows = 0;
            ++coarseRow;
            bandEnd = int(qint64(coarseRow + 1) * height / coarseRows);
        }
    }
}

double meanDifference(const uchar* a, const uchar* b, qsizetype count) {
    return double(ByteKernels::sumAbsDiff(a, b, count)) / double(count);
}

// Coarse rows of `signature` made from its full rows `offset` rows lower than
// the stored ones (the last stored row has no such row: n - 1 rows).
QByteArray lowerCoarseRows(const FrameSignature& signature, int n, int offset) {
    const int rows = signature.rows();
    QByteArray lower(qsizetype(std::max(n - 1, 0)) * S, '\0');
    auto* out = reinterpret_cast<uchar*>(lower.data());
    std::array<int, S> sum{};
    for (int j = 0; j + 1 < n; ++j, out += S) {
        const int begin = int(qint64(j) * rows / n) + offset;
        const int end = std::min(int(qint64(j + 1) * rows / n) + offset, rows);
        sum.fill(0);
        for (int r = begin; r < end; ++r) {
            const uchar* row = signature.row(r);
            for (int c = 0; c < S; ++c)
                sum[size_t(c)] += row[c];
        }
        const int count = std::max(end - begin, 1);
        for (int c = 0; c < S; ++c)
            out[c] = uchar((sum[size_t(c)] + count / 2) / count);
    }
    return lower;
}

// Whether two signature rows show the same picture: a mean difference below
// the threshold at which whole frames count as unchanged.
bool sameRow(const uchar* a, const uchar* b) {
    return double(ByteKernels::sumAbsDiff(a, b, S)) < unchangedMean * S;
}

} // namespace

FrameSignature::FrameSignature(int rows, QByteArray data, int coarseRows, QByteArray coarse,
                               RowPrints prints)
    : m_rows(std::max(rows, 0)), m_data(sized(std::move(data), qsizetype(m_rows) * S)),
      m_coarseRows(std::max(coarseRows, 0)),
      m_coarse(sized(std::move(coarse), qsizetype(m_coarseRows) * S)),
      // Prints of another height than the rows would be read out of step.
      m_prints(prints.rows() == m_rows ? std::move(prints) : RowPrints{}) {}

FrameSignature makeSignature(const QImage& frame) {
    const int height = std::max(frame.height(), 0);
    const int coarseRows =
        height < FrameSignature::coarseFactor ? 1 : height / FrameSignature::coarseFactor;
    QByteArray full(qsizetype(height) * S, '\0');
    QByteArray coarse(qsizetype(coarseRows) * S, '\0');

    int width = int(frame.width() * signatureWidthShare);
    if (width < 2)
        width = 1;
    RowPrints prints;
    if (height > 0 && frame.width() > 0) {
        // Frames from the screen are 32-bit already; anything else is converted
        // once, only the part the signature looks at.
        const QImage source = readsInPlace(frame.format())
                                  ? frame
                                  : frame.copy(0, 0, width, height)
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!source.isNull() && source.height() == height && source.width() >= width) {
            reduce(source, width, reinterpret_cast<uchar*>(full.data()),
                   reinterpret_cast<uchar*>(coarse.data()), coarseRows);
            prints = makeRowPrints(source, width);
        }
    }
    return FrameSignature(height, std::move(full), coarseRows, std::move(coarse),
                          std::move(prints));
}

bool looksUnchanged(const FrameSignature& previous, const FrameSignature& current) {
    const int rows = previous.rows();
    return rows == current.rows() &&
           meanDifference(previous.row(0), current.row(0), qsizetype(rows) * S) < unchangedMean;
}

FixedBands fixedBands(const FrameSignature& previous, const FrameSignature& current) {
    const int rows = previous.rows();
    if (rows != current.rows())
        return {};
    FixedBands bands;
    while (bands.top < rows && sameRow(previous.row(bands.top), current.row(bands.top)))
        ++bands.top;
    while (bands.bottom < rows - bands.top &&
           sameRow(previous.row(rows - 1 - bands.bottom), current.row(rows - 1 - bands.bottom)))
        ++bands.bottom;
    return bands;
}

int findShift(const FrameSignature& previous, const FrameSignature& current) {
    return findShift(previous, current, fixedBands(previous, current));
}

int findShift(const FrameSignature& previous, const FrameSignature& current, FixedBands bands) {
    const int rows = previous.rows();
    if (rows != current.rows() || rows < fewestSearchRows)
        return 0;
    if (looksUnchanged(previous, current))
        return 0;

    // Only the rows between the bands are compared, in both frames: row r of the
    // current frame against row r + s of the previous one for r from `top` while
    // r + s stays above the bottom band. Where that leaves fewer rows than the
    // minimum overlap, the comparison reaches into the bands again (bottom band
    // first), so the largest shift stays rows - minimum overlap: page rows that
    // merely look alike in both frames (blank paper) must not shorten the reach,
    // and a real band compared with page content only scores worse.
    const int top = std::clamp(bands.top, 0, rows);
    const int bottom = std::clamp(bands.bottom, 0, rows - top);
    const int minOverlap = minimumOverlap(rows);
    const int largestShift = rows - minOverlap;
    if (largestShift < 1)
        return 0;
    // Every shift is tried on the coarse signature, in two phases: the stored
    // coarse rows, which see shifts of whole coarse rows, and coarse rows of the
    // current frame made half a coarse row lower, which see the shifts half-way
    // between. A true shift between two coarse rows would otherwise compare
    // lines of text against boxes half off them and can lose to a wrong one.
    // The best few estimates that lie apart go on to the full signature, not
    // only the best one: on pages of repeated sections a neighbouring section
    // can score best on the coarse rows.
    const int n = previous.coarseRows();
    std::vector<int> estimates;
    if (n > 4 && current.coarseRows() == n) {
        // A coarse row takes part only when none of its frame rows is in a band.
        int coarseTop = 0;
        while (coarseTop < n && qint64(coarseTop) * rows / n < top)
            ++coarseTop;
        int coarseEnd = n;
        while (coarseEnd > coarseTop && qint64(coarseEnd) * rows / n > rows - bottom)
            --coarseEnd;
        const int coarseMinOverlap = n < 32 ? 4 : n / 8;
        const int half = std::max(rows / n / 2, 1);
        const QByteArray lower = lowerCoarseRows(current, n, half);
        const auto* lowerRows = reinterpret_cast<const uchar*>(lower.constData());
        // (score, estimated shift in frame rows)
        std::vector<std::pair<double, int>> scored;
        auto score = [&](const uchar* currentCoarse, int coarseRows, int coarseBottom, int t,
                         int estimate) {
            const ComparedRows compared =
                comparedRows(coarseTop, coarseBottom, coarseRows, t, coarseMinOverlap);
            if (compared.count() == 0)
                return;
            const quint64 sum =
                comparedDifference(previous.coarseRow(0), currentCoarse, t, compared);
            scored.emplace_back(double(sum) / double(qsizetype(compared.count()) * S), estimate);
        };
        for (int t = 1; t <= n - coarseMinOverlap; ++t) {
            const int estimate = int(qint64(t) * rows / n);
            score(current.coarseRow(0), n, n - coarseEnd, t, estimate);
            // The lower rows reach `half` rows further down: one coarse row
            // fewer, at the bottom, is clear of the band.
            score(lowerRows, n - 1, n - coarseEnd, t, estimate - half);
        }
        // Ties keep the smaller shift first.
        std::sort(scored.begin(), scored.end());
        for (const auto& candidate : scored) {
            // Not a structured binding: clang before 16 cannot capture one.
            const int estimate = candidate.second;
            const bool apart = std::all_of(estimates.begin(), estimates.end(), [&](int e) {
                return std::abs(e - estimate) > 2 * fineWindow;
            });
            if (apart)
                estimates.push_back(estimate);
            if (int(estimates.size()) == coarseCandidates)
                break;
        }
    }
    if (estimates.empty())
        estimates.push_back(0);

    // Then at most 17 shifts around each estimate on the full signature, in
    // increasing order so that ties keep the smaller shift.
    std::vector<bool> candidate(size_t(largestShift) + 1, false);
    for (int estimate : estimates)
        for (int s = std::max(estimate - fineWindow, 1);
             s <= std::min(estimate + fineWindow, largestShift); ++s)
            candidate[size_t(s)] = true;
    int bestShift = 0;
    double best = std::numeric_limits<double>::max();
    for (int s = 1; s <= largestShift; ++s) {
        if (!candidate[size_t(s)])
            continue;
        const ComparedRows compared = comparedRows(top, bottom, rows, s, minOverlap);
        if (compared.count() == 0)
            continue;
        const double score =
            double(comparedDifference(previous.row(0), current.row(0), s, compared)) /
            double(qsizetype(compared.count()) * S);
        if (score < best) {
            best = score;
            bestShift = s;
        }
    }
    return bestShift;
}

int headerRows(const FrameSignature& previous, const FrameSignature& current, FixedBands bands,
               int shift) {
    const int rows = previous.rows();
    if (rows != current.rows() || shift < 1)
        return 0;
    int top = std::clamp(bands.top, 0, rows);
    while (top > 0 && top - 1 + shift < rows &&
           sameRow(previous.row(top - 1 + shift), current.row(top - 1)))
        --top;
    return top;
}
