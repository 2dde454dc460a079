// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

class LoginItem;
class QCheckBox;
class QLabel;

// "General": the switch that starts Tavik at login, and why the last change
// of it failed.
class SettingsGeneralSection final : public QGroupBox {
    Q_OBJECT
public:
    explicit SettingsGeneralSection(LoginItem& loginItem, QWidget* parent = nullptr);

    QCheckBox* launchAtLoginSwitch() const { return m_switch; }
    QLabel* loginErrorCaption() const { return m_error; }

private:
    void setLaunchAtLogin(bool on);

    LoginItem& m_loginItem;
    QCheckBox* m_switch = nullptr;
    QLabel* m_error = nullptr;
};
