// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/SettingsGeneralSection.h"

#include "capture/PinSettings.h"
#include "output/RecentCaptures.h"
#include "platform/LoginItem.h"
#include "windows/SettingsStyle.h"
#include "windows/TextLanguagesRow.h"

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace settings_style;

SettingsGeneralSection::SettingsGeneralSection(LoginItem& loginItem, QWidget* parent)
    : QGroupBox(QStringLiteral("General"), parent), m_loginItem(loginItem) {
    auto* layout = new QVBoxLayout(this);
    m_switch = new QCheckBox(QStringLiteral("Launch Tavik at login"), this);
    // Read once: the window lives as long as the program, and its own
    // changes are read back below.
    m_switch->setChecked(loginItem.isEnabled());
    layout->addWidget(m_switch);
    m_error = captionLabel({}, CaptionTone::failure, this);
    m_error->hide();
    layout->addWidget(m_error);
    connect(m_switch, &QCheckBox::toggled, this, &SettingsGeneralSection::setLaunchAtLogin);
}

SettingsGeneralSection::SettingsGeneralSection(LoginItem& loginItem, RecentCaptures* recent,
                                               QSettings& settings,
                                               const QStringList& languagePacks, QWidget* parent)
    : SettingsGeneralSection(loginItem, parent) {
    m_textLanguages = new TextLanguagesRow(settings, languagePacks, QLocale::system(), this);
    layout()->addWidget(m_textLanguages);
    m_hidePins = new QCheckBox(QStringLiteral("Hide pins in captures"), this);
    m_hidePins->setAccessibleName(m_hidePins->text());
    m_hidePins->setToolTip(QStringLiteral(
        "Leave pinned captures out of new captures instead of taking them with the screen"));
    m_hidePins->setChecked(hidesPinsInCaptures(settings));
    layout()->addWidget(m_hidePins);
    connect(m_hidePins, &QCheckBox::toggled, this,
            [&settings](bool on) { setHidesPinsInCaptures(settings, on); });
    if (!recent)
        return;
    m_keepRecent = new QCheckBox(QStringLiteral("Keep recent captures"), this);
    m_keepRecent->setAccessibleName(m_keepRecent->text());
    m_keepRecent->setToolTip(
        QStringLiteral("The last 30 captures, for the tray menu's Recent Captures. Turning "
                       "this off deletes them."));
    m_keepRecent->setChecked(recent->isKeeping());
    layout()->addWidget(m_keepRecent);
    connect(m_keepRecent, &QCheckBox::toggled, this, [recent, &settings](bool on) {
        settings.setValue(QLatin1String(keepRecentCapturesKey), on);
        recent->setKeeping(on);
    });
}

void SettingsGeneralSection::setLaunchAtLogin(bool on) {
    const std::optional<QString> failure = on ? m_loginItem.enable() : m_loginItem.disable();
    m_error->setText(failure ? QStringLiteral("Couldn't change this: ") + *failure : QString());
    m_error->setVisible(failure.has_value());
    // The switch shows what is true now. Setting it back is not a request of
    // its own: the state is already the one it will show, and a second
    // request would only replace the reason the user needs to read.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(m_loginItem.isEnabled());
}
