// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Hears once what became of a write: true when the bytes are on the
// clipboard, false when they never will be (a newer write replaced them
// first, or the user let Tavik's offer to copy go).
using ClipboardLanded = std::function<void(bool landed)>;

// Puts an output on the desktop's clipboard where the toolkit's own clipboard
// cannot: a Wayland compositor takes a selection only from a program that
// has had the user's input, and the tray program that delivers an upload's
// link, or a capture asked for by a script, may never have had any. A write
// may therefore land later than the call, or not at all; `landed` (may be
// empty) says which.
class ClipboardWriter {
public:
    virtual ~ClipboardWriter() = default;
    // The PNG's bytes under "image/png".
    virtual void writeImage(const QByteArray& png, ClipboardLanded landed) = 0;
    virtual void writeText(const QString& text, ClipboardLanded landed) = 0;
};
