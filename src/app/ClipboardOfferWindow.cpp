/*
 * Shows a small frameless toast with a single button near the bottom of the screen and reports the
 * user's answer as a signal. A click emits copyAsked; Escape or a close request emits dismissed.
 * Neither hides the window here, so whoever listens has to take it down. present() sizes, places
 * and focuses the toast, and each resize cuts its rounded outline anew.
 */
#include "app/ClipboardOfferWindow.h"

#include "annotation/Fonts.h"
#include "app/FloatingSurface.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// The toast's margins, corners and distance from the bottom.
constexpr int kMarginX = 18;
constexpr int kMarginY = 10;
constexpr int kCornerRadius = 12;
constexpr int kDistanceFromBottom = 80;

// The pointer can be at a spot no screen covers, and then the primary screen is used.
QScreen* screenForOffer() {
    if (QScreen* underPointer = QGuiApplication::screenAt(QCursor::pos()))
        return underPointer;
    return QGuiApplication::primaryScreen();
}

} // namespace

ClipboardOfferWindow::ClipboardOfferWindow(const QString& buttonTitle)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Tavik"));
    setAccessibleName(buttonTitle);

    m_button = new QPushButton(buttonTitle, this);
    m_button->setAccessibleName(buttonTitle);
    m_button->setFont(uiFont(14, QFont::DemiBold));
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    QPalette palette = m_button->palette();
    palette.setColor(QPalette::ButtonText, Qt::white);
    m_button->setPalette(palette);
    connect(m_button, &QPushButton::clicked, this, &ClipboardOfferWindow::copyAsked);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY);
    layout->addWidget(m_button);
    // Ties the window to the layout's size hint, so the button's title decides its width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ClipboardOfferWindow::present() {
    // The placement below reads width() and height(), so the size must be settled first.
    adjustSize();
    if (QScreen* screen = screenForOffer()) {
        const QRect area = screen->availableGeometry();
        setScreen(screen);
        // On an available area of 1920 by 1040 at (0, 0), a toast of 300 by 50 lands at x 810 and
        // y 910, its lower edge 80 above the bottom.
        move(area.x() + (area.width() - width()) / 2,
             area.y() + area.height() - kDistanceFromBottom - height());
    }
    show();
    raise();
    activateWindow();
    m_button->setFocus();
}

void ClipboardOfferWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        Q_EMIT dismissed();
    else
        QWidget::keyPressEvent(event);
}

void ClipboardOfferWindow::closeEvent(QCloseEvent* event) {
    // The writer decides when the window goes; a close from the desktop is
    // the user letting the offer go.
    event->ignore();
    Q_EMIT dismissed();
}

void ClipboardOfferWindow::resizeEvent(QResizeEvent*) {
    cutToRoundedRect(*this, kCornerRadius);
}

void ClipboardOfferWindow::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), kFloatingSurfaceColor);
}
