// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The engine's language packs are files in one folder (Debian's
// tesseract-ocr-LANG packages put LANG.traineddata there); a language is
// named by the file's base name, an ISO 639-2 code ("eng", "deu",
// "chi_sim").

// Where the packs are: $TESSDATA_PREFIX as the engine itself reads it, else
// Debian's folder.
QString languagePackFolder();

// The languages whose packs are in `folder`, sorted; the packs that are not
// languages (orientation and script detection, equations) left out.
QStringList installedLanguages(const QString& folder);

// "English" for "eng", "German" for "deu", "Chinese (sim)" for "chi_sim";
// the code itself where the language is unknown.
QString languageDisplayName(const QString& code);

// The Debian package that brings the pack: "tesseract-ocr-chi-sim".
QString languagePackage(const QString& code);

// What the user is told when `code`'s pack is missing.
QString missingLanguageMessage(const QString& code);

// The languages read when the user has chosen none: the locale's, when its
// pack is installed, else English.
QStringList defaultLanguages(const QLocale& locale, const QStringList& installed);

// `chosen` without the languages that are not installed, or the defaults
// when none is left.
QStringList languagesToRead(const QStringList& chosen, const QLocale& locale,
                            const QStringList& installed);
