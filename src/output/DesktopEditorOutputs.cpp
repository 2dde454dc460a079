// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/DesktopEditorOutputs.h"

#include "output/Pasteboard.h"
#include "output/RecentCaptures.h"
#include "output/SaveTarget.h"
#include "platform/ClipboardWriter.h"
#include "platform/Clock.h"
#include "upload/Uploader.h"
#include "widgets/ToastCenter.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

#include <chrono>
#include <cmath>

// Carries out what the editor asks of the desktop: clipboard, toasts, upload, save dialog, alerts
// and the list of recent captures. Most calls are passed straight on to a collaborator. The
// uploader, toast centre and clock are held by reference, so they must outlive this object, while
// the clipboard writer and the recent captures may be absent and are tested before each use. The
// name `keepRecent` returns is what `attachRecentLink` later needs to add a link to that capture.
DesktopEditorOutputs::DesktopEditorOutputs(Uploader& uploader, ToastCenter& toasts, Clock& clock)
    : m_uploader(uploader), m_toasts(toasts), m_clock(clock) {}

// With a clipboard writer set, `landed` is moved into it and reporting is left to the writer.
// Otherwise Qt's clipboard takes the image and `landed`, which may be empty, hears true before
// this returns.
void DesktopEditorOutputs::copyImage(const QByteArray& png, ClipboardLanded landed) {
    if (m_clipboardWriter)
        return m_clipboardWriter->writeImage(png, std::move(landed));
    writeImageToPasteboard(*QGuiApplication::clipboard(), png);
    if (landed)
        landed(true);
}

void DesktopEditorOutputs::copyText(const QString& text, ClipboardLanded landed) {
    if (m_clipboardWriter)
        return m_clipboardWriter->writeText(text, std::move(landed));
    writeTextToPasteboard(*QGuiApplication::clipboard(), text);
    if (landed)
        landed(true);
}

void DesktopEditorOutputs::toast(const QString& message, QScreen* screen) {
    // Rounded, not cut off, to whole milliseconds: 1.2346 s would give 1235, not 1234.
    m_toasts.show(message, screen,
                  std::chrono::milliseconds(std::llround(defaultToastSeconds * 1000)));
}

QCoro::Task<UploadOutcome<QUrl>> DesktopEditorOutputs::upload(QByteArray png, QSize pixelSize) {
    return m_uploader.upload(std::move(png), pixelSize);
}

std::optional<QString> DesktopEditorOutputs::chooseSavePath(const QString& proposedName) {
    // XDG's Desktop folder is often missing on desktops that keep no icons.
    const QString folder = saveFolder(
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QDir::homePath());
    QFileDialog dialog(nullptr, QStringLiteral("Save Screenshot"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PNG image (*.png)"));
    // Qt adds this only to a name without a suffix: "shot" becomes "shot.png" here, while
    // "shot.jpg" is left for the check below, which makes it "shot.jpg.png".
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(proposedName);
    // A tray program has no window of its own in front: keep the dialog there.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = dialog.selectedFiles().constFirst();
    // The bytes are PNG whatever the name says; a name saying otherwise would
    // mislead every program that opens the file.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    return path;
}

void DesktopEditorOutputs::alert(const QString& text, const QString& informativeText) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavik"), text, QMessageBox::Ok);
    box.setInformativeText(informativeText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Blocks in an event loop of its own until the user closes the box, so the box can live on the
    // stack.
    box.exec();
}

void DesktopEditorOutputs::beep() {
    QApplication::beep();
}

QDateTime DesktopEditorOutputs::now() const {
    return m_clock.now();
}

// An empty name means nothing was kept for want of a store; `attachRecentLink` ignores such a
// name, so callers can pass it on unchecked.
QString DesktopEditorOutputs::keepRecent(const QImage& pixels, double scale,
                                         const QList<Annotation>& marks, QPointF corner) {
    return m_recent ? m_recent->keep(pixels, scale, marks, now(), corner) : QString();
}

void DesktopEditorOutputs::attachRecentLink(const QString& name, const QUrl& link) {
    if (m_recent && !name.isEmpty())
        m_recent->attachLink(name, link);
}
