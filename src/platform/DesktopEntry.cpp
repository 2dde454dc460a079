// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopEntry.h"

QString desktopExecArgument(const QString& program) {
    // First the Exec rules: inside double quotes, ", `, $ and \ take a
    // backslash, and % is doubled everywhere (it starts a field code).
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // Then the rules of every string value in the file, applied on top:
    // each backslash doubles again, and control characters are escaped.
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}
