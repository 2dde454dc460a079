// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SaveTarget.h"

#include <QDir>
#include <QSaveFile>

// Supplies a dated file name, picks the folder for saving and writes bytes so that the target
// changes only on commit; the three functions share no state.
QString proposedSaveName(const QDateTime& now) {
    return QStringLiteral("Tavik ") +
           now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")) +
           QStringLiteral(".png");
}

QString saveFolder(const QString& desktop, const QString& home) {
    if (!desktop.isEmpty() && QDir(desktop).exists())
        return desktop;
    return home;
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting, so the reason returned is that of the failed write.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
