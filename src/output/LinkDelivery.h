// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QScreen>
#include <QSize>

class EditorOutputs;

// Uploads `png` and puts the link on the clipboard with a toast on `screen`;
// when the upload fails the image goes to the clipboard instead, with the
// reason in the toast, so the capture is never lost. Either toast comes once
// the copy has landed, and not at all when it never does. Runs on after whatever
// started it is gone: it keeps only the image, its size and the screen, and
// the outputs live as long as the program. The link also goes to the recent
// capture named `recentName`, when there is one.
QCoro::Task<> deliverLink(EditorOutputs& outputs, QByteArray png, QSize pixelSize,
                          QPointer<QScreen> screen, QString recentName = {});
