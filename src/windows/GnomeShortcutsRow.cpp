// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/GnomeShortcutsRow.h"

#include "platform/wayland/gnome/GnomeShortcuts.h"
#include "shortcuts/ShortcutSettings.h"
#include "windows/SettingsShortcutsSection.h"
#include "windows/SettingsStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace settings_style;

// Shows whether the shortcuts are in GNOME's settings and lets one button add or remove them. The
// row stores no such state: it asks GnomeShortcuts each time, and refresh() derives the texts, the
// button and the section's failures from the answer. A click changes GNOME's settings and then
// refreshes, while a changed shortcut is only written again if the shortcuts were already added.
GnomeShortcutsRow::GnomeShortcutsRow(GnomeShortcuts& gnome, ShortcutSettings& settings,
                                     SettingsShortcutsSection* section)
    : QWidget(section), m_gnome(gnome), m_settings(settings), m_section(section) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_explanation = captionLabel({}, CaptionTone::secondary, this);
    layout->addWidget(m_explanation);
    m_button = new QPushButton(this);
    layout->addWidget(m_button, 0, Qt::AlignLeft);

    connect(m_button, &QPushButton::clicked, this, &GnomeShortcutsRow::toggle);
    connect(&settings, &ShortcutSettings::shortcutsChanged, this, [this] {
        if (m_gnome.isAdded())
            addCurrentShortcuts();
    });
    refresh();
}

void GnomeShortcutsRow::toggle() {
    if (m_gnome.isAdded())
        m_gnome.remove();
    else
        addCurrentShortcuts();
    refresh();
}

void GnomeShortcutsRow::addCurrentShortcuts() {
    // Filled by indexOf(action), so each shortcut sits at its action's place whatever order the
    // actions are listed in.
    std::array<Shortcut, hotKeyActionCount> shortcuts{};
    for (HotKeyAction action : allHotKeyActions)
        shortcuts[indexOf(action)] = m_settings.shortcut(action);
    m_gnome.add(shortcuts);
}

void GnomeShortcutsRow::refresh() {
    const bool available = m_gnome.isAvailable();
    // Without GNOME's settings this is false and isAdded() is not asked, so the section goes on
    // showing its failures.
    const bool added = available && m_gnome.isAdded();
    m_explanation->setText(!available ? unavailableExplanation
                           : added    ? addedExplanation
                                      : notAddedExplanation);
    m_button->setVisible(available);
    m_button->setText(added ? removeText : addText);
    m_button->setAccessibleName(m_button->text());
    m_section->setFailuresShown(!added);
}
