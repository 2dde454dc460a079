// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/gnome/GnomeClipboardOfferWindow.h"

#include "annotation/Fonts.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace {

// Offers one button in a frameless window and turns the user's answer into signals: a click emits
// copyAsked, Escape or a close request emits dismissed. The window neither touches the clipboard
// nor hides itself, so whoever receives the signals has to take it away.
QScreen* screenForOffer() {
    if (QScreen* underPointer = QGuiApplication::screenAt(QCursor::pos()))
        return underPointer;
    return QGuiApplication::primaryScreen();
}

} // namespace

GnomeClipboardOfferWindow::GnomeClipboardOfferWindow(const QString& buttonTitle)
    : ToastSurface(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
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
    connect(m_button, &QPushButton::clicked, this, &GnomeClipboardOfferWindow::copyAsked);

    setContent(m_button);
}

void GnomeClipboardOfferWindow::present() {
    // Placed before it is shown; with no screen at all it is shown unplaced.
    if (QScreen* screen = screenForOffer())
        placeNearBottomOf(*screen);
    show();
    raise();
    activateWindow();
    // With the focus on the button, Space presses it once the window has the keyboard.
    m_button->setFocus();
}

// The button has the focus but leaves Escape unhandled, so Qt passes the key up to here.
void GnomeClipboardOfferWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        Q_EMIT dismissed();
    else
        QWidget::keyPressEvent(event);
}

void GnomeClipboardOfferWindow::closeEvent(QCloseEvent* event) {
    // The writer decides when the window goes; a close from the desktop is
    // the user letting the offer go.
    event->ignore();
    Q_EMIT dismissed();
}
