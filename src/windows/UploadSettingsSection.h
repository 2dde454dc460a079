// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

// "Uploads": where images go and which extra roots the uploader trusts,
// written to the settings the uploader reads at each upload. An entry is
// saved when the user leaves the field, and only when it is acceptable.
class UploadSettingsSection final : public QGroupBox {
    Q_OBJECT
public:
    explicit UploadSettingsSection(QSettings& settings, QWidget* parent = nullptr);

    QLineEdit* baseUrlField() const { return m_baseUrl; }
    QLineEdit* caFileField() const { return m_caFile; }
    QPushButton* chooseCaFileButton() const { return m_chooseCaFile; }
    QLabel* baseUrlProblemCaption() const { return m_baseUrlProblem; }
    QLabel* caFileProblemCaption() const { return m_caFileProblem; }

private:
    void saveBaseUrl();
    void saveCaFile();
    void chooseCaFile();

    QSettings& m_settings;
    QLineEdit* m_baseUrl = nullptr;
    QLabel* m_baseUrlProblem = nullptr;
    QLineEdit* m_caFile = nullptr;
    QPushButton* m_chooseCaFile = nullptr;
    QLabel* m_caFileProblem = nullptr;
};
