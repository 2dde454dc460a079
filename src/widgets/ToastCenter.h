// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PassingWindows.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class Clock;
class DesktopNotifications;
class QScreen;
class QWidget;

// How long a confirmation ("Image copied", "Saved", "Uploading…") stays up.
inline constexpr double defaultToastSeconds = 1.3;

// The toasts that are up, oldest first; in practice never more than one,
// since every new toast takes the previous ones down. Main thread only.
class ToastCenter final : public QObject, public PassingWindows {
    Q_OBJECT
public:
    explicit ToastCenter(Clock& clock, QObject* parent = nullptr);
    ~ToastCenter() override;

    // The process-wide list, timed by the system clock; production wiring only.
    static ToastCenter& shared();

    // Shows `message` as it stands (one line, never rich text) near the bottom
    // of `screen`, or of the primary screen when none is given, for `duration`.
    // The toast is visible when this returns (a notification, once the
    // desktop has shown it).
    void show(const QString& message, QScreen* screen, std::chrono::milliseconds duration);

    QList<QWidget*> toasts() const;

    // Where set, toasts go to the desktop's notification service instead of
    // windows of Tavik's own (which would take the keyboard there); it must
    // outlive this list.
    void setDesktopNotifications(DesktopNotifications* notifications) {
        m_notifications = notifications;
    }

    // A toast keeps its time while hidden for a shot: one whose time ran out
    // meanwhile does not come back.
    bool hideForShot() override;
    void showAfterShot() override;

private:
    void dismiss(QWidget* toast);
    void showAsNotification(const QString& message, std::chrono::milliseconds duration);

    Clock& m_clock;
    QList<QPointer<QWidget>> m_toasts;
    QList<QPointer<QWidget>> m_hiddenForShot;
    DesktopNotifications* m_notifications = nullptr;
    // Counts the notifications sent, so that the time of one replaced by a
    // newer one takes nothing down.
    quint64 m_notificationsSent = 0;
    bool m_notificationUp = false;
};

// The one way to show a status message. `seconds` is positive.
void showToast(const QString& message, QScreen* screen, double seconds = defaultToastSeconds);
