// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/ToastSurface.h" // widgets: the offer is a small window of Tavik's own

class QPushButton;

// A small window of Tavik's own, dark and rounded like a toast, with one
// button ("Copy Link", "Copy Image"). Unlike a toast it can take the
// keyboard: a compositor that hands the clipboard only to the window with
// the keyboard then takes Tavik's. Where the desktop does not give a new
// window the keyboard, a click on the button does.
class GnomeClipboardOfferWindow final : public ToastSurface {
    Q_OBJECT
public:
    explicit GnomeClipboardOfferWindow(const QString& buttonTitle);

    // Shows it near the bottom of the screen under the pointer (or the
    // primary one) and asks for the keyboard.
    void present();
    QPushButton* button() const { return m_button; }

Q_SIGNALS:
    void copyAsked();
    // Escape, or the desktop closed the window.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* m_button = nullptr;
};
