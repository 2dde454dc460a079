// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/TextLanguagesRow.h"

#include "recognition/LanguagePacks.h"
#include "recognition/TextLanguageSettings.h"
#include "windows/SettingsStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

using namespace settings_style;

// Offers the installed language packs as checkable menu entries and writes the checked ones to the
// settings. The settings hold the truth: choose() collects the checks and stores them, then
// showChoice() reads the effective languages back and sets the checks and the button's text from
// them. The constructor calls showChoice() last, once the entries exist. With no pack installed
// the button is disabled and a warning names the package to install.
TextLanguagesRow::TextLanguagesRow(QSettings& settings, QStringList installed, QLocale locale,
                                   QWidget* parent)
    : QWidget(parent), m_settings(settings), m_installed(std::move(installed)),
      m_locale(std::move(locale)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Text"), this);
    row->addWidget(label);
    row->addStretch(1);
    m_button = new QToolButton(this);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setAccessibleName(QStringLiteral("Text recognition languages"));
    m_button->setToolTip(QStringLiteral("The languages \"Copy text\" reads"));
    label->setBuddy(m_button);
    m_menu = new QMenu(m_button);
    m_menu->setAccessibleName(QStringLiteral("Text recognition languages"));
    for (const QString& code : m_installed) {
        QAction* action = m_menu->addAction(languageDisplayName(code));
        // The code travels with the entry, since its text is only the display name and the
        // settings need the code.
        action->setData(code);
        action->setCheckable(true);
        // toggled also fires when code changes a check, not just the user, so showChoice() has to
        // block it.
        connect(action, &QAction::toggled, this, &TextLanguagesRow::choose);
    }
    m_button->setMenu(m_menu);
    row->addWidget(m_button);
    layout->addLayout(row);
    m_caption = captionLabel(
        QStringLiteral("No language pack is installed: \"Copy text\" needs the package %1.")
            .arg(languagePackage(QStringLiteral("eng"))),
        CaptionTone::warning, this);
    m_caption->setVisible(m_installed.isEmpty());
    layout->addWidget(m_caption);
    m_button->setEnabled(!m_installed.isEmpty());
    showChoice();
}

void TextLanguagesRow::showChoice() {
    // These are the languages that would really be read, not the stored list, so the defaults
    // appear checked while nothing has been chosen.
    const QStringList reading =
        languagesToRead(chosenTextLanguages(m_settings), m_locale, m_installed);
    QStringList names;
    for (QAction* action : m_menu->actions()) {
        // Without the blocker each setChecked() that changes something would call choose(), which
        // would store a half-updated set of checks and come back here.
        const QSignalBlocker blocker(action);
        action->setChecked(reading.contains(action->data().toString()));
        if (action->isChecked())
            names << action->text();
    }
    m_button->setText(names.isEmpty() ? QStringLiteral("None") : names.join(QStringLiteral(", ")));
}

// The whole menu is read, not just the entry that changed. If English is checked only as the
// default and the user adds German, both are stored, in the order of the menu.
void TextLanguagesRow::choose() {
    QStringList chosen;
    for (const QAction* action : m_menu->actions()) {
        if (action->isChecked())
            chosen << action->data().toString();
    }
    // The engine needs a language: unchecking the last one changes nothing.
    if (!chosen.isEmpty())
        setChosenTextLanguages(m_settings, chosen);
    // Also needed when nothing was stored: it puts back the check the user has just taken from the
    // last language.
    showChoice();
}
