// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

// Lines of text as a screen shows them: `font` at `pointSize` on a light
// page or a dark theme, drawn at `scale` pixels per point (the image's own
// pixels, as a capture has them). Needs a QGuiApplication for the fonts.
inline QImage screenText(const QStringList& lines,
                         const QString& family = QStringLiteral("DejaVu Sans"), int pointSize = 11,
                         double scale = 1, bool dark = false) {
    QFont font(family);
    // Points as the screen has them: 96 dpi, as Xvfb and most desktops say.
    font.setPixelSize(qRound(pointSize * 96.0 / 72.0));
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const int lineStep = metrics.lineSpacing() + metrics.lineSpacing() / 3;
    const QSize points(width + 40, lineStep * int(lines.size()) + 30);
    QImage image((QSizeF(points) * scale).toSize(), QImage::Format_RGB32);
    image.fill(dark ? QColor(0x1e, 0x1f, 0x22) : QColor(Qt::white));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setFont(font);
    painter.setPen(dark ? QColor(0xd4, 0xd4, 0xd4) : QColor(0x20, 0x20, 0x20));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(20, 15 + metrics.ascent() + i * lineStep), lines[i]);
    return image;
}
