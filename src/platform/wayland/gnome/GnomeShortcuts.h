// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wayland/gnome/CustomKeybindingStore.h"
#include "shortcuts/HotKeyAction.h"

#include <QString>

#include <array>
#include <memory>

// GNOME (43 has no global shortcuts portal) lets no program take keys for
// the whole desktop, but runs commands on keys the user set in its keyboard
// settings. This adds Tavik's three captures there as custom shortcuts, and
// removes them again, under paths of Tavik's own: the user's other custom
// shortcuts are never touched.
class GnomeShortcuts final {
public:
    GnomeShortcuts(std::unique_ptr<CustomKeybindingStore> store, QString program);

    bool isAvailable() const { return m_store->isAvailable(); }
    // Whether any of Tavik's entries is in GNOME's list.
    bool isAdded() const;
    // Adds or updates the three entries with these shortcuts (indexed by
    // action); false, adding nothing, when GNOME's settings are not here.
    bool add(const std::array<Shortcut, hotKeyActionCount>& shortcuts);
    void remove();

private:
    std::unique_ptr<CustomKeybindingStore> m_store;
    QString m_program;
};
