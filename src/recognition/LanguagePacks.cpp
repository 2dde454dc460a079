// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/LanguagePacks.h"

#include <QDir>

namespace {

// Turns the pack files found in a folder into language codes, and codes into display names,
// package names and messages. languagesToRead checks the chosen codes against the installed ones
// and falls back on defaultLanguages, which tries the locale before English. Nothing found is
// cached, so a new pack counts once installedLanguages runs again.
const QString english = QStringLiteral("eng");
const QString packSuffix = QStringLiteral(".traineddata");

} // namespace

QString languagePackFolder() {
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    // A variable set to nothing counts as unset.
    if (!prefix.isEmpty())
        return prefix;
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

QStringList installedLanguages(const QString& folder) {
    QStringList codes;
    const QStringList files =
        QDir(folder).entryList({QLatin1Char('*') + packSuffix}, QDir::Files | QDir::Readable);
    for (const QString& file : files) {
        // The name filter guarantees the suffix, so cutting its length leaves the code:
        // "chi_sim.traineddata" gives "chi_sim".
        const QString code = file.chopped(packSuffix.size());
        if (code != QLatin1String("osd") && code != QLatin1String("equ"))
            codes.append(code);
    }
    codes.sort();
    return codes;
}

QString languageDisplayName(const QString& code) {
    const QString base = code.section(QLatin1Char('_'), 0, 0);
    // Everything after the first underscore: "chi_sim_vert" gives "chi" and "sim_vert".
    const QString variant = code.section(QLatin1Char('_'), 1);
    // ISO639Part2 accepts both the bibliographic and the terminology codes, so "ger" and "deu"
    // both give German.
    const QLocale::Language language = QLocale::codeToLanguage(base, QLocale::ISO639Part2);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    QString name = QLocale::languageToString(language);
    if (!variant.isEmpty())
        name += QStringLiteral(" (%1)").arg(variant);
    return name;
}

QString languagePackage(const QString& code) {
    return QStringLiteral("tesseract-ocr-") + code.toLower().replace(QLatin1Char('_'), '-');
}

QString missingLanguageMessage(const QString& code) {
    return QStringLiteral("Text recognition needs the package %1").arg(languagePackage(code));
}

QStringList defaultLanguages(const QLocale& locale, const QStringList& installed) {
    if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage) {
        // Tesseract names its packs by the terminology codes ("deu", "fra"),
        // which are also the ISO 639-3 ones; Qt 6.4 gives French's
        // bibliographic "fre" even when asked for the terminology code.
        for (const QLocale::LanguageCodeTypes type :
             {QLocale::ISO639Part2T, QLocale::ISO639Part3, QLocale::ISO639Part2B}) {
            const QString code = QLocale::languageToCode(locale.language(), type);
            if (installed.contains(code))
                return {code};
        }
    }
    // Returned even when its pack is not installed, so that TesseractEngine has a language to name
    // in its failure.
    return {english};
}

QStringList languagesToRead(const QStringList& chosen, const QLocale& locale,
                            const QStringList& installed) {
    QStringList kept;
    for (const QString& code : chosen) {
        if (installed.contains(code) && !kept.contains(code))
            kept.append(code);
    }
    // Keeps the order of the choice and is never empty: "deu", "eng", "eng" with only "eng"
    // installed gives "eng".
    return kept.isEmpty() ? defaultLanguages(locale, installed) : kept;
}
