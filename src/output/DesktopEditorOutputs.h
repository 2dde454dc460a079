// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "output/EditorOutputs.h"

class Clock;
class ToastCenter;
class Uploader;

class ClipboardWriter;
class RecentCaptures;

// The outputs of the running program: the system clipboard, the toast list,
// the uploader, Qt's save dialog and message box. Made once in main; the
// uploader, toast list and clock must outlive it.

class DesktopEditorOutputs final : public EditorOutputs {
public:
    DesktopEditorOutputs(Uploader& uploader, ToastCenter& toasts, Clock& clock);

    // Where the desktop's clipboard is reached other than through Qt (a
    // Wayland compositor's own protocol); none: Qt's clipboard. Set once the
    // platform is loaded, since an editor opened on a file has none.
    void setClipboardWriter(ClipboardWriter* writer) { m_clipboardWriter = writer; }
    // Where the captures that reach an output are kept; none: nowhere.
    void setRecentCaptures(RecentCaptures* recent) { m_recent = recent; }

    void copyImage(const QByteArray& png, ClipboardLanded landed = {}) override;
    void copyText(const QString& text, ClipboardLanded landed = {}) override;
    void toast(const QString& message, QScreen* screen) override;
    QCoro::Task<UploadOutcome<QUrl>> upload(QByteArray png, QSize pixelSize) override;
    std::optional<QString> chooseSavePath(const QString& proposedName) override;
    void alert(const QString& text, const QString& informativeText) override;
    void beep() override;
    QDateTime now() const override;
    QString keepRecent(const QImage& pixels, double scale, const QList<Annotation>& marks,
                       QPointF corner) override;
    void attachRecentLink(const QString& name, const QUrl& link) override;

private:
    Uploader& m_uploader;
    ToastCenter& m_toasts;
    Clock& m_clock;
    ClipboardWriter* m_clipboardWriter = nullptr;
    RecentCaptures* m_recent = nullptr;
};
