// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QSettings;

// The languages the user chose for "Copy text", as pack codes ("eng",
// "deu"); empty until the user chooses, which means the defaults
// (languagesToRead).
QStringList chosenTextLanguages(const QSettings& settings);
void setChosenTextLanguages(QSettings& settings, const QStringList& codes);
