// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <optional>
#include <QColor>
#include <QObject>
#include <QPointF>

class MarkEditing;
class QKeyEvent;
class QLineEdit;
class QWidget;

// The editor's in-place text field: typing a new text mark, or re-editing one
// after a double click. At most one is open; it lies on the view, whose marks
// it writes the text into when it closes.
class EditorTextField final : public QObject {
public:
    // What the field asks of the view that holds it. An interface rather than
    // a struct of functions: the view is its one implementation and answers
    // with methods it has anyway, and the field lives inside the view, so no
    // call needs a guard against a view that is gone.
    class Host {
    public:
        // The editor's own keys come first, even while typing (Ctrl+Z on an
        // empty field closes it); true when one was used.
        virtual bool handleKeyEvent(QKeyEvent* event) = 0;
        // The typing was stored (or found no mark to go to): the toolbar shows
        // the style of what is now selected.
        virtual void textCommitted() = 0;

    protected:
        ~Host() = default;
    };

    // `view` holds the field and takes the focus back when it closes; `marks`
    // receives the text. Both outlive the field.
    EditorTextField(QWidget* view, MarkEditing& marks, Host& host);

    // The open field, or null.
    QLineEdit* field() const { return m_field; }
    bool isOpen() const { return m_field != nullptr; }

    // Opens a field at `point` (the mark's anchor) for a new text mark.
    void begin(const QString& text, const QColor& color, QPointF point, double fontSize);
    // Opens a field over the text mark at `index`, which is hidden meanwhile.
    void beginEditing(int index);
    // Stores the typing in a new mark or in the one re-edited, and closes.
    void commit();
    // Closes and forgets the typing.
    void cancel();

    // Only while open: a colour or size chosen on the toolbar restyles the
    // typing and goes with it into its mark.
    void setColor(const QColor& color);
    void setFontSize(double size);

    // After an undo or redo, which swap the whole list: the mark being re-edited
    // is hidden wherever it now sits.
    void followEditedMark();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    void close();
    std::optional<int> indexOfEditedMark(const Annotation& edited) const;

    QWidget* m_view;
    MarkEditing& m_marks;
    Host& m_host;

    QLineEdit* m_field = nullptr;
    std::optional<Annotation> m_editedMark; // as it was when its re-edit began
    QPointF m_origin;
    QColor m_color;
    double m_fontSize = 18;
};
