// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextPage.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace {

// Draws lines of text into one tall image on a fixed character grid and hands out crops of it as
// viewport frames. The static generator makes the sample lines, the constructor paints them once,
// and the frame methods only copy rows from that image. There is no outside source of randomness,
// so the same lines and options give the same pixels.
constexpr int cellWidth = 6;
constexpr int cellHeight = 11;
constexpr int margin = 4;

// The character's own bitmap: a dozen or so ink pixels in its 6 x 11 cell,
// the same every time, different for every character. '#' is solid, as a bar
// of them is in a terminal.
void drawCell(QImage& image, int x, int y, QChar ch, QRgb ink) {
    if (ch.isSpace())
        return;
    // A new generator seeded by the character alone makes its bitmap independent of place and of
    // what was drawn before; the product wraps at 32 bits.
    QRandomGenerator rng(ch.unicode() * 2654435761u);
    // The outer rows and the last column stay blank, so neighbouring characters never touch.
    for (int r = 1; r < cellHeight - 1; ++r)
        for (int c = 0; c < cellWidth - 1; ++c)
            if (ch == u'#' || rng.bounded(5) < 2)
                image.setPixel(x + c, y + r, ink);
}

} // namespace

QStringList TextPage::lines(Kind kind, int count) {
    QStringList out;
    static const QStringList block{
        QStringLiteral("    if (!ready) {"),
        QStringLiteral("        queue.push_back(item);"),
        QStringLiteral("        return false;"),
        QStringLiteral("    }"),
    };
    // One pass may add several lines, so the list can grow past count and is cut back at the end.
    // For code, passes 0 and 1 give 10 and 8 lines.
    for (int i = 0; out.size() < count; ++i) {
        switch (kind) {
        case Kind::log:
            out << QStringLiteral("%1 INFO worker request served id=%2 t=12:%3:%4 %5")
                       .arg(i, 4, 10, QLatin1Char('0'))
                       .arg((i * 2654435761u) & 0xffff, 4, 16, QLatin1Char('0'))
                       .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(i % 60, 2, 10, QLatin1Char('0'))
                       .arg(QString(i % 7 + 3, QLatin1Char('#')));
            break;
        case Kind::numberedList:
            out << QStringLiteral("%1. The quick brown fox jumps over the lazy dog %2")
                       .arg(i + 1, 3)
                       .arg(QString(i % 40, QLatin1Char('#')));
            break;
        case Kind::code:
            // Four functions in five are called step0, so their text repeats exactly.
            out << QStringLiteral("bool step%1(Item item) {").arg(i % 5 == 4 ? i : 0);
            out << block;
            out << QStringLiteral("    return true;") << QStringLiteral("}") << QString();
            if (i % 3 == 0)
                out << QString() << QString();
            break;
        case Kind::identicalButOne:
            out << (i == count / 2 ? QStringLiteral("this line is the only other one")
                                   : QStringLiteral("every line of this page is the same"));
            break;
        }
    }
    out.erase(out.begin() + count, out.end());
    return out;
}

TextPage::TextPage(const QStringList& lines, const Options& options)
    : m_pitch(cellHeight + options.lineGap) {
    const QRgb paper = options.dark ? 0xff1e1e1e : 0xfffdfdfd;
    const QRgb ink = options.dark ? 0xffd0d0d0 : 0xff202020;
    m_content =
        QImage(options.width, m_pitch * int(lines.size()) + margin * 2, QImage::Format_RGB32);
    m_content.fill(paper);
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const int y = margin + int(l) * m_pitch;
        for (qsizetype c = 0; c < lines[l].size(); ++c) {
            const int x = margin + int(c) * cellWidth;
            // Text is cut, not wrapped: width 480 holds 78 characters.
            if (x + cellWidth > options.width - margin)
                break;
            drawCell(m_content, x, y, lines[l][c], ink);
        }
    }
}

int TextPage::linePitch() const {
    return m_pitch;
}

// Rows past the end of the page come back as 0 pixels.
QImage TextPage::frame(int frameHeight, int scrollY) const {
    return m_content.copy(0, scrollY, m_content.width(), frameHeight);
}

QImage TextPage::tornFrame(int frameHeight, int fromY, int toY) const {
    QImage torn = frame(frameHeight, toY);
    const QImage before = frame(frameHeight, fromY);
    // Moving from 100 to 140 in a 300 row frame leaves rows 260 to 299 old. An upward move gives
    // 0, hence a plain frame.
    const int moved = std::clamp(toY - fromY, 0, frameHeight);
    for (int r = frameHeight - moved; r < frameHeight; ++r)
        std::memcpy(torn.scanLine(r), before.constScanLine(r), size_t(torn.bytesPerLine()));
    return torn;
}
