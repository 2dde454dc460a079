#include "capture/UnavailableScrollingCapture.h"

#include <QTimer>

UnavailableScrollingCapture::UnavailableScrollingCapture(QScreen* screen, Toast toast,
                                                         std::function<void()> onEnd,
                                                         QObject* parent)
    : ScrollingCapture(parent), m_screen(screen), m_toast(std::move(toast)),
      m_onEnd(std::move(onEnd)) {}

QString UnavailableScrollingCapture::message() {
    return QStringLiteral("Scrolling capture is not available yet");
}

void UnavailableScrollingCapture::start() {
    m_toast(message(), m_screen);
    // Ends in a task of its own, as a real session ends after its last frame:
    // the owner may release it from onEnd.
    QTimer::singleShot(0, this, [this] { m_onEnd(); });
}

ScrollingCaptureFactory UnavailableScrollingCapture::factory(Toast toast) {
    return [toast](QScreen* screen, QRect, std::function<void()> onEnd) {
        return std::make_unique<UnavailableScrollingCapture>(screen, toast, std::move(onEnd));
    };
}
