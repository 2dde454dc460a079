// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyntheticPage.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Paints a random page once and then cuts pictures out of it by copying rows. The constructor
// sends one random generator through the content, header and footer drawing in turn, so the same
// options repeat the same draws. Viewport frames and the expected stitched image both come from
// those stored images, which lets a test compare them pixel by pixel. The stored images and the
// results share one 32-bit format and the page width, because rows are copied as raw bytes. The
// two free functions at the end turn steps into scroll positions and describe where two images
// differ.
constexpr QRgb paper = 0xfffcfcfc;
constexpr int scrollBarWidth = 12;

// One text line: words of glyphs made of stems, bars and bowls, like a font
// without being one, so that no two lines look alike.
void drawTextLine(QPainter& p, QRandomGenerator& rng, int left, int right, int top, int xHeight,
                  QColor ink) {
    int x = left;
    // The baseline lies one and a half x-heights below top, so a tall glyph starts exactly at top
    // and a descender ends half an x-height lower. With top 8 and xHeight 6 the baseline is 17,
    // tall glyphs start at 8 and descenders end before row 20, so a line takes 2 x xHeight rows.
    const int baseline = top + xHeight + xHeight / 2;
    while (x < right - 10) {
        const int letters = rng.bounded(2, 9);
        // The edge is tested for each glyph as well as each word. A glyph is at most 8 wide and
        // starts before right - 8, so it ends before right.
        for (int l = 0; l < letters && x < right - 8; ++l) {
            const int w = rng.bounded(4, 9);
            const bool tall = rng.bounded(4) == 0;
            const bool descender = !tall && rng.bounded(6) == 0;
            const int glyphTop = baseline - (tall ? xHeight * 3 / 2 : xHeight);
            const int glyphBottom = baseline + (descender ? xHeight / 2 : 0);
            switch (rng.bounded(4)) {
            case 0: // stem and bowl
                // The stems take ink directly, but the ellipses are outlined with the painter's
                // pen and filled with its brush. The caller must therefore set the pen to the same
                // ink and leave no brush set.
                p.fillRect(x, glyphTop, 1 + rng.bounded(2), glyphBottom - glyphTop, ink);
                p.drawEllipse(x, baseline - xHeight, w, xHeight - 1);
                break;
            case 1: // bowl
                p.drawEllipse(x, baseline - xHeight, w, xHeight - 1);
                break;
            case 2: // two stems and a bar
                p.fillRect(x, glyphTop, 1, glyphBottom - glyphTop, ink);
                p.fillRect(x + w - 1, baseline - xHeight, 1, xHeight, ink);
                p.fillRect(x, baseline - xHeight + rng.bounded(xHeight), w, 1, ink);
                break;
            default: // crossed stem
                p.fillRect(x + w / 2, glyphTop, 1 + rng.bounded(2), glyphBottom - glyphTop, ink);
                p.fillRect(x, glyphTop + rng.bounded(glyphBottom - glyphTop), w, 1, ink);
                break;
            }
            // An ellipse of width w outlined by a one pixel pen covers w + 1 columns, so the
            // advance starts from w + 1.
            x += w + 1 + rng.bounded(2);
        }
        x += rng.bounded(4, 9); // word gap
    }
}

// Expects a painter without a pen, or the circles would get outlines. Circle centres lie inside
// the box but the circles may spill over its edges, onto whatever is there already.
void drawPicture(QPainter& p, QRandomGenerator& rng, const QRect& box) {
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromHsv(rng.bounded(360), 120, 220));
    gradient.setColorAt(1, QColor::fromHsv(rng.bounded(360), 200, 90));
    p.fillRect(box, gradient);
    for (int i = 0; i < 14; ++i) {
        // The upper bound is exclusive and is kept at 9 or more so that the range is never empty;
        // a box 50 rows high gives diameters 8 to 24.
        const int d = rng.bounded(8, std::max(9, box.height() / 2));
        p.setBrush(QColor::fromHsv(rng.bounded(360), rng.bounded(60, 255), rng.bounded(40, 255)));
        p.drawEllipse(box.left() + rng.bounded(box.width()) - d / 2,
                      box.top() + rng.bounded(box.height()) - d / 2, d, d);
    }
    // The bowls of later text lines are drawn with the same painter and would be filled with the
    // last circle's colour if the brush stayed.
    p.setBrush(Qt::NoBrush);
}

QImage drawContent(int width, int height, QRandomGenerator& rng) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(paper);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    const int margin = 12;
    int y = 8;
    // Each branch moves y down by at least a few rows, so the loop ends. The last item may run
    // over the bottom edge, where the painter clips it.
    while (y < height) {
        const int kind = rng.bounded(10);
        if (kind < 6) { // paragraph
            const int xHeight = rng.bounded(6, 10);
            // Glyphs take 2 x xHeight rows, so 4 to 7 blank rows remain between lines.
            const int lineHeight = xHeight * 2 + rng.bounded(4, 8);
            const QColor ink =
                QColor::fromRgb(rng.bounded(10, 90), rng.bounded(10, 90), rng.bounded(10, 110));
            const int lines = rng.bounded(2, 9);
            for (int l = 0; l < lines && y < height; ++l, y += lineHeight) {
                p.setPen(ink);
                // The last line of a paragraph stops after two thirds of the text width: with
                // width 360 it ends at 12 + 224 = 236 and the others at 348.
                const int right =
                    l + 1 == lines ? margin + (width - 2 * margin) * 2 / 3 : width - margin;
                drawTextLine(p, rng, margin, right, y, xHeight, ink);
                p.setPen(Qt::NoPen);
            }
            y += rng.bounded(6, 28); // paragraph gap
        } else if (kind < 9) {       // picture
            const int h = rng.bounded(50, 180);
            // The width must exceed both margins together, or this range is empty. At width 360
            // pictures are 112 to 335 wide, and the random left edge on the next line keeps them
            // between the margins.
            const int w = rng.bounded((width - 2 * margin) / 3, width - 2 * margin);
            drawPicture(p, rng, QRect(margin + rng.bounded(width - 2 * margin - w + 1), y, w, h));
            y += h + rng.bounded(8, 24);
        } else { // rule between sections
            p.fillRect(margin, y, width - 2 * margin, 1 + rng.bounded(2), QColor(200, 200, 206));
            y += rng.bounded(10, 30);
        }
    }
    return image;
}

// Cards `period` rows apart: one card drawn once and repeated, each with a title
// line of its own unless they are to be equal.
QImage drawSections(int width, int height, int period, bool titlesDiffer, QRandomGenerator& rng) {
    QImage card(width, period, QImage::Format_RGB32);
    card.fill(paper);
    {
        // The inner scope ends this painter before the finished card is drawn into the page.
        QPainter p(&card);
        p.setPen(Qt::NoPen);
        const int gap = std::max(4, period / 12);
        p.fillRect(8, gap, width - 16, period - gap, QColor(255, 255, 255));
        p.fillRect(8, period - 1, width - 16, 1, QColor(210, 210, 216));
        // The height leaves one gap above the card, a title strip of 20 rows plus a gap, and one
        // gap below the body. A period of 212 has a gap of 17, so the body is 141 rows high,
        // starts at row 54 and ends before row 195. The lower limit of 1 keeps the image from
        // being empty for short periods.
        const QImage body = drawContent(width - 40, std::max(1, period - 3 * gap - 20), rng);
        p.drawImage(20, gap + 20 + gap, body);
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(paper);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    const int titleTop = std::max(4, period / 12) + 4;
    for (int y = 0, index = 0; y < height; y += period, ++index) {
        p.drawImage(0, y, card);
        // Titles draw from a generator seeded by the card's index, not from the shared one, so
        // switching them off changes neither the card nor the bands drawn after it.
        if (!titlesDiffer)
            continue;
        // A short title of its own: a few glyphs on the card's title line.
        QRandomGenerator title(quint32(index * 7919 + 17));
        const QColor ink(30, 40, 90);
        p.setPen(ink);
        drawTextLine(p, title, 20, 20 + 40 + int(title.bounded(60)), y + titleTop, 6, ink);
        p.setPen(Qt::NoPen);
    }
    return image;
}

QImage drawBand(int width, int height, QColor background, QRandomGenerator& rng) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    // A height of 0, the default, makes a null image, on which no painter can start. Returning
    // here also leaves the generator where it was.
    if (height < 4)
        return image;
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.fillRect(0, height - 1, width, 1, background.darker(160));
    const int xHeight = std::min(8, height / 3);
    // The ink contrasts with the background: the default header has lightness 234 and gets dark
    // ink, while QColor(20, 24, 32) has 26 and gets light ink.
    const QColor ink = background.lightness() > 128 ? QColor(40, 44, 60) : QColor(245, 245, 250);
    p.setPen(ink);
    drawTextLine(p, rng, 16, width / 2, (height - xHeight * 2) / 2, xHeight, ink);
    p.setPen(Qt::NoPen);
    p.fillRect(width - 60, height / 4, 40, height / 2, background.lighter(140));
    return image;
}

// Copies whole rows as bytes with no check of its own, so both images need the same width and
// format and the ranges must lie inside them. With rows at 0 neither image is touched, which is
// what lets an absent band be a null image.
void paste(QImage& target, int y, const QImage& source, int sourceY, int rows) {
    for (int r = 0; r < rows; ++r)
        std::copy_n(source.constScanLine(sourceY + r), source.bytesPerLine(),
                    target.scanLine(y + r));
}

} // namespace

SyntheticPage::SyntheticPage(const Options& options) : m_options(options) {
    QRandomGenerator rng(options.seed);
    // The content is drawn before the bands, so pages that differ only in their bands have the
    // same content.
    m_content = options.sectionHeight > 0
                    ? drawSections(options.width, options.contentHeight, options.sectionHeight,
                                   options.titlesDiffer, rng)
                    : drawContent(options.width, options.contentHeight, rng);
    m_header = drawBand(options.width, options.headerHeight, options.headerColor, rng);
    m_footer = drawBand(options.width, options.footerHeight, options.footerColor, rng);
}

QImage SyntheticPage::frame(int frameHeight, int scrollY) const {
    const int header = m_options.headerHeight;
    const int footer = m_options.footerHeight;
    const int view = frameHeight - header - footer;
    // The view must lie wholly inside the content. A frame of 480 rows with bands of 44 and 36
    // shows 400 rows, so 1160 content rows allow positions 0 to 760.
    Q_ASSERT(view > 0 && scrollY >= 0 && scrollY + view <= m_options.contentHeight);
    // The new image is uninitialised; the three pastes fill it because header, view and footer add
    // up to frameHeight.
    QImage image(m_options.width, frameHeight, QImage::Format_RGB32);
    paste(image, 0, m_header, 0, header);
    paste(image, header, m_content, scrollY, view);
    paste(image, header + view, m_footer, 0, footer);
    if (m_options.scrollBar) {
        QPainter p(&image);
        const int x = m_options.width - scrollBarWidth;
        p.fillRect(x, header, scrollBarWidth, view, QColor(236, 236, 236));
        // The thumb is to the view as the view is to the content, but at least 20 rows. A view of
        // 480 over 2000 rows gives 115, and at scrollY 288 the thumb starts 365 x 288 / 1520 = 69
        // rows below the header. The content must be taller than the view, since their difference
        // is the divisor.
        const int thumb = std::max(20, view * view / m_options.contentHeight);
        const int top = header + (view - thumb) * scrollY / (m_options.contentHeight - view);
        p.fillRect(x + 2, top, scrollBarWidth - 4, thumb, QColor(120, 120, 120));
    }
    return image;
}

QList<QImage> SyntheticPage::frames(int frameHeight, const QList<int>& scrollYs) const {
    QList<QImage> result;
    for (int y : scrollYs)
        result.append(frame(frameHeight, y));
    return result;
}

QImage SyntheticPage::truth(int frameHeight, const QList<int>& keptScrollYs) const {
    const int header = m_options.headerHeight;
    const int footer = m_options.footerHeight;
    const int lastScrollY = keptScrollYs.isEmpty() ? 0 : keptScrollYs.last();
    // Content rows from 0 to the end of the last frame's view. Positions 0, 100 and 250 with 480
    // rows and bands of 44 and 36 give 650, and 44 + 650 + 36 is the image height of 730.
    const int rows = lastScrollY + frameHeight - header - footer;
    QImage image(m_options.width, frameHeight + lastScrollY, QImage::Format_RGB32);
    paste(image, 0, m_header, 0, header);
    paste(image, header, m_content, 0, rows);
    paste(image, header + rows, m_footer, 0, footer);
    if (m_options.scrollBar) {
        QPainter p(&image);
        const int x = m_options.width - scrollBarWidth;
        for (qsizetype k = 0; k < keptScrollYs.size(); ++k) {
            // Content rows from this frame's scroll position to the next one's.
            const int y = keptScrollYs[k];
            // A frame supplies the bar only down to where the next one starts, because the newer
            // frame shows the rows from there on. This needs positions that rise by no more than
            // the view height.
            const int end = k + 1 < keptScrollYs.size() ? keptScrollYs[k + 1] : rows;
            const QImage shown = frame(frameHeight, y);
            p.drawImage(QPoint(x, header + y), shown,
                        QRect(x, header, scrollBarWidth, std::min(end, rows) - y));
        }
    }
    return image;
}

QList<int> scrollPositions(const QList<int>& steps) {
    // The braces make a list holding one 0, so the result has one entry more than steps: 40 and 60
    // give 0, 40, 100, and no steps give just 0.
    QList<int> positions{0};
    for (int step : steps)
        positions.append(positions.last() + step);
    return positions;
}

QString pixelDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    // One common format lets images of different formats be compared by bytes. Only width x 4
    // bytes of each row count, so padding is left out.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int first = -1;
    int last = -1;
    for (int y = 0; y < a.height(); ++y) {
        if (std::equal(a.constScanLine(y), a.constScanLine(y) + a.width() * 4, e.constScanLine(y)))
            continue;
        if (first < 0)
            first = y;
        // The result spans the first to the last differing row; rows between them may be equal, as
        // when only rows 3 and 90 differ and it says 3..90.
        last = y;
    }
    return first < 0 ? QString() : QStringLiteral("rows %1..%2 differ").arg(first).arg(last);
}
