// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PngWriter.h"

#include <QColorSpace>
#include <QImage>
#include <QtEndian>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Why a writer of our own: every output (clipboard, file, upload) waits for the
// PNG, and Qt's writer (libpng: zlib level 6, five filters tried per row) takes
// seconds for a 4K screen. PNG's work is the row filters and deflate; the
// container is a few chunks. Measured on 3840 x 2160 screens (windows of text
// over a photo wallpaper; a large photo; bench/bench_png.cpp): libdeflate at
// levels 1-3 spends 50-180 ms in deflate alone, while ISA-L's igzip at level 2
// spends 10-50 ms for files within 2 per cent of Qt's once each row is stored
// as its difference to the row above (Up). The whole encode then takes about
// 0.03-0.06 of Qt's time on one core, so the stream is written in one piece
// (joining deflate pieces from several threads would need sync flushes) and
// strip by strip, without holding the filtered image in memory.

namespace {

constexpr qsizetype idatChunkBytes = 1 << 20;
constexpr int stripRows = 32;

enum FilterType : uchar {
    FilterNone = 0,
    FilterSub = 1,
    FilterUp = 2,
    FilterAverage = 3,
    FilterPaeth = 4
};

void appendBigEndian(QByteArray& out, quint32 value) {
    const quint32 be = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&be), 4);
}

void appendChunk(QByteArray& out, const char type[4], const char* data, qsizetype size) {
    appendBigEndian(out, quint32(size));
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    out.append(data, size);
    const quint32 crc = crc32_gzip_refl(0, reinterpret_cast<const uchar*>(out.constData()) + typeAt,
                                        quint64(size) + 4);
    appendBigEndian(out, crc);
}

void appendChunk(QByteArray& out, const char type[4], const QByteArray& data) {
    appendChunk(out, type, data.constData(), data.size());
}

QByteArray bigEndian(std::initializer_list<quint32> values) {
    QByteArray bytes;
    for (quint32 v : values)
        appendBigEndian(bytes, v);
    return bytes;
}

bool anyTranslucent(const QImage& image) {
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        if (image.format() == QImage::Format_ARGB32 ||
            image.format() == QImage::Format_ARGB32_Premultiplied) {
            const auto* px = reinterpret_cast<const quint32*>(image.constScanLine(y));
            quint32 all = 0xff000000u;
            for (int x = 0; x < w; ++x)
                all &= px[x];
            if ((all >> 24) != 0xff)
                return true;
        } else { // RGBA8888 and its premultiplied twin: alpha is every fourth byte
            const uchar* px = image.constScanLine(y);
            uchar all = 0xff;
            for (int x = 0; x < w; ++x)
                all &= px[4 * x + 3];
            if (all != 0xff)
                return true;
        }
    }
    return false;
}

// Residuals are scored as signed bytes, the usual estimate of how well a row
// will compress: small values either side of zero are cheap for deflate.
qint64 cost(const uchar* row, qsizetype n) {
    qint64 sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += std::abs(int(static_cast<signed char>(row[i])));
    return sum;
}

void filterRow(FilterType type, const uchar* cur, const uchar* prev, uchar* out, qsizetype n,
               int bpp) {
    switch (type) {
    case FilterNone:
        std::copy_n(cur, n, out);
        break;
    case FilterSub:
        for (qsizetype i = 0; i < bpp; ++i)
            out[i] = cur[i];
        for (qsizetype i = bpp; i < n; ++i)
            out[i] = uchar(cur[i] - cur[i - bpp]);
        break;
    case FilterUp:
        for (qsizetype i = 0; i < n; ++i)
            out[i] = uchar(cur[i] - prev[i]);
        break;
    case FilterAverage:
        for (qsizetype i = 0; i < bpp; ++i)
            out[i] = uchar(cur[i] - (prev[i] >> 1));
        for (qsizetype i = bpp; i < n; ++i)
            out[i] = uchar(cur[i] - ((int(cur[i - bpp]) + int(prev[i])) >> 1));
        break;
    case FilterPaeth:
        for (qsizetype i = 0; i < bpp; ++i)
            out[i] = uchar(cur[i] - prev[i]);
        for (qsizetype i = bpp; i < n; ++i) {
            const int a = cur[i - bpp], b = prev[i], c = prev[i - bpp];
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            out[i] = uchar(cur[i] - predictor);
        }
        break;
    }
}

// Writes the filter byte and the filtered row to `out` (n + 1 bytes).
class RowFilter final {
public:
    RowFilter(PngFilters filters, qsizetype rowBytes, int bpp)
        : m_filters(filters), m_n(rowBytes), m_bpp(bpp), m_scratch(size_t(rowBytes)),
          m_best(size_t(rowBytes)) {}

    void operator()(const uchar* cur, const uchar* prev, uchar* out) {
        switch (m_filters) {
        case PngFilters::None:
            return fixed(FilterNone, cur, prev, out);
        case PngFilters::Sub:
            return fixed(FilterSub, cur, prev, out);
        case PngFilters::Up:
            return fixed(FilterUp, cur, prev, out);
        case PngFilters::Average:
            return fixed(FilterAverage, cur, prev, out);
        case PngFilters::Paeth:
            return fixed(FilterPaeth, cur, prev, out);
        case PngFilters::AdaptiveFast:
            return adaptiveFast(cur, prev, out);
        case PngFilters::Adaptive:
            return adaptive({FilterNone, FilterSub, FilterUp, FilterAverage, FilterPaeth}, cur,
                            prev, out);
        }
    }

private:
    void fixed(FilterType type, const uchar* cur, const uchar* prev, uchar* out) {
        out[0] = type;
        filterRow(type, cur, prev, out + 1, m_n, m_bpp);
    }

    // None, Sub and Up scored in one pass over the row, then only the winner
    // is written: this is what keeps per-row choice nearly as cheap as a fixed
    // filter.
    void adaptiveFast(const uchar* cur, const uchar* prev, uchar* out) {
        if (m_n >= (1 << 24)) // the int sums below could overflow
            return adaptive({FilterNone, FilterSub, FilterUp}, cur, prev, out);
        auto magnitude = [](int residual) {
            return std::abs(int(static_cast<signed char>(residual)));
        };
        int none = 0, sub = 0, up = 0;
        for (qsizetype i = 0; i < m_bpp; ++i) {
            none += magnitude(cur[i]);
            sub += magnitude(cur[i]);
            up += magnitude(cur[i] - prev[i]);
        }
        for (qsizetype i = m_bpp; i < m_n; ++i) {
            none += magnitude(cur[i]);
            sub += magnitude(cur[i] - cur[i - m_bpp]);
            up += magnitude(cur[i] - prev[i]);
        }
        const FilterType type =
            (none <= sub && none <= up) ? FilterNone : (sub <= up ? FilterSub : FilterUp);
        fixed(type, cur, prev, out);
    }

    void adaptive(std::initializer_list<FilterType> types, const uchar* cur, const uchar* prev,
                  uchar* out) {
        FilterType bestType = FilterNone;
        qint64 bestCost = -1;
        for (FilterType type : types) {
            const uchar* filtered = cur;
            if (type != FilterNone) {
                filterRow(type, cur, prev, m_scratch.data(), m_n, m_bpp);
                filtered = m_scratch.data();
            }
            const qint64 c = cost(filtered, m_n);
            if (bestCost < 0 || c < bestCost) {
                bestCost = c;
                bestType = type;
                if (type != FilterNone)
                    m_best.swap(m_scratch);
            }
        }
        out[0] = bestType;
        std::copy_n(bestType == FilterNone ? cur : m_best.data(), m_n, out + 1);
    }

    PngFilters m_filters;
    qsizetype m_n;
    int m_bpp;
    std::vector<uchar> m_scratch;
    std::vector<uchar> m_best;
};

// Hands out the rows of the image as 8-bit RGB or RGBA, in order. The usual
// captures (RGB32, or ARGB32 that turned out opaque) are repacked directly; any
// other format goes through QImage's converters a strip at a time, so a 4K
// capture never exists twice in full in another format.
class RowReader final {
public:
    RowReader(const QImage& source, bool alpha)
        : m_source(source), m_target(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888),
          m_rowBytes(qsizetype(source.width()) * (alpha ? 4 : 3)),
          m_repack(!alpha && (source.format() == QImage::Format_RGB32 ||
                              source.format() == QImage::Format_ARGB32 ||
                              source.format() == QImage::Format_ARGB32_Premultiplied)),
          m_rows{std::vector<uchar>(size_t(m_rowBytes)), std::vector<uchar>(size_t(m_rowBytes))} {}

    // The row stays valid until row() has been called twice more.
    const uchar* row(int y) {
        if (m_source.format() == m_target)
            return m_source.constScanLine(y);
        uchar* out = m_rows[m_next].data();
        m_next ^= 1;
        if (m_repack) {
            const auto* px = reinterpret_cast<const quint32*>(m_source.constScanLine(y));
            for (int x = 0, w = m_source.width(); x < w; ++x) {
                out[3 * x] = uchar(px[x] >> 16);
                out[3 * x + 1] = uchar(px[x] >> 8);
                out[3 * x + 2] = uchar(px[x]);
            }
        } else {
            if (m_strip.isNull() || y < m_stripTop || y >= m_stripTop + m_strip.height()) {
                m_stripTop = y;
                const int rows = std::min(stripRows, m_source.height() - y);
                QImage view(m_source.constScanLine(y), m_source.width(), rows,
                            m_source.bytesPerLine(), m_source.format());
                view.setColorTable(m_source.colorTable());
                m_strip = view.convertToFormat(m_target);
                if (m_strip.isNull())
                    throw std::bad_alloc();
            }
            std::copy_n(m_strip.constScanLine(y - m_stripTop), m_rowBytes, out);
        }
        return out;
    }

private:
    const QImage& m_source;
    QImage::Format m_target;
    qsizetype m_rowBytes;
    bool m_repack;
    std::array<std::vector<uchar>, 2> m_rows;
    int m_next = 0;
    QImage m_strip;
    int m_stripTop = 0;
};

// A zlib stream written in pieces through igzip.
class ZlibWriter final {
public:
    explicit ZlibWriter(int level, qsizetype expectedBytes) {
        isal_deflate_init(&m_stream);
        m_stream.level = quint32(std::clamp(level, 0, ISAL_DEF_MAX_LEVEL));
        static constexpr quint32 levelBuffer[] = {ISAL_DEF_LVL0_DEFAULT, ISAL_DEF_LVL1_DEFAULT,
                                                  ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT};
        m_levelBuffer.resize(levelBuffer[m_stream.level]);
        m_stream.level_buf = m_levelBuffer.data();
        m_stream.level_buf_size = quint32(m_levelBuffer.size());
        m_stream.gzip_flag = IGZIP_ZLIB;
        m_out.resize(std::max<qsizetype>(expectedBytes, 4096));
    }

    bool write(const uchar* data, size_t size, bool last) {
        m_stream.next_in = const_cast<uchar*>(data);
        m_stream.end_of_stream = last ? 1 : 0;
        m_stream.flush = NO_FLUSH;
        while (size > 0) {
            // avail_in is 32 bits wide
            const quint32 piece = quint32(std::min<size_t>(size, 1u << 30));
            m_stream.avail_in = piece;
            size -= piece;
            m_stream.end_of_stream = (last && size == 0) ? 1 : 0;
            if (!run(false))
                return false;
        }
        return !last || run(true);
    }

    QByteArray take() {
        m_out.truncate(qsizetype(m_stream.total_out));
        return std::move(m_out);
    }

private:
    // Deflates what is pending; `finish` also runs until the trailer is out.
    bool run(bool finish) {
        do {
            if (qsizetype(m_stream.total_out) == m_out.size())
                m_out.resize(m_out.size() * 2);
            m_stream.next_out = reinterpret_cast<uchar*>(m_out.data()) + m_stream.total_out;
            m_stream.avail_out =
                quint32(std::min<qsizetype>(m_out.size() - qsizetype(m_stream.total_out), 1 << 30));
            if (isal_deflate(&m_stream) != COMP_OK)
                return false;
        } while (m_stream.avail_in > 0 || (finish && m_stream.internal_state.state != ZSTATE_END));
        return true;
    }

    isal_zstream m_stream{};
    std::vector<uchar> m_levelBuffer;
    QByteArray m_out;
};

QByteArray zlibCompress(const QByteArray& data, int level) {
    ZlibWriter writer(level, data.size() + 64);
    if (!writer.write(reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()), true))
        return {};
    return writer.take();
}

QByteArray encode(const QImage& image, const PngWriteOptions& options) {
    QImage source = image;
    bool alpha = false;
    if (source.hasAlphaChannel()) {
        switch (source.format()) {
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
            break;
        default:
            source = source.convertToFormat(QImage::Format_ARGB32);
            if (source.isNull())
                return {};
        }
        alpha = anyTranslucent(source);
    }
    const int bpp = alpha ? 4 : 3;
    const qsizetype rowBytes = qsizetype(source.width()) * bpp;

    // Rows are filtered a strip at a time and handed to deflate, which keeps
    // its own window: a 4K capture is never held a second time in full.
    const qsizetype rawBytes = qsizetype(source.height()) * (rowBytes + 1);
    ZlibWriter zlib(options.level, rawBytes / 4);
    RowReader reader(source, alpha);
    RowFilter filter(options.filters, rowBytes, bpp);
    const std::vector<uchar> zeros(size_t(rowBytes), 0);
    std::vector<uchar> strip(size_t(stripRows) * size_t(rowBytes + 1));
    const uchar* prev = zeros.data();
    for (int y0 = 0; y0 < source.height(); y0 += stripRows) {
        const int rows = std::min(stripRows, source.height() - y0);
        for (int r = 0; r < rows; ++r) {
            const uchar* cur = reader.row(y0 + r);
            filter(cur, prev, strip.data() + size_t(r) * size_t(rowBytes + 1));
            prev = cur;
        }
        if (!zlib.write(strip.data(), size_t(rows) * size_t(rowBytes + 1),
                        y0 + rows == source.height()))
            return {};
    }
    const QByteArray stream = zlib.take();

    QByteArray png;
    png.reserve(stream.size() + 1024);
    png.append("\x89PNG\r\n\x1a\n", 8);

    QByteArray header = bigEndian({quint32(source.width()), quint32(source.height())});
    header.append(char(8));             // bits per channel
    header.append(char(alpha ? 6 : 2)); // colour type: RGBA or RGB
    header.append(3, '\0');             // deflate, adaptive filtering, no interlace
    appendChunk(png, "IHDR", header);

    const QColorSpace space = image.colorSpace();
    if (space.isValid()) {
        if (space == QColorSpace(QColorSpace::SRgb)) {
            appendChunk(png, "sRGB", QByteArray(1, '\0')); // perceptual intent
        } else if (const QByteArray icc = space.iccProfile(); !icc.isEmpty()) {
            QByteArray chunk("ICC profile");
            chunk.append(2, '\0'); // name terminator, deflate
            chunk.append(zlibCompress(icc, options.level));
            appendChunk(png, "iCCP", chunk);
        }
    }

    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray phys =
            bigEndian({quint32(image.dotsPerMeterX()), quint32(image.dotsPerMeterY())});
        phys.append(char(1)); // unit: metre
        appendChunk(png, "pHYs", phys);
    }

    for (qsizetype at = 0; at < stream.size(); at += idatChunkBytes)
        appendChunk(png, "IDAT", stream.constData() + at,
                    std::min(idatChunkBytes, stream.size() - at));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace

QByteArray encodePng(const QImage& image, const PngWriteOptions& options) {
    if (image.isNull())
        return {};
    try {
        return encode(image, options);
    } catch (const std::bad_alloc&) {
        return {};
    }
}
