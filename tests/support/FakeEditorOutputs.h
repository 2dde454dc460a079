// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "output/EditorOutputs.h"

#include <QAction>
#include <QCoro/QCoroSignal>
#include <QImage>
#include <QStringList>
#include <QTimer>

#include <functional>

// Outputs that record what the editor asked for. The clipboard holds one thing
// at a time, as the real one does; with `copiesLand` false no copy reaches it,
// as where the user lets Tavik's offer to copy go. An upload answers at once
// with `uploadAnswer`, or, with `holdUploads` set, when the test calls
// releaseUploads().
class FakeEditorOutputs final : public EditorOutputs {
public:
    void copyImage(const QByteArray& png, ClipboardLanded landed = {}) override {
        copy(png, {}, landed);
    }
    void copyText(const QString& text, ClipboardLanded landed = {}) override {
        copy({}, text, landed);
    }
    void toast(const QString& message, QScreen* screen) override {
        toasts.append(message);
        toastScreens.append(screen);
    }
    QCoro::Task<UploadOutcome<QUrl>> upload(QByteArray png, QSize pixelSize) override {
        uploadedPngs.append(png);
        uploadedSizes.append(pixelSize);
        if (holdUploads)
            co_await qCoro(&m_release, &QAction::triggered);
        ++uploadsAnswered;
        co_return uploadAnswer;
    }
    std::optional<QString> chooseSavePath(const QString& proposedName) override {
        proposedNames.append(proposedName);
        return choosePath ? choosePath(proposedName) : std::nullopt;
    }
    void alert(const QString& text, const QString& informativeText) override {
        alerts.append(text + QLatin1Char('\n') + informativeText);
    }
    void beep() override { ++beeps; }
    QDateTime now() const override { return time; }
    QString keepRecent(const QImage& pixels, double scale, const QList<Annotation>& marks,
                       QPointF corner) override {
        kept.append(KeptCapture{pixels, scale, marks, corner});
        return QStringLiteral("kept %1").arg(kept.size());
    }
    void attachRecentLink(const QString& name, const QUrl& link) override {
        recentLinks.append({name, link});
    }

    void releaseUploads() { QTimer::singleShot(0, &m_release, &QAction::trigger); }

    QImage clipboardPicture() const { return QImage::fromData(clipboardImage, "PNG"); }

    QByteArray clipboardImage;
    QString clipboardText;
    QStringList toasts;
    QList<QScreen*> toastScreens;
    QList<QByteArray> uploadedPngs;
    QList<QSize> uploadedSizes;
    UploadOutcome<QUrl> uploadAnswer{QUrl(QStringLiteral("https://img.example/i/abc.png"))};
    bool holdUploads = false;
    bool copiesLand = true;
    int uploadsAnswered = 0;
    std::function<std::optional<QString>(const QString&)> choosePath;
    QStringList proposedNames;
    QStringList alerts;
    int beeps = 0;
    QDateTime time = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3));
    struct KeptCapture {
        QImage pixels;
        double scale = 1;
        QList<Annotation> marks;
        QPointF corner;
    };
    QList<KeptCapture> kept;
    QList<std::pair<QString, QUrl>> recentLinks;

private:
    void copy(const QByteArray& image, const QString& text, const ClipboardLanded& landed) {
        if (copiesLand) {
            clipboardImage = image;
            clipboardText = text;
        }
        if (landed)
            landed(copiesLand);
    }

    // Held uploads wait for it. A QTimer's timeout would do as well, but it
    // is a private signal, whose null tag argument QCoro binds to a reference
    // (undefined behaviour, which the sanitized build stops at).
    QAction m_release;
};
