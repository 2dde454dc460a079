// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QStringList>
#include <QWidget>

class QLabel;
class QMenu;
class QSettings;
class QToolButton;

// "Text": the languages "Copy text" reads, chosen from the installed
// language packs in a menu of check marks. Nothing chosen means the defaults
// (the locale's language where its pack is installed, else English), which
// the menu shows checked; at least one stays checked.
class TextLanguagesRow final : public QWidget {
    Q_OBJECT
public:
    // `installed`: the pack codes found ("deu", "eng"); `locale` picks the
    // default.
    TextLanguagesRow(QSettings& settings, QStringList installed, QLocale locale,
                     QWidget* parent = nullptr);

    QToolButton* languagesButton() const { return m_button; }
    QMenu* languagesMenu() const { return m_menu; }
    // Why there is nothing to choose, when no pack is installed.
    QLabel* caption() const { return m_caption; }

private:
    void showChoice();
    void choose();

    QSettings& m_settings;
    QStringList m_installed;
    QLocale m_locale;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_caption = nullptr;
};
