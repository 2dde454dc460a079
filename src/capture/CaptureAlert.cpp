// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CaptureAlert.h"

#include <QCoro/QCoroSignal>
#include <QMessageBox>
#include <QPointer>

QCoro::Task<> showCaptureAlert(const QString& message, const QString& detail) {
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavik"), message, QMessageBox::Ok);
    box->setInformativeText(detail);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Awaited rather than exec()'d: no nested event loop inside the capture task.
    box->show();
    box->raise();
    box->activateWindow();
    co_await qCoro(box.data(), &QMessageBox::finished);
}
