// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/gnome/GnomeShortcuts.h"

#include "platform/wayland/gnome/GnomeKeybindings.h"

// Adds, finds and removes Tavik's entries among the user's custom shortcuts. Each change reads the
// whole path list, alters only the paths from entryPath and writes the list back, so the user's
// other shortcuts stay.
GnomeShortcuts::GnomeShortcuts(std::unique_ptr<CustomKeybindingStore> store, QString program)
    : m_store(std::move(store)), m_program(std::move(program)) {}

bool GnomeShortcuts::isAdded() const {
    if (!isAvailable())
        return false;
    const QStringList paths = m_store->paths();
    // One listed path is enough to count as added, even if the others are gone.
    for (HotKeyAction action : allHotKeyActions) {
        if (paths.contains(gnome_keybindings::entryPath(action)))
            return true;
    }
    return false;
}

bool GnomeShortcuts::add(const std::array<Shortcut, hotKeyActionCount>& shortcuts) {
    if (!isAvailable())
        return false;
    // The entries first, then the list: GNOME reads an entry when its path
    // appears, and it should find it whole.
    QStringList paths = m_store->paths();
    for (HotKeyAction action : allHotKeyActions) {
        const QString path = gnome_keybindings::entryPath(action);
        // Adding again overwrites the entry with the current shortcut and program path. A key
        // without a name leaves the binding empty.
        m_store->write(
            path, {QStringLiteral("Tavik: ") + title(action),
                   gnome_keybindings::commandLine(m_program, action),
                   gnome_keybindings::accelerator(shortcuts[indexOf(action)]).value_or(QString())});
        // Keeps a repeated add from listing the path twice.
        if (!paths.contains(path))
            paths << path;
    }
    m_store->setPaths(paths);
    return true;
}

void GnomeShortcuts::remove() {
    if (!isAvailable())
        return;
    QStringList paths = m_store->paths();
    for (HotKeyAction action : allHotKeyActions)
        paths.removeAll(gnome_keybindings::entryPath(action));
    // The reverse of add: paths leave the list before their entries are emptied, so no listed
    // entry is ever blank.
    m_store->setPaths(paths);
    for (HotKeyAction action : allHotKeyActions)
        m_store->clear(gnome_keybindings::entryPath(action));
}
