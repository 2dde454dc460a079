// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class GnomeShortcuts;
class QLabel;
class QPushButton;
class SettingsShortcutsSection;
class ShortcutSettings;

// Under the shortcuts in a GNOME Wayland session, where no app may take keys
// for the whole desktop: says so and adds the three captures to GNOME's own
// keyboard shortcuts, or removes them again. While they are there they follow
// the shortcuts set above, and the section shows no failures: GNOME runs the
// keys.
class GnomeShortcutsRow final : public QWidget {
    Q_OBJECT
public:
    // A footer of `section`, which it belongs to.
    GnomeShortcutsRow(GnomeShortcuts& gnome, ShortcutSettings& settings,
                      SettingsShortcutsSection* section);

    QLabel* explanation() const { return m_explanation; }
    QPushButton* button() const { return m_button; }

    static inline const QString addText = QStringLiteral("Add to GNOME Shortcuts");
    static inline const QString removeText = QStringLiteral("Remove from GNOME Shortcuts");
    static inline const QString notAddedExplanation = QStringLiteral(
        "GNOME runs only the shortcuts in its own keyboard settings. Tavik can add its three "
        "captures there, with the keys above.");
    static inline const QString addedExplanation = QStringLiteral(
        "Tavik's captures are in GNOME's keyboard shortcuts (Settings \u203A Keyboard \u203A "
        "Custom Shortcuts), with the keys above.");
    static inline const QString unavailableExplanation = QStringLiteral(
        "GNOME's keyboard settings aren't installed, so Tavik can't add its shortcuts there. "
        "Bind \u201Ctavik area\u201D to keys in your desktop's settings.");

private:
    void toggle();
    void addCurrentShortcuts();
    void refresh();

    GnomeShortcuts& m_gnome;
    ShortcutSettings& m_settings;
    SettingsShortcutsSection* m_section = nullptr;
    QLabel* m_explanation = nullptr;
    QPushButton* m_button = nullptr;
};
