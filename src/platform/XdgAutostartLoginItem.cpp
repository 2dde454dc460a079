// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/XdgAutostartLoginItem.h"

#include "platform/ApplicationId.h"
#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Turns start at login on and off by writing and deleting a desktop entry in the autostart folder.
// The state lives in the files alone, so isEnabled() reads them afresh at each call. Two file
// names are in play: enable() writes the current one and then removes the earlier one, disable()
// removes both. Both return nothing on success, otherwise a text that says what failed.
const QString entryName = QLatin1String(applicationId) + QStringLiteral(".desktop");
// The name versions before the application id wrote; still honoured and
// removed, so that an upgrade neither loses the setting nor starts twice.
const QString earlierEntryName = QStringLiteral("tavik.desktop");

// Whether a session would start the entry in `text`: Hidden=true or a
// disabled GNOME autostart flag in its main group turn it off.
bool isActiveEntry(const QString& text) {
    // Stays false until the main group's header, so a Hidden=true in another group, such as one
    // for an action, has no effect.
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
    // An entry with neither line counts as active, even an empty file.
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

QString XdgAutostartLoginItem::entryText() const {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tavik\n"
                          "Comment=Screenshots from the system tray\n"
                          "Exec=%1 --background\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(desktopExecArgument(m_executable));
}

bool XdgAutostartLoginItem::isEnabled() const {
    // The first file that opens decides alone: a current entry with Hidden=true gives false even
    // when the earlier one is active.
    for (const QString& path : {entryPath(), earlierEntryPath()}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return isActiveEntry(QString::fromUtf8(file.readAll()));
    }
    return false;
}

std::optional<QString> XdgAutostartLoginItem::enable() {
    if (!QDir().mkpath(m_folder))
        return QStringLiteral("the folder %1 can't be created.")
            .arg(QDir::toNativeSeparators(m_folder));
    // QSaveFile writes to a temporary file that replaces the entry only in commit(), so a failure
    // leaves the previous entry whole. It also remembers a failed write, which is why checking
    // commit() is enough.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 can't be written (%2).")
            .arg(QDir::toNativeSeparators(entryPath()), file.errorString());
    file.write(entryText().toUtf8());
    if (!file.commit())
        return QStringLiteral("%1 can't be written (%2).")
            .arg(QDir::toNativeSeparators(entryPath()), file.errorString());
    // Comes last, so that a failed write above leaves the earlier entry working. If only this
    // removal fails, its text is returned although the new entry is already in place.
    return removeEntry(earlierEntryPath());
}

std::optional<QString> XdgAutostartLoginItem::disable() {
    // When the earlier entry cannot be removed, the current one is left untouched too.
    if (std::optional<QString> failure = removeEntry(earlierEntryPath()))
        return failure;
    return removeEntry(entryPath());
}

QString XdgAutostartLoginItem::earlierEntryPath() const {
    return m_folder + u'/' + earlierEntryName;
}

std::optional<QString> XdgAutostartLoginItem::removeEntry(const QString& path) {
    QFile file(path);
    // A file that is not there counts as removed, so disabling twice succeeds.
    if (!file.exists() || file.remove())
        return std::nullopt;
    return QStringLiteral("%1 can't be removed (%2).")
        .arg(QDir::toNativeSeparators(path), file.errorString());
}
