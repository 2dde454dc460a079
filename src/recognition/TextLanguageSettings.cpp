// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/TextLanguageSettings.h"

#include <QSettings>

namespace {

// Stores the chosen language codes under one settings key; without it, reading gives an empty
// list.
const QString languagesKey = QStringLiteral("text.languages");

} // namespace

QStringList chosenTextLanguages(const QSettings& settings) {
    return settings.value(languagesKey).toStringList();
}

void setChosenTextLanguages(QSettings& settings, const QStringList& codes) {
    // An empty choice is stored as no key at all.
    if (codes.isEmpty())
        settings.remove(languagesKey);
    else
        settings.setValue(languagesKey, codes);
}
