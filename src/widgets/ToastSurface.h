// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QScreen;

// The look of a toast, which the clipboard's offer to copy shares: a dark
// rounded surface around one control, 18 points beside it and 10 above and
// below, centred 80 points above the bottom of a screen's free area.
class ToastSurface : public QWidget {
public:
    explicit ToastSurface(Qt::WindowFlags flags);

    // At the size its content fits, near the bottom of `screen`. Wayland
    // compositors place windows themselves and may ignore the place.
    void placeNearBottomOf(QScreen& screen);

protected:
    // The one control, which the surface then owns.
    void setContent(QWidget* content);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
