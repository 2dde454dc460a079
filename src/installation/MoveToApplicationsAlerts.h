// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>

#include <memory>

class QMessageBox;

// How the offer to move ended.
enum class MoveAnswer {
    move,
    notNow,
    // Closed by something more pressing (a capture): "Not Now" for this run,
    // asked again at the next start.
    dismissed,
};

// The two questions the move puts to the user.
class MoveAlerts {
public:
    virtual ~MoveAlerts() = default;
    virtual MoveAnswer offerMove() = 0;
    virtual void reportMoveFailed() = 0;
    // Closes whichever of the two is up; true when one was.
    virtual bool dismiss() = 0;
};

// Modal message boxes, brought to the front.
class DialogMoveAlerts final : public MoveAlerts {
public:
    MoveAnswer offerMove() override;
    void reportMoveFailed() override;
    bool dismiss() override;

private:
    QPointer<QMessageBox> m_open;
    bool m_dismissed = false;
};

// The boxes as they are shown, for the alerts above and for tests.
std::unique_ptr<QMessageBox> makeMoveOfferAlert();
std::unique_ptr<QMessageBox> makeMoveFailedAlert();
