// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wayland/gnome/CustomKeybindingStore.h"

// GNOME's custom shortcuts through GSettings (GIO's C API), in whatever
// back-end GIO picks: dconf on a GNOME desktop.
class GioCustomKeybindingStore final : public CustomKeybindingStore {
public:
    bool isAvailable() const override;
    QStringList paths() const override;
    void setPaths(const QStringList& paths) override;
    void write(const QString& path, const Entry& entry) override;
    void clear(const QString& path) override;
};
