// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"
#include "platform/ClipboardWriter.h"
#include "upload/UploadError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

class QScreen;

// What the editor's output actions need from the rest of the program: the
// clipboard, toasts, uploads, the save dialog, alerts, the beep and the time.
// Made once by the application and handed to each editor; it outlives every
// editor and every upload those editors start.
class EditorOutputs {
public:
    virtual ~EditorOutputs() = default;

    // Replaces the clipboard's contents with the PNG bytes as they are.
    // `landed` hears whether they got there: at once wherever Tavik may set
    // the clipboard by itself; on a Wayland desktop that takes it only from
    // the window with the keyboard, once Tavik's own window has had it.
    virtual void copyImage(const QByteArray& png, ClipboardLanded landed = {}) = 0;
    // Replaces the clipboard's contents with plain text, as copyImage.
    virtual void copyText(const QString& text, ClipboardLanded landed = {}) = 0;
    // Copies, then says `message` in a toast once the copy has landed: a
    // toast that says "copied" waits as long as the copy does, and a copy
    // that never lands says nothing.
    void copyImageThenToast(const QByteArray& png, const QString& message, QScreen* screen);
    void copyTextThenToast(const QString& text, const QString& message, QScreen* screen);
    // Asks where to save `png`, writes it there and says so in a toast on
    // `screen`. Nothing is lost on the way: a cancelled dialog puts it on the
    // clipboard (and says that), a failed write too, with the file system's
    // reason in an alert.
    void saveImage(const QByteArray& png, QScreen* screen);
    // A short confirmation near the bottom of `screen` (or the primary screen).
    virtual void toast(const QString& message, QScreen* screen) = 0;
    // The link of the uploaded image. Failures are logged by the uploader.
    virtual QCoro::Task<UploadOutcome<QUrl>> upload(QByteArray png, QSize pixelSize) = 0;
    // The file the user chose for `proposedName`, or none when cancelled.
    virtual std::optional<QString> chooseSavePath(const QString& proposedName) = 0;
    // A modal message that returns once dismissed.
    virtual void alert(const QString& text, const QString& informativeText) = 0;
    // A refused action.
    virtual void beep() = 0;
    virtual QDateTime now() const = 0;

    // Keeps a capture among the recent ones: `pixels` unmarked at `scale`
    // pixels per point, `marks` in the capture's own points, its top-left
    // `corner` where it was on the screen. Returns at once (the disk is left
    // to a worker) with the name a later link goes to, empty when nothing is
    // kept; by default nothing is.
    virtual QString keepRecent(const QImage& pixels, double scale, const QList<Annotation>& marks,
                               QPointF corner);
    // The upload of the capture kept as `name` has its link.
    virtual void attachRecentLink(const QString& name, const QUrl& link);
};
