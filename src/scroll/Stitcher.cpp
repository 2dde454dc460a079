// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/Stitcher.h"

#include "platform/LargeImage.h"

#include <QColorSpace>

#include <algorithm>
#include <cstring>

namespace {

constexpr QImage::Format tallFormat = QImage::Format_ARGB32_Premultiplied;

QImage premultiplied(const QImage& image) {
    // Opaque RGB32 pixels are 0xffRRGGBB, which is the same pixel premultiplied;
    // screen frames come that way and are kept without a copy.
    if (image.format() == tallFormat || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(tallFormat);
}

} // namespace

Stitcher::Outcome Stitcher::offer(const QImage& frame, int expectedShift) {
    FrameSignature signature = makeSignature(frame);
    if (!m_lastSig || m_kept == 0) {
        appendFrame(frame, frame.height(), signature);
        return {true, frame.height(), {}};
    }
    const FrameMatch match = matchFrames(*m_lastSig, signature, expectedShift);
    if (match.shift < minShift)
        return {false, match.shift, match};
    FixedBands bands = match.bands;
    if (match.kind == FrameMatch::Kind::tolerant)
        bands.top = seamRow(m_lastSig->prints(), signature.prints(), match.shift, bands.top,
                            frame.height() - match.shift - bands.bottom);
    appendFrame(frame, match.shift, signature, bands);
    return {true, match.shift, match};
}

void Stitcher::appendFrame(const QImage& image, int shift, const FrameSignature& signature,
                           FixedBands bands) {
    const QImage frame = premultiplied(image);
    if (m_kept == 0) {
        m_frameSize = frame.size();
        m_colorSpace =
            frame.colorSpace().isValid() ? frame.colorSpace() : QColorSpace(QColorSpace::SRgb);
        m_lastPage = 0;
        bands = {};
    } else {
        const int page = m_lastPage + std::max(shift, 0);
        // The last kept frame supplies the rows down to where the new frame's
        // page content starts, but not from its own bottom band unless the new
        // frame does not show those rows at all; rows neither shows stay
        // transparent.
        const int lastEnd = m_lastPage + m_last.height();
        const int limit = std::max(lastEnd - std::max(bands.bottom, 0), std::min(page, lastEnd));
        const int end =
            std::clamp(page + std::max(bands.top, 0), m_written, std::max(m_written, limit));
        writeRows(m_last, m_lastPage, m_written, end);
        m_written = end;
        if (m_written < page) {
            clearRows(m_written, page);
            m_written = page;
        }
        m_lastPage = page;
    }
    m_last = frame;
    m_lastBands = bands;
    ++m_kept;
    m_totalHeight = m_lastPage + frame.height();
    m_lastSig = signature;
    m_composedHeight = -1;
}

void Stitcher::reserveRows(int rows) const {
    const int width = m_frameSize.width();
    if (width < 1)
        return;
    const bool shared = !m_tall.isNull() && !m_tall.isDetached();
    if (rows <= m_reserved && !shared)
        return;
    // The first reservation covers a whole capture; a longer one (frames fed by
    // hand) grows by half again.
    int reserve = std::max(rows, m_reserved);
    if (rows > m_reserved)
        reserve = std::max({rows, maxHeight + m_frameSize.height(), m_reserved + m_reserved / 2});
    QImage tall = allocateLargeImage(QSize(width, reserve), tallFormat);
    if (tall.isNull())
        return;
    if (!m_tall.isNull() && m_written > 0)
        std::memcpy(tall.bits(), m_tall.constBits(), size_t(m_tall.bytesPerLine()) * m_written);
    m_tall = tall;
    m_reserved = reserve;
}

void Stitcher::writeRows(const QImage& source, int sourcePage, int from, int to) const {
    if (to <= from)
        return;
    // Frames of another size than the first cannot come from the same capture
    // area; they never supply rows rather than being read out of bounds.
    if (source.size() != m_frameSize) {
        clearRows(from, to);
        return;
    }
    reserveRows(to);
    if (m_tall.isNull())
        return;
    const qsizetype rowBytes = qsizetype(m_frameSize.width()) * 4;
    const qsizetype stride = m_tall.bytesPerLine();
    uchar* dst = m_tall.bits() + qsizetype(from) * stride;
    const uchar* src = source.constScanLine(from - sourcePage);
    const qsizetype srcStride = source.bytesPerLine();
    if (srcStride == stride && stride == rowBytes) {
        std::memcpy(dst, src, size_t(qsizetype(to - from) * rowBytes));
        return;
    }
    for (int r = from; r < to; ++r, dst += stride, src += srcStride)
        std::memcpy(dst, src, size_t(rowBytes));
}

void Stitcher::clearRows(int from, int to) const {
    if (to <= from)
        return;
    reserveRows(to);
    if (m_tall.isNull())
        return;
    const qsizetype stride = m_tall.bytesPerLine();
    std::memset(m_tall.bits() + qsizetype(from) * stride, 0, size_t(qsizetype(to - from) * stride));
}

QImage Stitcher::composeImage() const {
    if (m_kept == 0 || m_totalHeight < 1 || m_frameSize.width() < 1 || m_frameSize.height() < 1)
        return {};
    // The newest frame's rows below the decided ones; written again only when
    // a frame came in since the last call.
    if (m_composedHeight != m_totalHeight) {
        writeRows(m_last, m_lastPage, m_written, m_totalHeight);
        m_composedHeight = m_totalHeight;
    }
    if (m_tall.isNull())
        return {};
    // The handed-out image holds a reference to the reserved block, so writes
    // after this point go to a copy (see reserveRows).
    auto* holder = new QImage(m_tall);
    QImage tall(
        m_tall.constBits(), m_frameSize.width(), m_totalHeight, m_tall.bytesPerLine(), tallFormat,
        [](void* block) { delete static_cast<QImage*>(block); }, holder);
    tall.setColorSpace(m_colorSpace);
    return tall;
}
