// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/OutputMessages.h"

#include <QUrl>

// Scheme, port, query and fragment are left out of the toast.
QString linkCopiedMessage(const QUrl& link) {
    return QStringLiteral("Link copied  ·  ") + link.host() + link.path();
}
