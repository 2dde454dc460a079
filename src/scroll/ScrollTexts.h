// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a scrolling capture tells the user, on its panel and in toasts. `px` is
// the tall image's height in rows halved (points on a 2x display), as every
// number the capture shows.
namespace ScrollTexts {

inline QString autoScrollStart() {
    return QStringLiteral("Scrolling… scroll yourself to take over");
}
inline QString manualStart() {
    return QStringLiteral("Scroll down slowly");
}
inline QString autoScrolling(int px) {
    return QStringLiteral("Scrolling… scroll yourself to take over · %1 px").arg(px);
}
inline QString keepScrolling(int px) {
    return QStringLiteral("Keep scrolling… %1 px").arg(px);
}
inline QString userTookOver(int px) {
    return QStringLiteral("Your turn — keep scrolling · %1 px").arg(px);
}
inline QString pageEnd(int px) {
    return QStringLiteral("Done · %1 px — choose an action").arg(px);
}
// The start text where the area has no frame around it.
inline QString withoutFrame(const QString& start) {
    return start + QStringLiteral(" · no frame here");
}
inline QString rowLimit() {
    return QStringLiteral("Maximum length reached — choose an action");
}

inline QString couldNotStart() {
    return QStringLiteral("Couldn't start scrolling capture");
}
inline QString nothingCaptured() {
    return QStringLiteral("Nothing captured");
}
inline QString imageCopied(int px) {
    return QStringLiteral("Image copied  ·  %1 px tall").arg(px);
}

} // namespace ScrollTexts
