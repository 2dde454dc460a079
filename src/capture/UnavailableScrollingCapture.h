#pragma once

#include "capture/ScrollingCapture.h"

#include <QPointer>
#include <QScreen>

#include <functional>

// Stands in for the scrolling capture until it exists: tells the user so on
// the screen in question and ends at once.
class UnavailableScrollingCapture final : public ScrollingCapture {
    Q_OBJECT
public:
    using Toast = std::function<void(const QString& message, QScreen* screen)>;

    UnavailableScrollingCapture(QScreen* screen, Toast toast, std::function<void()> onEnd,
                                QObject* parent = nullptr);
    void start() override;

    static QString message();
    static ScrollingCaptureFactory factory(Toast toast);

private:
    QPointer<QScreen> m_screen;
    Toast m_toast;
    std::function<void()> m_onEnd;
};
