#pragma once

#include "platform/PassingWindows.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class Clock;
class QScreen;
class QWidget;

// How long a confirmation ("Image copied", "Saved", "Uploading…") stays up.
inline constexpr double kToastSeconds = 1.3;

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
    // The toast is visible when this returns.
    void show(const QString& message, QScreen* screen, std::chrono::milliseconds duration);

    QList<QWidget*> toasts() const;

    // A toast keeps its time while hidden for a shot: one whose time ran out
    // meanwhile does not come back.
    bool hideForShot() override;
    void showAfterShot() override;

private:
    void dismiss(QWidget* toast);

    Clock& m_clock;
    QList<QPointer<QWidget>> m_toasts;
    QList<QPointer<QWidget>> m_hiddenForShot;
};

// The one way to show a status message. `seconds` is positive.
void showToast(const QString& message, QScreen* screen, double seconds = kToastSeconds);
