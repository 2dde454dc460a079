// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ToastCenter.h"

#include "widgets/ToastSurface.h"

#include "annotation/Fonts.h"
#include "platform/ApplicationId.h"
#include "platform/Clock.h"
#include "platform/DesktopNotifications.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

// A borderless, click-through window that never takes focus. On X11 the
// tool-tip type makes it override-redirect: the window manager neither
// decorates, moves nor focuses it, and it maps above the other windows.
class Toast final : public ToastSurface {
public:
    explicit Toast(const QString& message)
        : ToastSurface(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QString::fromLatin1(toastWindowTitle));

        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(message);
        label->setFont(uiFont(14, QFont::DemiBold));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);

        setContent(label);
    }
};

QScreen* targetScreen(QScreen* given) {
    if (given)
        return given;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

} // namespace

ToastCenter::ToastCenter(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

ToastCenter::~ToastCenter() {
    // The shared list dies among the application's children, after the widget
    // system has gone and taken every window with it.
    if (!QCoreApplication::instance())
        return;
    for (const QPointer<QWidget>& toast : std::as_const(m_toasts))
        delete toast.data();
}

ToastCenter& ToastCenter::shared() {
    static QPointer<ToastCenter> center;
    if (!center)
        center = new ToastCenter(SystemClock::shared(), qApp);
    return *center;
}

void ToastCenter::show(const QString& message, QScreen* screen,
                       std::chrono::milliseconds duration) {
    const QList<QPointer<QWidget>> previous = std::exchange(m_toasts, {});
    for (const QPointer<QWidget>& old : previous) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }

    if (m_notifications) {
        showAsNotification(message, duration);
        return;
    }

    QScreen* target = targetScreen(screen);
    if (!target)
        return; // no display to show anything on

    auto* toast = new Toast(message);
    toast->placeNearBottomOf(*target);
    toast->show();
    m_toasts.append(toast);

    // Bound to the toast: a toast already taken down by a newer one is gone,
    // and its timer with it.
    m_clock.callLater(duration, toast, [this, toast] { dismiss(toast); });
}

void ToastCenter::showAsNotification(const QString& message, std::chrono::milliseconds duration) {
    m_notifications->show(message, duration);
    m_notificationUp = true;
    const quint64 sent = ++m_notificationsSent;
    // The desktop may keep a message up longer than asked (GNOME does).
    m_clock.callLater(duration, this, [this, sent] {
        if (sent == m_notificationsSent && m_notificationUp) {
            m_notificationUp = false;
            m_notifications->close();
        }
    });
}

void ToastCenter::dismiss(QWidget* toast) {
    m_toasts.removeAll(toast);
    toast->hide();
    toast->deleteLater();
}

QList<QWidget*> ToastCenter::toasts() const {
    QList<QWidget*> shown;
    for (const QPointer<QWidget>& toast : m_toasts)
        if (toast)
            shown.append(toast);
    return shown;
}

bool ToastCenter::hideForShot() {
    // The desktop draws notifications, and a shot would show them as well.
    // They do not come back: a notification shown again would announce
    // itself a second time.
    const bool notificationTaken = std::exchange(m_notificationUp, false);
    if (notificationTaken)
        m_notifications->close();
    for (QWidget* toast : toasts()) {
        if (toast->isVisible()) {
            toast->hide();
            m_hiddenForShot.append(toast);
        }
    }
    return notificationTaken || !m_hiddenForShot.isEmpty();
}

void ToastCenter::showAfterShot() {
    for (const QPointer<QWidget>& toast : std::exchange(m_hiddenForShot, {}))
        if (toast && m_toasts.contains(toast))
            toast->show();
}

void showToast(const QString& message, QScreen* screen, double seconds) {
    const auto duration = std::chrono::milliseconds(std::llround(std::max(0.0, seconds) * 1000.0));
    ToastCenter::shared().show(message, screen, duration);
}
