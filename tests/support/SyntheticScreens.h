// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screen-like test pictures made in code, so that the PNG tests and the
// benchmark encode what a capture really holds: antialiased text in rows,
// window chrome, flat areas, gradients, and optionally a large photo whose
// pixels are noisy. Drawing text needs a QGuiApplication (fonts).

#include "annotation/Fonts.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <random>

namespace synthetic {

// Builds fake desktops by painting layers back to front on one image. The functions at the end of
// the namespace create the image, put a Painter on it in an inner scope, call the parts in
// stacking order and return the finished picture. All parts share one QPainter, whose font, pen
// and brush carry over from call to call, so a part has to set what it uses. They also share one
// seeded random generator, so an added, removed or moved random draw changes the content of
// everything painted after it.
class Painter final {
public:
    // Keeps a reference to the image and an active QPainter on it, so the image must outlive this
    // object and should not be handed on before it is destroyed.
    Painter(QImage& image, quint32 seed) : m_image(image), m_p(&image), m_rng(seed) {
        m_p.setRenderHint(QPainter::Antialiasing);
        m_p.setRenderHint(QPainter::TextAntialiasing);
    }

    // Both ends are included, so uniform(0, 9) == 0 is a one in ten chance. lo must not be greater
    // than hi.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // Draws one random number per word, repeats allowed, and joins the words with single spaces. A
    // count of 0 gives an empty string.
    QString words(int count) {
        static const char* const pool[] = {
            "the",   "capture", "window",    "settings", "upload", "of",     "image", "Open",
            "file",  "return",  "const",     "auto",     "QImage", "select", "area",  "and",
            "to",    "menu",    "screen",    "value",    "for",    "is",     "with",  "Tavik",
            "12:45", "2048",    "README.md", "width",    "height"};
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i)
                text += QLatin1Char(' ');
            // The - 1 is needed because uniform() can return its upper end, which would otherwise
            // index one past the pool.
            text += QLatin1String(pool[uniform(0, int(std::size(pool)) - 1)]);
        }
        return text;
    }

    // Most desktops show a photograph behind the windows.
    void wallpaper() { photo(m_image.rect(), 2.f); }

    // Some a plain gradient.
    void gradientWallpaper() {
        // Takes nothing from the random generator, unlike the photo wallpaper, so the same seed
        // gives different window contents with each of the two.
        QLinearGradient g(0, 0, m_image.width(), m_image.height());
        g.setColorAt(0, QColor(38, 70, 120));
        g.setColorAt(0.6, QColor(92, 60, 130));
        g.setColorAt(1, QColor(200, 120, 90));
        m_p.fillRect(m_image.rect(), g);
    }

    void panel() {
        const QRect bar(0, 0, m_image.width(), 36);
        m_p.fillRect(bar, QColor(30, 30, 34));
        m_p.setFont(uiFont(14, QFont::DemiBold));
        m_p.setPen(Qt::white);
        int x = 16;
        for (int i = 0; i < 6; ++i) {
            const QString item = words(1);
            m_p.drawText(QPoint(x, 24), item);
            // Steps by the measured width of the word plus a 30 pixel gap, so items do not overlap
            // whatever words were drawn.
            x += 30 + m_p.fontMetrics().horizontalAdvance(item);
        }
        m_p.drawText(QPoint(m_image.width() - 120, 24), QStringLiteral("09:41"));
    }

    // A document-like window: title bar, toolbar, sidebar, rows of text.
    void documentWindow(const QRect& frame) {
        // chrome() has to come first: its shadow layers also darken the inside of the frame, and
        // the body fill below covers that.
        chrome(frame);
        // 72 is the 36 pixel title bar plus the 36 pixel toolbar that chrome() paints. The code
        // and table windows start their bodies at the same offset.
        const QRect body = frame.adjusted(0, 72, 0, 0);
        m_p.fillRect(body, QColor(250, 250, 250));
        const QRect side(body.left(), body.top(), 260, body.height());
        m_p.fillRect(side, QColor(236, 238, 242));
        m_p.setFont(uiFont(13, QFont::Normal));
        m_p.setPen(QColor(60, 60, 70));
        for (int y = side.top() + 28; y < side.bottom() - 10; y += 26) {
            // About one row in ten is shown as selected. The bar is as tall as the row step, 26,
            // and is filled before the text so that the text stays visible.
            if (uniform(0, 9) == 0)
                m_p.fillRect(QRect(side.left() + 6, y - 18, side.width() - 12, 26),
                             QColor(0, 110, 230));
            m_p.drawText(QPoint(side.left() + 36, y), words(uniform(1, 3)));
            m_p.fillRect(QRect(side.left() + 14, y - 13, 14, 12), QColor(120, 140, 170));
        }
        int y = body.top() + 48;
        const int left = side.right() + 40;
        while (y < body.bottom() - 20) {
            const bool heading = uniform(0, 12) == 0;
            m_p.setFont(uiFont(heading ? 24 : 15, heading ? QFont::Bold : QFont::Normal));
            m_p.setPen(heading ? QColor(20, 20, 20) : QColor(40, 40, 40));
            // Allows about 70 pixels a word. In a frame 1800 wide, left is 299 pixels in, so (1799
            // - 299 - 40) / 70 gives 20 and a row gets 10 to 20 words. The lower limit of 1 keeps
            // the range valid in a narrow frame, where a row may then be empty.
            const int maxWords = std::max(1, (body.right() - left - 40) / 70);
            m_p.drawText(QPoint(left, y), words(heading ? 3 : uniform(maxWords / 2, maxWords)));
            y += heading ? 44 : 24;
            if (uniform(0, 7) == 0)
                y += 20; // paragraph gap
        }
    }

    // A dark code editor: syntax-coloured tokens, line numbers, a gutter.
    void codeWindow(const QRect& frame) {
        chrome(frame);
        const QRect body = frame.adjusted(0, 72, 0, 0);
        m_p.fillRect(body, QColor(30, 32, 38));
        m_p.fillRect(QRect(body.left(), body.top(), 64, body.height()), QColor(36, 38, 46));
        const QColor colours[] = {QColor(220, 220, 220), QColor(198, 120, 221),
                                  QColor(97, 175, 239),  QColor(152, 195, 121),
                                  QColor(229, 192, 123), QColor(120, 130, 140)};
        QFont mono = uiFont(14, QFont::Normal);
        mono.setStyleHint(QFont::Monospace);
        m_p.setFont(mono);
        int line = 1;
        for (int y = body.top() + 22; y < body.bottom() - 6; y += 21, ++line) {
            m_p.setPen(QColor(110, 115, 125));
            m_p.drawText(QPoint(body.left() + 12, y), QString::number(line));
            // Text starts 20 pixels past the 64 pixel gutter, indented by zero to three steps of
            // 28.
            int x = body.left() + 84 + 28 * uniform(0, 3);
            // Zero tokens leaves a blank line that still has its number.
            const int tokens = uniform(0, 8);
            // Nothing clips the text to the window, so a new token starts only while more than 100
            // pixels are left on the right.
            for (int t = 0; t < tokens && x < body.right() - 100; ++t) {
                const QString token = words(1);
                m_p.setPen(colours[uniform(0, 5)]);
                m_p.drawText(QPoint(x, y), token);
                x += m_p.fontMetrics().horizontalAdvance(token + QLatin1Char(' '));
            }
        }
    }

    // A table with a grid, zebra rows and a few coloured status cells.
    void tableWindow(const QRect& frame) {
        chrome(frame);
        const QRect body = frame.adjusted(0, 72, 0, 0);
        m_p.fillRect(body, Qt::white);
        m_p.setFont(uiFont(13, QFont::Normal));
        // Integer division may leave a few pixels without a column at the right: a width of 1700
        // gives six columns of 283 and 2 pixels over.
        const int columns = 6, colWidth = body.width() / columns;
        // The limit lets only whole rows in: with a body 928 high, the last of 33 rows starts at
        // 896 and ends at 923.
        for (int row = 0, y = body.top(); y < body.bottom() - 28; ++row, y += 28) {
            if (row % 2)
                m_p.fillRect(QRect(body.left(), y, body.width(), 28), QColor(245, 247, 250));
            for (int c = 0; c < columns; ++c) {
                const QRect cell(body.left() + c * colWidth, y, colWidth, 28);
                // The fifth column holds the status cells; row 0 is the header and gets no colour.
                if (c == 4 && row > 0)
                    m_p.fillRect(cell.adjusted(8, 6, -8, -6),
                                 uniform(0, 1) ? QColor(210, 245, 220) : QColor(255, 225, 220));
                m_p.setPen(QColor(225, 228, 232));
                m_p.drawLine(cell.topRight(), cell.bottomRight());
                m_p.setPen(row == 0 ? QColor(0, 0, 0) : QColor(50, 50, 60));
                m_p.drawText(cell.adjusted(10, 0, -4, 0), Qt::AlignVCenter,
                             row == 0 ? words(1) : words(uniform(1, 2)));
            }
            m_p.setPen(QColor(225, 228, 232));
            m_p.drawLine(body.left(), y + 27, body.right(), y + 27);
        }
    }

    // A photograph stand-in: soft coloured shapes under sensor-like noise.
    void photo(const QRect& area, float noiseLevel = 5.f) {
        // A separate image cuts the blobs off at the edge of the area and keeps the noise away
        // from pixels already on the desktop.
        QImage photo(area.size(), QImage::Format_RGB32);
        QPainter pp(&photo);
        pp.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, area.height());
        sky.setColorAt(0, QColor(110, 160, 220));
        sky.setColorAt(0.55, QColor(230, 200, 170));
        sky.setColorAt(1, QColor(70, 90, 50));
        pp.fillRect(photo.rect(), sky);
        for (int i = 0; i < 60; ++i) {
            // Centres lie in the lower two thirds, leaving the top of the sky mostly clear. Radii
            // are in pixels and do not shrink with a smaller area.
            const QPointF c(uniform(0, area.width()), uniform(area.height() / 3, area.height()));
            const int r = uniform(40, 400);
            QRadialGradient blob(c, r);
            const QColor colour(uniform(20, 200), uniform(50, 180), uniform(20, 120), 200);
            blob.setColorAt(0, colour);
            // Fades to full transparency at the radius, so the ellipse shows no hard edge.
            blob.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
            pp.setPen(Qt::NoPen);
            pp.setBrush(blob);
            pp.drawEllipse(c, r, r);
        }
        // Painting has to be finished before the loop below writes to the pixels directly.
        pp.end();
        std::normal_distribution<float> noise(0.f, noiseLevel);
        for (int y = 0; y < photo.height(); ++y) {
            auto* px = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                // One noise value serves all three channels, so the grain changes brightness more
                // than hue.
                const int n = int(std::lround(noise(m_rng)));
                // Without the clamp, qRgb would keep only the low eight bits: 250 + 10 = 260 would
                // turn into 4, a dark speck in a bright area.
                auto ch = [n](int v) { return std::clamp(v + n, 0, 255); };
                // Green gets a small extra offset that follows the column: x = 0, 1, 2 gives -1,
                // 0, +1.
                px[x] = qRgb(ch(qRed(px[x])), ch(qGreen(px[x]) + (x * 7 + y * 3) % 3 - 1),
                             ch(qBlue(px[x])));
            }
        }
        m_p.drawImage(area.topLeft(), photo);
    }

    void dock() {
        // The size is fixed and not scaled with the image. Ten icons at a step of 88 end at 20 + 9
        // * 88 + 60 = 872, inside the 900. An image narrower than that cuts off both ends.
        const int w = 900, h = 80;
        const QRect bar((m_image.width() - w) / 2, m_image.height() - h - 10, w, h);
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(QColor(255, 255, 255, 90));
        m_p.drawRoundedRect(bar, 20, 20);
        for (int i = 0; i < 10; ++i) {
            m_p.setBrush(QColor::fromHsv(uniform(0, 359), 160, 220));
            m_p.drawRoundedRect(QRect(bar.left() + 20 + i * 88, bar.top() + 10, 60, 60), 14, 14);
        }
    }

private:
    // Paints the shadow and the top 72 pixels only; the caller must fill the rest of the frame. It
    // leaves font, pen and brush changed.
    void chrome(const QRect& frame) {
        // shadow, then the title bar and a toolbar with buttons
        for (int i = 1; i <= 12; ++i)
            m_p.fillRect(frame.adjusted(-i, -i + 4, i, i + 4), QColor(0, 0, 0, 6));
        QLinearGradient title(0, frame.top(), 0, frame.top() + 36);
        title.setColorAt(0, QColor(232, 232, 232));
        title.setColorAt(1, QColor(214, 214, 214));
        m_p.fillRect(QRect(frame.left(), frame.top(), frame.width(), 36), title);
        m_p.setPen(Qt::NoPen);
        const QColor lights[] = {QColor(255, 95, 86), QColor(255, 189, 46), QColor(39, 201, 63)};
        for (int i = 0; i < 3; ++i) {
            m_p.setBrush(lights[i]);
            m_p.drawEllipse(QPoint(frame.left() + 20 + 22 * i, frame.top() + 18), 7, 7);
        }
        m_p.setFont(uiFont(14, QFont::DemiBold));
        m_p.setPen(QColor(50, 50, 50));
        m_p.drawText(QRect(frame.left(), frame.top(), frame.width(), 36), Qt::AlignCenter,
                     words(2));
        const QRect toolbar(frame.left(), frame.top() + 36, frame.width(), 36);
        m_p.fillRect(toolbar, QColor(244, 244, 244));
        m_p.fillRect(QRect(toolbar.left(), toolbar.bottom(), toolbar.width(), 1),
                     QColor(200, 200, 200));
        m_p.setFont(uiFont(12, QFont::Normal));
        // Buttons are 84 wide with gaps of 12, and the limit of 100 keeps the last one inside the
        // toolbar.
        for (int x = toolbar.left() + 10; x < toolbar.right() - 100; x += 96) {
            m_p.setPen(QColor(190, 190, 190));
            m_p.setBrush(Qt::white);
            m_p.drawRoundedRect(QRect(x, toolbar.top() + 6, 84, 24), 6, 6);
            m_p.setPen(QColor(40, 40, 40));
            m_p.drawText(QRect(x, toolbar.top() + 6, 84, 24), Qt::AlignCenter, words(1));
        }
    }

    QImage& m_image;
    QPainter m_p;
    std::mt19937 m_rng;
};

enum class Wallpaper { Photo, Gradient };

// A desktop with a panel, a dock and overlapping windows of text, code and a table.
inline QImage desktop(QSize size = {3840, 2160}, quint32 seed = 1,
                      Wallpaper wallpaper = Wallpaper::Photo) {
    QImage image(size, QImage::Format_RGB32);
    {
        // The inner scope ends the QPainter before the image is returned.
        Painter p(image, seed);
        if (wallpaper == Wallpaper::Photo)
            p.wallpaper();
        else
            p.gradientWallpaper();
        p.panel();
        // Window frames are given for 3840 x 2160 and scaled to the real size: at 1920 x 1080 the
        // code window becomes (60, 55, 750, 650). Fonts, row heights and bars keep their pixel
        // sizes, so a smaller image holds fewer rows, not smaller text.
        const double sx = size.width() / 3840.0, sy = size.height() / 2160.0;
        auto r = [&](int x, int y, int w, int h) {
            return QRect(int(x * sx), int(y * sy), int(w * sx), int(h * sy));
        };
        // The order sets the stacking: the table covers a corner of the code window, and the
        // document covers part of the table.
        p.codeWindow(r(120, 110, 1500, 1300));
        p.tableWindow(r(1500, 900, 1700, 1000));
        p.documentWindow(r(1900, 160, 1800, 1200));
        p.dock();
    }
    return image;
}

// The same kind of desktop with a large photo open in a viewer.
inline QImage desktopWithPhoto(QSize size = {3840, 2160}, quint32 seed = 2) {
    QImage image(size, QImage::Format_RGB32);
    {
        Painter p(image, seed);
        p.wallpaper();
        p.panel();
        const double sx = size.width() / 3840.0, sy = size.height() / 2160.0;
        auto r = [&](int x, int y, int w, int h) {
            return QRect(int(x * sx), int(y * sy), int(w * sx), int(h * sy));
        };
        p.documentWindow(r(2500, 300, 1250, 1500));
        // Comes after the document window because it overlaps that window's left edge by 60 layout
        // pixels. It uses the default noise of 5, stronger than the wallpaper's 2.
        p.photo(r(160, 120, 2400, 1600));
        p.dock();
    }
    return image;
}

} // namespace synthetic
