// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installation/UpdaterNotices.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// How long the reminder of a scheduled check stays up.
inline constexpr double updateReminderSeconds = 5.0;

// The reminder's text, e.g. "Tavik 0.2.0 is available: Check for Updates… in the tray menu".
QString updateReminderText(const UpdateCheckResult& result);

// The answer to a check the user asked for: what was found, and for a newer
// version its notes and a button that opens the download page.
class UpdateDialog final : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(const UpdateCheckResult& result, std::function<void(const QUrl&)> openUrl,
                 QWidget* parent = nullptr);

    QLabel* heading() const { return m_heading; }
    QLabel* detail() const { return m_detail; }
    // Only for a newer version.
    QPlainTextEdit* notes() const { return m_notes; }
    QPushButton* downloadButton() const { return m_download; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_heading = nullptr;
    QLabel* m_detail = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_close = nullptr;
};

// The toast and the dialog, as the tray program shows them.
class DesktopUpdateNotices final : public UpdateNotices {
public:
    // `openUrl` defaults to the desktop's browser.
    explicit DesktopUpdateNotices(std::function<void(const QUrl&)> openUrl = {});

    void remind(const UpdateCheckResult& result) override;
    void answer(const UpdateCheckResult& result) override;

    UpdateDialog* dialog() const { return m_dialog; }

private:
    std::function<void(const QUrl&)> m_openUrl;
    // One answer at a time: a new one replaces the old.
    QPointer<UpdateDialog> m_dialog;
};
