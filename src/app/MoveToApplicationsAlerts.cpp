/*
 * Builds the message boxes for moving the program and runs them modally. Both boxes start from one
 * helper that sets texts, icon and accessible names, then get their buttons, whose accessible
 * names are filled in last. Each question gets a fresh box, which is destroyed once the user has
 * answered.
 */
#include "app/MoveToApplicationsAlerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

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

// Sees only the buttons already in the box, so it has to run after the last one is added.
void nameButtons(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons())
        button->setAccessibleName(button->text());
}

} // namespace

std::unique_ptr<QMessageBox> makeMoveOfferAlert() {
    auto box = makeAlert(
        QStringLiteral("Move Tavik to Applications?"),
        QStringLiteral(
            "In the Applications folder Tavik can update itself and open when you log in."));
    QPushButton* move =
        box->addButton(QStringLiteral("Move to Applications"), QMessageBox::AcceptRole);
    QPushButton* notNow = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(move);
    // Escape or closing the window then counts as Not Now, and offerMove() returns false.
    box->setEscapeButton(notNow);
    nameButtons(*box);
    return box;
}

std::unique_ptr<QMessageBox> makeMoveFailedAlert() {
    auto box = makeAlert(
        QStringLiteral("Couldn't move Tavik"),
        QStringLiteral(
            "Drag Tavik into the Applications folder in Finder, then open it from there."));
    box->setIcon(QMessageBox::Warning);
    box->setStandardButtons(QMessageBox::Ok);
    nameButtons(*box);
    return box;
}

bool DialogMoveAlerts::offerMove() {
    const std::unique_ptr<QMessageBox> box = makeMoveOfferAlert();
    box->show();
    box->raise();
    box->activateWindow();
    box->exec();
    // For buttons added with their own text the result of exec() is opaque, so the clicked
    // button's role decides.
    return box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}

void DialogMoveAlerts::reportMoveFailed() {
    makeMoveFailedAlert()->exec();
}
