// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EditImageCommand.h"

#include "editor/EditorView.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

// Decodes the file and shows it in a frameless editor window that stays on top. `error` is written
// only when decoding fails.
bool openEditorOnImageFile(const QString& path, double scale, EditorOutputs* outputs,
                           TextRecognizer* recognizer, QString* error) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("Cannot open %1: %2").arg(path, reader.errorString());
        return false;
    }
    // Pixels over pixels per point: 3000 × 2000 at scale 2 gives a view of 1500 × 1000. Taken
    // before the next line moves the image away.
    const QSizeF size = QSizeF(image.size()) / scale;
    auto* view = new EditorView(size, std::move(image), scale);
    // No pointer to the view outlives this function, so closing it, as `onFinish` does, is also
    // what frees it.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    view->setWindowTitle(QStringLiteral("Tavik"));
    view->setOutputs(outputs);
    view->setTextRecognizer(recognizer);
    view->onFinish = [view] { view->close(); };
    if (QScreen* screen = QGuiApplication::primaryScreen())
        view->move(screen->geometry().topLeft());
    view->show();
    view->activateWindow();
    view->setFocus();
    return true;
}
