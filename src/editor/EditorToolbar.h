// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <map>
#include <QObject>
#include <QPointF>
#include <QSizeF>

class ClosureButton;
class ClosureSlider;
class ColorStripView;
class QColor;
class QLineEdit;
class QRectF;
class QWidget;

// The toolbar beside the selection: the tools, the outputs, undo and redo, the
// colour strip and the size slider. It is built the first time it is shown.
class EditorToolbar final : public QObject {
public:
    // What the toolbar's controls ask of the view. An interface rather than a
    // struct of functions: the view is its one implementation and answers with
    // its own public methods, so the compiler checks that every control is
    // answered, and one guard in the toolbar covers every call.
    class Host {
    public:
        virtual void selectTool(Tool tool) = 0;
        // A drag on the strip or the slider begins: one undo step for all of it.
        virtual void beginStyleGesture() = 0;
        virtual void applyColor(const QColor& color) = 0;
        virtual void applySizeValue(double v) = 0;
        virtual void undo() = 0;
        virtual void redo() = 0;
        virtual void requestScrollCapture() = 0;
        virtual void saveAndFinish() = 0;
        virtual void copyImageAndFinish() = 0;
        virtual void copyTextAndFinish() = 0;
        virtual void copyLinkAndFinish() = 0;
        virtual void pinAndFinish() = 0;
        virtual void cancel() = 0;
        // The open text field, or null: a click on the toolbar leaves the
        // typing in it.
        virtual QLineEdit* textField() const = 0;

    protected:
        ~Host() = default;
    };

    // `view` holds the toolbar, which keeps within `screen` (the view's size in
    // points); `host` outlives the toolbar.
    EditorToolbar(QWidget* view, QSizeF screen, Host& host);

    // The panel, or null until the toolbar is first shown.
    QWidget* widget() const { return m_panel; }
    bool isShown() const;
    void show();
    void hide();
    // The selection moved or changed size: the toolbar stays beside it.
    void followSelection(const QRectF& selection);
    // The current tool, colour and size as the controls show them.
    void showChoices(Tool tool, const QColor& color, double sizeValue);

    // Whether `p` (in the view's points) lies on the shown toolbar.
    bool covers(QPointF p) const;
    // Whether the keyboard is on one of the controls, which Tab alone reaches.
    bool hasFocusedControl() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();

    QWidget* m_view;
    QSizeF m_screen;
    Host& m_host;

    QWidget* m_panel = nullptr;
    std::map<Tool, ClosureButton*> m_toolButtons;
    ColorStripView* m_colorStrip = nullptr;
    ClosureSlider* m_sizeSlider = nullptr;
};
