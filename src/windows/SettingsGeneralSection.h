// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

class LoginItem;
class QCheckBox;
class QLabel;
class QSettings;
class RecentCaptures;
class TextLanguagesRow;

// "General": the switch that starts Tavik at login, and why the last change
// of it failed; whether pinned captures are left out of later captures; with
// a history of recent captures, the switch that keeps it; the languages
// "Copy text" reads.
class SettingsGeneralSection final : public QGroupBox {
    Q_OBJECT
public:
    explicit SettingsGeneralSection(LoginItem& loginItem, QWidget* parent = nullptr);
    // `recent` and `settings` outlive the section; `languagePacks` are the
    // text recognition packs installed ("deu", "eng").
    SettingsGeneralSection(LoginItem& loginItem, RecentCaptures* recent, QSettings& settings,
                           const QStringList& languagePacks = {}, QWidget* parent = nullptr);

    QCheckBox* launchAtLoginSwitch() const { return m_switch; }
    QLabel* loginErrorCaption() const { return m_error; }
    // None without a history.
    QCheckBox* keepRecentSwitch() const { return m_keepRecent; }
    TextLanguagesRow* textLanguagesRow() const { return m_textLanguages; }
    // None without the settings.
    QCheckBox* hidePinsSwitch() const { return m_hidePins; }

private:
    void setLaunchAtLogin(bool on);

    LoginItem& m_loginItem;
    QCheckBox* m_switch = nullptr;
    QLabel* m_error = nullptr;
    QCheckBox* m_keepRecent = nullptr;
    TextLanguagesRow* m_textLanguages = nullptr;
    QCheckBox* m_hidePins = nullptr;
};
