#include "platform/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString entryName = QStringLiteral("tavik.desktop");

// Whether a session would start the entry in `text`: Hidden=true or a
// disabled GNOME autostart flag in its main group turn it off.
bool isActiveEntry(const QString& text) {
    bool inMainGroup = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        if (line == u"Hidden=true" || line == u"X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executable, QString autostartFolder)
    : m_executable(std::move(executable)),
      m_folder(autostartFolder.isEmpty()
                   ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/autostart")
                   : std::move(autostartFolder)) {}

QString XdgAutostartLoginItem::entryPath() const {
    return m_folder + u'/' + entryName;
}

QString XdgAutostartLoginItem::execArgument(const QString& program) {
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

QString XdgAutostartLoginItem::entryText() const {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tavik\n"
                          "Comment=Screenshots from the system tray\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(m_executable));
}

bool XdgAutostartLoginItem::isEnabled() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return isActiveEntry(QString::fromUtf8(file.readAll()));
}

std::optional<QString> XdgAutostartLoginItem::enable() {
    if (!QDir().mkpath(m_folder))
        return QStringLiteral("the folder %1 can't be created.")
            .arg(QDir::toNativeSeparators(m_folder));
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 can't be written (%2).")
            .arg(QDir::toNativeSeparators(entryPath()), file.errorString());
    file.write(entryText().toUtf8());
    if (!file.commit())
        return QStringLiteral("%1 can't be written (%2).")
            .arg(QDir::toNativeSeparators(entryPath()), file.errorString());
    return std::nullopt;
}

std::optional<QString> XdgAutostartLoginItem::disable() {
    QFile file(entryPath());
    if (!file.exists() || file.remove())
        return std::nullopt;
    return QStringLiteral("%1 can't be removed (%2).")
        .arg(QDir::toNativeSeparators(entryPath()), file.errorString());
}
