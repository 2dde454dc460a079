#include "scroll/Stitcher.h"

#include "platform/LargeImage.h"

#include <QColorSpace>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>


namespace {

// Rows added above and below every sticky row.
constexpr int bandMargin = 6;

bool copiesInPlace(QImage::Format format) {
    // Opaque RGB32 pixels are 0xffRRGGBB, which is the same pixel premultiplied.
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
}

} // namespace

QList<bool> stickyMask(const QList<int>& votes, int pairs, int height) {
    QList<bool> mask(std::max(height, 0), false);
    if (pairs <= 0 || votes.size() != mask.size())
        return mask;
    const int threshold = (pairs + 2) / 3;
    for (int i = 0; i < height; ++i) {
        if (votes[i] < threshold)
            continue;
        const int last = std::min(i + bandMargin, height - 1);
        for (int r = std::max(i - bandMargin, 0); r <= last; ++r)
            mask[r] = true;
    }
    return mask;
}

Stitcher::Outcome Stitcher::offer(const QImage& frame) {
    FrameSignature signature = makeSignature(frame);
    if (!m_lastSig || m_frames.isEmpty()) {
        appendFrame(frame, frame.height(), signature);
        return {true, frame.height()};
    }
    const int shift = findShift(*m_lastSig, signature);
    if (shift < minShift)
        return {false, shift};
    appendFrame(frame, shift, signature);
    return {true, shift};
}

void Stitcher::appendFrame(const QImage& image, int shift, const FrameSignature& signature) {
    int page = 0;
    if (m_lastSig && !m_frames.isEmpty()) {
        const QList<bool> flags = staticRows(*m_lastSig, signature, shift);
        // A pair of another height starts the count again.
        if (m_stickyVotes.size() != flags.size())
            m_stickyVotes = QList<int>(flags.size(), 0);
        for (qsizetype i = 0; i < flags.size(); ++i)
            m_stickyVotes[i] += flags[i] ? 1 : 0;
        ++m_stickyPairs;
        page = m_frames.last().page + shift;
    }
    m_frames.append({image, page});
    m_totalHeight = page + image.height();
    m_lastSig = signature;
}

QList<bool> Stitcher::stickyMask() const {
    const int height = m_frames.isEmpty() ? 0 : m_frames.first().image.height();
    return ::stickyMask(m_stickyVotes, m_stickyPairs, height);
}

QImage Stitcher::composeImage() const {
    if (m_frames.isEmpty() || m_totalHeight < 1)
        return {};
    const QImage& first = m_frames.first().image;
    const int width = first.width();
    const int height = first.height();
    if (width < 1 || height < 1)
        return {};
    QImage out = allocateLargeImage(QSize(width, m_totalHeight), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.setColorSpace(first.colorSpace().isValid() ? first.colorSpace()
                                                   : QColorSpace(QColorSpace::SRgb));

    // Only the sticky band that starts at the top of the frame (a header, and an
    // overlay pinned under it) keeps its rows out of the result. A band further
    // down is left alone: with a steady scroll step, blank page rows one step
    // above a fixed footer read as static, because the row they are compared
    // with is the footer itself, and skipping them would fetch those rows from
    // the older frame, where they are the footer.
    const QList<bool> mask = stickyMask();
    int headerBand = 0;
    while (headerBand < height && mask[headerBand])
        ++headerBand;
    const qsizetype frameCount = m_frames.size();
    // Frames of another size than the first cannot come from the same capture
    // area; they never supply rows rather than being read out of bounds.
    std::vector<bool> usable(static_cast<size_t>(frameCount));
    for (qsizetype k = 0; k < frameCount; ++k)
        usable[size_t(k)] = m_frames[k].image.size() == first.size();

    // Every row comes from the newest frame that shows it below the header band:
    // there it is page content, so a header lands only at the top and a footer,
    // which newer frames always show higher up as content, only at the bottom.
    // Rows no frame shows below the band come from the first frame within its
    // height (the header, once) and from the newest frame further down. The
    // first frame's own rows are no exception, or its footer would hide page
    // content one screen down (a footer is flagged only while the steps are
    // shorter than the footer is high). -1 when no frame shows the row.
    qsizetype started = 0; // frames whose page is at most i
    auto pick = [&](int i) -> qsizetype {
        while (started < frameCount && m_frames[started].page <= i)
            ++started;
        qsizetype newestCovering = -1;
        for (qsizetype k = started - 1; k >= 0; --k) {
            const int row = i - m_frames[k].page;
            if (row >= height)
                break;
            if (!usable[size_t(k)])
                continue;
            if (row >= headerBand)
                return k;
            if (newestCovering < 0)
                newestCovering = k;
        }
        return i < height ? 0 : newestCovering;
    };

    std::vector<QImage> converted(static_cast<size_t>(frameCount));
    auto source = [&](qsizetype k) -> const QImage& {
        const QImage& image = m_frames[k].image;
        if (copiesInPlace(image.format()))
            return image;
        QImage& copy = converted[size_t(k)];
        if (copy.isNull())
            copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return copy;
    };

    uchar* bits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    const qsizetype rowBytes = qsizetype(width) * 4;
    auto copyRun = [&](int a, int b, qsizetype k) {
        if (b <= a)
            return;
        uchar* dst = bits + qsizetype(a) * outStride;
        if (k < 0) {
            // Rows no frame shows stay transparent.
            std::memset(dst, 0, size_t(qsizetype(b - a) * outStride));
            return;
        }
        const QImage& image = source(k);
        if (image.isNull()) {
            std::memset(dst, 0, size_t(qsizetype(b - a) * outStride));
            return;
        }
        const uchar* src = image.constScanLine(a - m_frames[k].page);
        const qsizetype srcStride = image.bytesPerLine();
        if (srcStride == outStride && outStride == rowBytes) {
            std::memcpy(dst, src, size_t(qsizetype(b - a) * rowBytes));
            return;
        }
        for (int r = a; r < b; ++r, dst += outStride, src += srcStride)
            std::memcpy(dst, src, size_t(rowBytes));
    };

    int runStart = 0;
    qsizetype runPick = pick(0);
    for (int i = 1; i < m_totalHeight; ++i) {
        const qsizetype k = pick(i);
        if (k != runPick) {
            copyRun(runStart, i, runPick);
            runStart = i;
            runPick = k;
        }
    }
    copyRun(runStart, m_totalHeight, runPick);
    return out;
}
