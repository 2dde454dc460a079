// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotation/Fonts.h"

#include <cmath>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {
QString family() {
    // Inter has real semibold and bold faces; DejaVu Sans is the fallback that
    // every Debian desktop has.
    static const QString chosen = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString& candidate : {QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")})
            if (families.contains(candidate))
                return candidate;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return chosen;
}
} // namespace

QFont uiFont(double size, QFont::Weight weight) {
    // Fonts are asked for on every redraw; handing out copies of one QFont per size
    // and weight lets Qt reuse the font engine it resolved the first time.
    static QHash<QPair<int, int>, QFont> fonts;
    const int pixels = std::max(1, int(std::lround(size)));
    auto found = fonts.constFind({pixels, int(weight)});
    if (found != fonts.cend())
        return *found;
    QFont font(family());
    font.setPixelSize(pixels);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    fonts.insert({pixels, int(weight)}, font);
    return font;
}
