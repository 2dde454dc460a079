// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/EditorOutputs.h"

#include "output/OutputMessages.h"
#include "output/SaveTarget.h"

#include <QPointer>
#include <QScreen>

namespace {

// The toast may come long after the copy: by then the screen may be gone,
// and the toast goes to the primary one.
ClipboardLanded toastOnLanding(EditorOutputs& outputs, const QString& message, QScreen* screen) {
    return [&outputs, message, screen = QPointer<QScreen>(screen)](bool landed) {
        if (landed)
            outputs.toast(message, screen);
    };
}

} // namespace

void EditorOutputs::copyImageThenToast(const QByteArray& png, const QString& message,
                                       QScreen* screen) {
    copyImage(png, toastOnLanding(*this, message, screen));
}

QString EditorOutputs::keepRecent(const QImage&, double, const QList<Annotation>&, QPointF) {
    return {};
}

void EditorOutputs::attachRecentLink(const QString&, const QUrl&) {}

void EditorOutputs::copyTextThenToast(const QString& text, const QString& message,
                                      QScreen* screen) {
    copyText(text, toastOnLanding(*this, message, screen));
}

void EditorOutputs::saveImage(const QByteArray& png, QScreen* screen) {
    // The dialog is modal: the screen may go while it is open.
    const QPointer<QScreen> shownOn = screen;
    const std::optional<QString> path = chooseSavePath(proposedSaveName(now()));
    if (!path) {
        // Whatever asked for the save may be gone: a cancelled dialog must
        // not take the image with it.
        copyImageThenToast(png, notSavedMessage, shownOn);
        return;
    }
    if (const std::optional<QString> failure = writeFileAtomically(*path, png)) {
        copyImage(png);
        alert(*failure, savedToClipboardInstead);
        return;
    }
    toast(savedMessage, shownOn);
}
