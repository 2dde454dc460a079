// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wayland/portal/ScreenshotPermission.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class Clock;
class QHBoxLayout;
class QLabel;
class QPushButton;
class ScreenCapture;

// Whether this program may record the screen, read again every second while
// the row is on screen, with an "Allow…" button while it may not. Each row
// keeps its own state: the settings and welcome windows do not share one.
class ScreenRecordingRow final : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;

    // `settingsUrl` is where the system grants the permission, none where it
    // cannot be named. `openUrl` defaults to the desktop's URL handler.
    ScreenRecordingRow(ScreenCapture& capture, Clock& clock,
                       std::optional<QUrl> settingsUrl = std::nullopt, UrlOpener openUrl = {},
                       QWidget* parent = nullptr);
    // On Wayland: the portal's screenshot consent as the desktop's permission
    // store holds it, with a button that forgets a stored refusal.
    ScreenRecordingRow(ScreenCapture& capture, Clock& clock, ScreenshotPermissionStore& store,
                       QWidget* parent = nullptr);

    bool hasAccess() const { return m_hasAccess; }
    bool askedOnce() const { return m_askedOnce; }

    QPushButton* allowButton() const { return m_allow; }
    QPushButton* askAgainButton() const { return m_askAgain; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QHBoxLayout* build(const QString& title);
    void refresh();
    void updateConsent();
    void scheduleTick();
    void setHasAccess(bool hasAccess);
    void updateContents();
    QCoro::Task<> requestScreenRecording();

    ScreenCapture& m_capture;
    Clock& m_clock;
    std::optional<QUrl> m_settingsUrl;
    UrlOpener m_openUrl;
    bool m_hasAccess = false;
    bool m_askedOnce = false;
    // Ticks scheduled before the row was last hidden carry an older number
    // and are dropped, so one chain of ticks runs at a time.
    quint64 m_tickGeneration = 0;
    bool m_ticking = false;

    QLabel* m_symbol = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_allow = nullptr;
    ScreenshotPermissionStore* m_store = nullptr;
    std::optional<ScreenshotConsent> m_consent;
    QPushButton* m_askAgain = nullptr;
};
