#include "annotation/Fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <cmath>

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
    QFont font(family());
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
