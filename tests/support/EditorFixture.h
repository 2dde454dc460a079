// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorView.h"
#include "support/MouseDriver.h"

#include <QLineEdit>

// An editor over a plain 800 x 600 screen with the selection (100, 100, 500, 400)
// already made, driven by real mouse events.
struct EditorFixture {
    explicit EditorFixture(bool withSelection = true)
        : view(QSizeF(800, 600), plainScreen(), 1), mouse(&view) {
        if (withSelection)
            mouse.drag({100, 100}, {600, 500});
    }

    static QImage plainScreen() {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(QColor(230, 230, 230));
        return image;
    }

    void draw(Tool tool, QPointF from, QPointF to) {
        view.selectTool(tool);
        mouse.press(from);
        mouse.moveTo((from + to) / 2);
        mouse.moveTo(to);
        mouse.release(to);
    }

    void typeText(QPointF at, const QString& text) {
        view.selectTool(Tool::text);
        mouse.click(at);
        view.textField()->insert(text);
    }

    EditorView view;
    MouseDriver mouse;
};
