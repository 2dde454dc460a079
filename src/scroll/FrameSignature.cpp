#include "scroll/FrameSignature.h"

#include "scroll/ByteKernels.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int S = FrameSignature::samplesPerRow;

// Share of the frame width, from the left, that the signature looks at.
constexpr double signatureWidthShare = 0.95;
// Fewest rows for which a shift is searched.
constexpr int fewestSearchRows = 9;
// Mean grey difference under which two frames count as the same picture.
constexpr double unchangedMean = 1.5;
// Half-width of the fine search window around the coarse estimate.
constexpr int fineWindow = 8;
// Static-row detection: blocks of 6 columns; a block stayed put when its own
// difference is at most 12 while the content that scrolled there differs by 72.
constexpr int blockColumns = 6;
constexpr quint64 sameAtMost = 12;
constexpr quint64 movedAtLeast = 72;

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

} // namespace

FrameSignature::FrameSignature(int rows, QByteArray data, int coarseRows, QByteArray coarse)
    : m_rows(std::max(rows, 0)), m_data(sized(std::move(data), qsizetype(m_rows) * S)),
      m_coarseRows(std::max(coarseRows, 0)),
      m_coarse(sized(std::move(coarse), qsizetype(m_coarseRows) * S)) {}

FrameSignature makeSignature(const QImage& frame) {
    const int height = std::max(frame.height(), 0);
    const int coarseRows =
        height < FrameSignature::coarseFactor ? 1 : height / FrameSignature::coarseFactor;
    QByteArray full(qsizetype(height) * S, '\0');
    QByteArray coarse(qsizetype(coarseRows) * S, '\0');

    int width = int(frame.width() * signatureWidthShare);
    if (width < 2)
        width = 1;
    if (height > 0 && frame.width() > 0) {
        // Frames from the screen are 32-bit already; anything else is converted
        // once, only the part the signature looks at.
        const QImage source = readsInPlace(frame.format())
                                  ? frame
                                  : frame.copy(0, 0, width, height)
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!source.isNull() && source.height() == height && source.width() >= width)
            reduce(source, width, reinterpret_cast<uchar*>(full.data()),
                   reinterpret_cast<uchar*>(coarse.data()), coarseRows);
    }
    return FrameSignature(height, std::move(full), coarseRows, std::move(coarse));
}

int findShift(const FrameSignature& previous, const FrameSignature& current) {
    const int rows = previous.rows();
    if (rows != current.rows() || rows < fewestSearchRows)
        return 0;
    if (meanDifference(previous.row(0), current.row(0), qsizetype(rows) * S) < unchangedMean)
        return 0;

    // Every shift is tried on the coarse signature; ties keep the smaller shift.
    const int n = previous.coarseRows();
    int coarseShift = 0;
    if (n > 4 && current.coarseRows() == n) {
        const int minOverlap = n < 32 ? 4 : n / 8;
        double best = std::numeric_limits<double>::max();
        for (int t = 1; t <= n - minOverlap; ++t) {
            const double score =
                meanDifference(previous.coarseRow(t), current.coarseRow(0), qsizetype(n - t) * S);
            if (score < best) {
                best = score;
                coarseShift = t;
            }
        }
    }

    // Then at most 17 shifts around the estimate on the full signature.
    const int estimate = coarseShift * rows / std::max(n, 1);
    const int minOverlap = rows < 128 ? 16 : rows / 8;
    const int lo = std::max(estimate - fineWindow, 1);
    const int hi = std::min(estimate + fineWindow, rows - minOverlap);
    if (hi < lo)
        return 0;
    int bestShift = estimate;
    double best = std::numeric_limits<double>::max();
    for (int s = lo; s <= hi; ++s) {
        const double score =
            meanDifference(previous.row(s), current.row(0), qsizetype(rows - s) * S);
        if (score < best) {
            best = score;
            bestShift = s;
        }
    }
    return bestShift;
}

QList<bool> staticRows(const FrameSignature& previous, const FrameSignature& current, int shift) {
    const int n = previous.rows();
    QList<bool> flags(n, false);
    if (n == 0 || shift < 1 || current.rows() != n)
        return flags;
    for (int i = 0; i + shift < n; ++i) {
        const uchar* now = current.row(i);
        const uchar* before = previous.row(i);
        const uchar* scrolledIn = previous.row(i + shift);
        for (int c = 0; c < S; c += blockColumns) {
            const quint64 same = ByteKernels::sumAbsDiff(now + c, before + c, blockColumns);
            const quint64 moved = ByteKernels::sumAbsDiff(now + c, scrolledIn + c, blockColumns);
            if (same <= sameAtMost && moved >= movedAtLeast) {
                flags[i] = true;
                break;
            }
        }
    }
    return flags;
}
