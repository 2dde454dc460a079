// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScrollInjector.h"

#include <functional>
#include <QList>

// Records every scroll step; a test plays the user with simulateUserScroll().
class FakeScrollInjector final : public ScrollInjector {
    Q_OBJECT
public:
    using ScrollInjector::ScrollInjector;

    bool isTrusted() override { return trusted; }
    bool reportsUserScrolling() const override { return reportsUser; }
    bool begin() override {
        began = canBegin;
        return began;
    }
    void scrollDown(QPoint point, int clicks) override {
        if (!began)
            return;
        steps.append({point, clicks});
        if (onStep)
            onStep(clicks);
    }
    void end() override {
        began = false;
        ++ends;
    }

    void simulateUserScroll() { Q_EMIT userScrolled(); }

    struct Step {
        QPoint point;
        int clicks;
    };
    bool trusted = true;
    bool reportsUser = true;
    bool canBegin = true;
    bool began = false;
    int ends = 0;
    QList<Step> steps;
    // Called for every step, so a test can move its page.
    std::function<void(int clicks)> onStep;
};
