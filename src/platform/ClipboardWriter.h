#pragma once

#include <QByteArray>
#include <QString>

// Puts an output on the desktop's clipboard where the toolkit's own clipboard
// cannot: a Wayland compositor takes a selection only from a program that
// has had the user's input, and the tray program that delivers an upload's
// link, or a capture asked for by a script, may never have had any.
class ClipboardWriter {
public:
    virtual ~ClipboardWriter() = default;
    // The PNG's bytes under "image/png".
    virtual void writeImage(const QByteArray& png) = 0;
    virtual void writeText(const QString& text) = 0;
};
