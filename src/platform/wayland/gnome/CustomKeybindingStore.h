// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Where the desktop keeps its custom keyboard shortcuts: GSettings in
// production (GioCustomKeybindingStore), so that the rules of what Tavik adds
// and removes are apart from GIO.
class CustomKeybindingStore {
public:
    struct Entry {
        QString name;
        QString command;
        QString binding;
    };

    virtual ~CustomKeybindingStore() = default;

    // False where the schemas are not installed (no GNOME here).
    virtual bool isAvailable() const = 0;
    virtual QStringList paths() const = 0;
    virtual void setPaths(const QStringList& paths) = 0;
    virtual void write(const QString& path, const Entry& entry) = 0;
    // Back to the schema's defaults: the entry holds nothing any more.
    virtual void clear(const QString& path) = 0;
};
