// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scroll/DashedBorderView.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QScreen;

// The status panel of a scrolling capture: a dark rounded 420 x 44 panel with
// a one-line status text and the buttons "Link ⏎", "Image Ctrl+C" and "Esc".
// It floats above every window and never takes the keyboard focus, so the page
// being captured keeps it; the session takes its keys some other way, and
// where it cannot, the buttons promise no keys: "Link", "Image", "Cancel".
class ScrollHUD final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize panelSize{420, 44};

    ScrollHUD(const QString& text, std::function<void()> onLink, std::function<void()> onImage,
              std::function<void()> onCancel, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    void setText(const QString& text);
    QString text() const;
    // What the label shows in the width it has: the text, cut at its end with
    // an ellipsis when it does not fit.
    QString shownText() const;
    // Whether the keys of each choice work; a button's title names its key
    // only when it does.
    void setKeysWork(bool link, bool image, bool cancel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QAbstractButton* m_linkButton = nullptr;
    QAbstractButton* m_imageButton = nullptr;
    QAbstractButton* m_cancelButton = nullptr;
};

// Moves `hud` next to `area` (global points) on `screen`, by hudPosition(),
// or by hudPositionOffArea() where the screenshots would show it.
void placeHUD(ScrollHUD& hud, QRect area, QScreen* screen, bool offArea = false);
