// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/UploadSettingsSection.h"

#include "upload/Uploader.h"
#include "windows/SettingsStyle.h"
#include "windows/UploadSettingsRules.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

using namespace settings_style;

namespace {

// Shows `problem` under a field, or nothing; true when there is none.
bool showProblem(QLabel* caption, const std::optional<QString>& problem) {
    caption->setText(problem.value_or(QString()));
    // Hidden, not just emptied, so that the caption takes no height while there is nothing to say.
    caption->setVisible(problem.has_value());
    return !problem;
}

// An empty value removes the key instead of storing an empty string, so a cleared field leaves the
// settings as if it had never been filled in.
void store(QSettings& settings, const QString& key, const QString& value) {
    if (value.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, value);
}

} // namespace

// The fields are filled from the settings once, here; after that, values flow only from the fields
// to the settings. Stored values are not checked on the way in, so a problem first shows when a
// field is next saved.
UploadSettingsSection::UploadSettingsSection(QSettings& settings, QWidget* parent)
    : QGroupBox(QStringLiteral("Uploads"), parent), m_settings(settings) {
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_baseUrl = new QLineEdit(settings.value(Uploader::baseUrlKey).toString(), this);
    m_baseUrl->setPlaceholderText(QStringLiteral("Tavik's own service"));
    m_baseUrl->setAccessibleName(QStringLiteral("Service address"));
    auto* baseUrlLabel = new QLabel(QStringLiteral("Service address"), this);
    baseUrlLabel->setBuddy(m_baseUrl);
    form->addRow(baseUrlLabel, m_baseUrl);
    m_baseUrlProblem = captionLabel({}, CaptionTone::failure, this);
    m_baseUrlProblem->hide();
    // A row of one widget spans both columns, which gives the message the full width to wrap in.
    form->addRow(m_baseUrlProblem);

    m_caFile = new QLineEdit(settings.value(Uploader::caCertificatesKey).toString(), this);
    m_caFile->setPlaceholderText(QStringLiteral("None"));
    m_caFile->setAccessibleName(QStringLiteral("Extra trusted certificates"));
    m_chooseCaFile = new QPushButton(QStringLiteral("Choose…"), this);
    m_chooseCaFile->setAccessibleName(QStringLiteral("Choose a certificate file"));
    auto* caField = new QHBoxLayout;
    caField->addWidget(m_caFile, 1);
    caField->addWidget(m_chooseCaFile);
    auto* caLabel = new QLabel(QStringLiteral("Trusted CA file"), this);
    caLabel->setBuddy(m_caFile);
    form->addRow(caLabel, caField);
    m_caFileProblem = captionLabel({}, CaptionTone::failure, this);
    m_caFileProblem->hide();
    form->addRow(m_caFileProblem);

    form->addRow(captionLabel(
        QStringLiteral("For a service of your own. Leave both empty for Tavik's service. "
                       "Changes apply to the next upload."),
        CaptionTone::secondary, this));

    // editingFinished comes on Return or when the field loses the focus, not at each key, so a
    // half-typed address is neither judged nor stored.
    connect(m_baseUrl, &QLineEdit::editingFinished, this, &UploadSettingsSection::saveBaseUrl);
    connect(m_caFile, &QLineEdit::editingFinished, this, &UploadSettingsSection::saveCaFile);
    connect(m_chooseCaFile, &QPushButton::clicked, this, &UploadSettingsSection::chooseCaFile);
}

// A refused text stays in the field with its reason below, while the settings keep the last
// accepted address. If they hold A and the user enters an unusable B, B is shown and A remains
// stored.
void UploadSettingsSection::saveBaseUrl() {
    const QString text = m_baseUrl->text().trimmed();
    if (showProblem(m_baseUrlProblem, upload_settings::baseUrlProblem(text)))
        store(m_settings, Uploader::baseUrlKey, text);
}

void UploadSettingsSection::saveCaFile() {
    // Trimmed once, so the path that is checked is exactly the one stored. An empty path passes
    // the check and removes the key.
    const QString path = m_caFile->text().trimmed();
    if (showProblem(m_caFileProblem, upload_settings::caFileProblem(path)))
        store(m_settings, Uploader::caCertificatesKey, path);
}

void UploadSettingsSection::chooseCaFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Trusted CA file"), m_caFile->text(),
                                     QStringLiteral("Certificates (*.pem *.crt);;All files (*)"));
    // An empty result means the dialog was cancelled; going on would clear the field and remove
    // the stored file.
    if (path.isEmpty())
        return;
    m_caFile->setText(path);
    // setText() does not emit editingFinished, so the chosen file has to be saved here. It passes
    // the same check as a typed path, because the dialog's "All files" filter allows files of
    // other kinds.
    saveCaFile();
}
