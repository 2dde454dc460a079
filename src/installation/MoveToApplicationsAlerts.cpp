// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/MoveToApplicationsAlerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// Builds the two message boxes of the move and runs them modally. makeAlert sets what both share,
// and each maker then adds its own buttons and names them for screen readers. DialogMoveAlerts
// runs a box in a nested event loop and keeps a pointer to it in m_open meanwhile, so that
// dismiss() can be called from inside that loop and reach the box. A dismissal travels back to
// offerMove through m_dismissed, not through the button that was clicked.
std::unique_ptr<QMessageBox> makeAlert(const QString& text, const QString& informative) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Tavik"));
    box->setText(text);
    box->setInformativeText(informative);
    box->setTextFormat(Qt::PlainText);
    box->setAccessibleName(text);
    box->setAccessibleDescription(informative);
    return box;
}

// Works on the buttons the box has at this moment, so it has to come after they are added.
void nameButtons(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons())
        button->setAccessibleName(button->text());
}

} // namespace

std::unique_ptr<QMessageBox> makeMoveOfferAlert() {
    auto box = makeAlert(
        QStringLiteral("Move Tavik to Applications?"),
        QStringLiteral("In your applications folder Tavik gets a menu entry, can open at login "
                       "from a place that stays put, and tells you when there is an update."));
    QPushButton* move =
        box->addButton(QStringLiteral("Move to Applications"), QMessageBox::AcceptRole);
    QPushButton* notNow = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(move);
    // Escape or closing the window then counts as a click on this button, which offerMove turns
    // into notNow.
    box->setEscapeButton(notNow);
    nameButtons(*box);
    return box;
}

std::unique_ptr<QMessageBox> makeMoveFailedAlert() {
    auto box = makeAlert(
        QStringLiteral("Couldn't move Tavik"),
        QStringLiteral("Move the folder you unpacked into ~/.local/opt with your file manager, "
                       "then open Tavik from there."));
    box->setIcon(QMessageBox::Warning);
    box->setStandardButtons(QMessageBox::Ok);
    nameButtons(*box);
    return box;
}

MoveAnswer DialogMoveAlerts::offerMove() {
    const std::unique_ptr<QMessageBox> box = makeMoveOfferAlert();
    m_open = box.get();
    // An earlier dismissal, also one of the failure alert, leaves this true and would otherwise
    // spoil the next answer.
    m_dismissed = false;
    box->show();
    box->raise();
    box->activateWindow();
    box->exec();
    m_open = nullptr;
    // Asked before the buttons are looked at: a box closed by dismiss() must not be taken for the
    // user's own "Not Now".
    if (m_dismissed)
        return MoveAnswer::dismissed;
    return box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole ? MoveAnswer::move
                                                                            : MoveAnswer::notNow;
}

void DialogMoveAlerts::reportMoveFailed() {
    const std::unique_ptr<QMessageBox> box = makeMoveFailedAlert();
    m_open = box.get();
    box->exec();
    m_open = nullptr;
}

bool DialogMoveAlerts::dismiss() {
    if (!m_open)
        return false;
    m_dismissed = true;
    // Hidden at once, so that nothing modal is left in a capture's way; the
    // box's own loop ends when control gets back to it.
    m_open->reject();
    m_open = nullptr;
    return true;
}
