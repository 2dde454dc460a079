#pragma once

#include "platform/SelfUpdate.h"

// Counts what was asked of it.
class FakeSelfUpdate final : public SelfUpdate {
public:
    void start() override { ++starts; }
    void checkNow() override { ++checks; }

    int starts = 0;
    int checks = 0;
};
