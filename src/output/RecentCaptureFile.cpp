// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/RecentCaptureFile.h"

#include "output/PngWriter.h"
#include "output/RecentCaptureMarks.h"

#include <QImage>
#include <QIODevice>
#include <QtEndian>

#include <isa-l/crc.h>

#include <cmath>

namespace {

// Stores a capture as an ordinary PNG whose extra facts sit in text chunks right after IHDR, where
// they can be read without loading the image data. Encoding splices those chunks into a finished
// PNG, and adding a link copies an existing one chunk by chunk behind the new link. Reading walks
// the chunks up to the first IDAT, then checks the file's tail. All three rely on the same header
// check, and the keys tie what is written to what is read.
constexpr char signature[] = "\x89PNG\r\n\x1a\n";
// Given apart from the array, whose own size also counts the closing null.
constexpr qsizetype signatureBytes = 8;
// Signature, then IHDR: length, type, 13 bytes, CRC.
constexpr qsizetype afterHeader = signatureBytes + 4 + 4 + 13 + 4;
// An information chunk larger than this is not one of ours; it is skipped
// unread rather than loaded.
constexpr quint32 largestTextChunk = 64u << 20;

// Files on disk carry these keys: with the time, scale or marks key changed, the reader refuses
// captures kept earlier.
const QByteArray timeKey = QByteArrayLiteral("Tavik.time");
const QByteArray scaleKey = QByteArrayLiteral("Tavik.scale");
const QByteArray marksKey = QByteArrayLiteral("Tavik.marks");
const QByteArray linkKey = QByteArrayLiteral("Tavik.link");
const QByteArray cornerKey = QByteArrayLiteral("Tavik.corner");

quint32 crcOf(const char* bytes, qsizetype size) {
    return crc32_gzip_refl(0, reinterpret_cast<const uchar*>(bytes), quint64(size));
}

void appendBigEndian(QByteArray& out, quint32 value) {
    const quint32 be = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&be), 4);
}

quint32 bigEndianAt(const char* bytes) {
    return qFromBigEndian<quint32>(bytes);
}

// An uncompressed international text chunk: UTF-8, so that text marks in any
// script survive.
QByteArray textChunk(const QByteArray& key, const QByteArray& utf8) {
    QByteArray data = key;
    data.append('\0');
    data.append('\0'); // not compressed
    data.append('\0'); // method
    data.append('\0'); // no language tag
    data.append('\0'); // no translated keyword
    data.append(utf8);
    QByteArray chunk;
    appendBigEndian(chunk, quint32(data.size()));
    chunk.append("iTXt", 4);
    chunk.append(data);
    // A PNG chunk's CRC covers its type and data but not its length, hence the four bytes left
    // out.
    appendBigEndian(chunk, crcOf(chunk.constData() + 4, chunk.size() - 4));
    return chunk;
}

// Once this holds, callers may cut at byte 33 (8 + 4 + 4 + 13 + 4) and find the width at 16 and
// the height at 20.
bool startsWithHeader(const QByteArray& png) {
    return png.size() >= afterHeader && png.startsWith(QByteArray(signature, signatureBytes)) &&
           png.mid(signatureBytes + 4, 4) == "IHDR" &&
           bigEndianAt(png.constData() + signatureBytes) == 13;
}

// The key and text of an iTXt chunk's data, when it is uncompressed.
std::optional<std::pair<QByteArray, QByteArray>> textOf(const QByteArray& data) {
    const qsizetype keyEnd = data.indexOf('\0');
    if (keyEnd <= 0 || data.size() < keyEnd + 3 || data[keyEnd + 1] != '\0')
        return std::nullopt;
    // With the ten-letter key "Tavik.time" the key ends at 10, the compression flag is at 11 and
    // the method at 12; the empty language tag ends at 13, the empty translated keyword at 14, and
    // the text starts at 15.
    const qsizetype languageEnd = data.indexOf('\0', keyEnd + 3);
    const qsizetype translatedEnd = languageEnd < 0 ? -1 : data.indexOf('\0', languageEnd + 1);
    if (translatedEnd < 0)
        return std::nullopt;
    return std::pair{data.left(keyEnd), data.mid(translatedEnd + 1)};
}

} // namespace

QByteArray encodeRecentCapture(const QImage& pixels, const RecentCaptureInfo& info) {
    const QByteArray png = encodePng(pixels);
    // Also catches the empty array that encodePng returns on failure.
    if (!startsWithHeader(png))
        return {};
    // Seventeen significant digits let a double read back as exactly the same value.
    QByteArray chunks = textChunk(timeKey, info.time.toUTC().toString(Qt::ISODateWithMs).toUtf8()) +
                        textChunk(scaleKey, QByteArray::number(info.scale, 'g', 17)) +
                        textChunk(marksKey, marksToJson(info.marks)) +
                        textChunk(cornerKey, QByteArray::number(info.corner.x(), 'g', 17) + ' ' +
                                                 QByteArray::number(info.corner.y(), 'g', 17));
    if (!info.link.isEmpty())
        chunks += textChunk(linkKey, info.link.toEncoded());
    QByteArray out;
    out.reserve(png.size() + chunks.size());
    // The text must come before the first IDAT, where the reader stops looking.
    out.append(png.constData(), afterHeader);
    out.append(chunks);
    out.append(png.constData() + afterHeader, png.size() - afterHeader);
    return out;
}

std::optional<QByteArray> withRecentCaptureLink(const QByteArray& png, const QUrl& link) {
    if (!startsWithHeader(png))
        return std::nullopt;
    QByteArray out = png.left(afterHeader);
    out.append(textChunk(linkKey, link.toEncoded()));
    // Copies every chunk but an older link, checking each one's length on the way.
    qsizetype at = afterHeader;
    bool ended = false;
    // Twelve bytes are the least a chunk takes: length, type and CRC around no data.
    while (at + 12 <= png.size()) {
        const quint32 length = bigEndianAt(png.constData() + at);
        const qsizetype whole = 12 + qsizetype(length);
        if (length > quint32(png.size()) || at + whole > png.size())
            return std::nullopt;
        const QByteArray type = png.mid(at + 4, 4);
        // The null is part of the comparison, so a longer key that merely begins with the link's
        // is kept.
        const bool oldLink =
            type == "iTXt" && png.mid(at + 8, linkKey.size() + 1) == linkKey + '\0';
        if (!oldLink)
            out.append(png.constData() + at, whole);
        at += whole;
        // Bytes after the end marker are not carried over.
        if (type == "IEND") {
            ended = true;
            break;
        }
    }
    if (!ended)
        return std::nullopt;
    return out;
}

// Needs a device that can seek, positioned at the start of the PNG.
std::optional<RecentCaptureInfo> readRecentCaptureInfo(QIODevice& file) {
    const QByteArray head = file.read(afterHeader);
    if (!startsWithHeader(head))
        return std::nullopt;
    RecentCaptureInfo info;
    // The mask keeps the int from going negative; a zero side is refused further down.
    info.pixelSize = QSize(int(bigEndianAt(head.constData() + 16) & 0x7fffffff),
                           int(bigEndianAt(head.constData() + 20) & 0x7fffffff));
    std::optional<QDateTime> time;
    std::optional<double> scale;
    std::optional<QList<Annotation>> marks;
    for (;;) {
        const QByteArray chunkHead = file.read(8);
        if (chunkHead.size() != 8)
            return std::nullopt;
        const quint32 length = bigEndianAt(chunkHead.constData());
        const QByteArray type = chunkHead.mid(4);
        if (type == "IDAT" || type == "IEND")
            break;
        if (type != "iTXt" || length > largestTextChunk) {
            // The extra four bytes are the chunk's CRC.
            if (!file.seek(file.pos() + qint64(length) + 4))
                return std::nullopt;
            continue;
        }
        const QByteArray data = file.read(length);
        const QByteArray crc = file.read(4);
        if (data.size() != qsizetype(length) || crc.size() != 4 ||
            bigEndianAt(crc.constData()) != crcOf((type + data).constData(), data.size() + 4))
            return std::nullopt;
        // Compressed or malformed text is passed over, whereas a wrong CRC refuses the whole file.
        const auto text = textOf(data);
        if (!text)
            continue;
        const auto& [key, value] = *text;
        if (key == timeKey) {
            time = QDateTime::fromString(QString::fromUtf8(value), Qt::ISODateWithMs);
        } else if (key == scaleKey) {
            bool ok = false;
            const double s = value.toDouble(&ok);
            // NaN and infinity fail this range too; a scale that was never set refuses the file
            // after the loop.
            if (ok && s > 0 && s <= 16)
                scale = s;
        } else if (key == marksKey) {
            marks = marksFromJson(value);
        } else if (key == cornerKey) {
            // value() gives an empty array for a missing part, which then fails to parse; a bad
            // corner is ignored and the capture still loads.
            const QList<QByteArray> xy = value.split(' ');
            bool xOk = false;
            bool yOk = false;
            const double x = xy.value(0).toDouble(&xOk);
            const double y = xy.value(1).toDouble(&yOk);
            if (xy.size() == 2 && xOk && yOk && std::abs(x) < 1e6 && std::abs(y) < 1e6)
                info.corner = QPointF(x, y);
        } else if (key == linkKey) {
            info.link = QUrl::fromEncoded(value, QUrl::StrictMode);
        }
    }
    // Corner and link may be missing, the other facts may not.
    if (!time || !time->isValid() || !scale || !marks || info.pixelSize.isEmpty())
        return std::nullopt;
    // A file cut short (a full disk, a crash where the file system kept the
    // name but not all of the bytes) ends anywhere but at the end marker.
    const qint64 size = file.size();
    // The end chunk is always the same twelve bytes: zero length, type and a fixed CRC. Comparing
    // them finds a cut file without reading the image data in between.
    if (size < 12 || !file.seek(size - 12) ||
        file.read(12) != QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12))
        return std::nullopt;
    info.time = *time;
    info.scale = *scale;
    info.marks = std::move(*marks);
    return info;
}
