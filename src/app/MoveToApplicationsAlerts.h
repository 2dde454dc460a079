#pragma once

#include <memory>

class QMessageBox;

// The two questions the move puts to the user.
class MoveAlerts {
public:
    virtual ~MoveAlerts() = default;
    // True when the user chose to move the program.
    virtual bool offerMove() = 0;
    virtual void reportMoveFailed() = 0;
};

// Modal message boxes, brought to the front.
class DialogMoveAlerts final : public MoveAlerts {
public:
    bool offerMove() override;
    void reportMoveFailed() override;
};

// The boxes as they are shown, for the alerts above and for tests.
std::unique_ptr<QMessageBox> makeMoveOfferAlert();
std::unique_ptr<QMessageBox> makeMoveFailedAlert();
