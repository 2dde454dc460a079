// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ToolbarPlacement.h"

#include <algorithm>

namespace {
constexpr double margin = 8;
}

QPointF toolbarOrigin(QSizeF toolbarSize, const QRectF& selection, QSizeF viewSize) {
    const double tw = toolbarSize.width();
    const double th = toolbarSize.height();
    double x = std::max(margin, selection.right() - tw);
    double y = selection.bottom() + margin;
    if (y + th > viewSize.height() - margin)
        y = selection.top() - th - margin;
    // After the left-edge rule on purpose: on a screen narrower than the toolbar the
    // right edge stays reachable, where the output buttons are.
    x = std::min(viewSize.width() - tw - margin, x);
    if (y < margin)
        y = selection.bottom() - th - margin;
    return {x, y};
}
