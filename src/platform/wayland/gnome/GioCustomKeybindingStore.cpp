// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/gnome/GioCustomKeybindingStore.h"

#include "platform/wayland/gnome/GnomeKeybindings.h"

#include <gio/gio.h>

#include <memory>
#include <vector>

namespace {

// Reads and writes the desktop's custom shortcuts as GSettings values. The public calls check
// isAvailable, then open a short-lived settings object: listSettings for the list of paths,
// entrySettings for the entry at one path. Nothing is cached between calls, and Settings gives its
// reference back when it goes out of scope. Each change ends with g_settings_sync, which blocks
// until the write is done.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;

// The key is checked as well as the schema, since GIO also aborts on a key its schema lacks. The
// default source can be null where no schemas are installed; TRUE makes the lookup search parent
// sources too.
bool hasSchema(const char* id, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema)
        return false;
    const bool found = g_settings_schema_has_key(schema, key);
    g_settings_schema_unref(schema);
    return found;
}

Settings listSettings() {
    return Settings(g_settings_new(gnome_keybindings::listSchema));
}

// The entry schema has no fixed path, so one must be given; GIO requires it to begin and end with
// a slash.
Settings entrySettings(const QString& path) {
    return Settings(
        g_settings_new_with_path(gnome_keybindings::entrySchema, path.toUtf8().constData()));
}

void setString(GSettings* settings, const char* key, const QString& value) {
    g_settings_set_string(settings, key, value.toUtf8().constData());
}

constexpr const char* entryKeys[] = {"name", "command", "binding"};

} // namespace

// GIO aborts the program on a schema that is not installed, so every use
// below is guarded by this.
bool GioCustomKeybindingStore::isAvailable() const {
    return hasSchema(gnome_keybindings::listSchema, gnome_keybindings::customKeybindingsKey) &&
           hasSchema(gnome_keybindings::entrySchema, "binding");
}

QStringList GioCustomKeybindingStore::paths() const {
    if (!isAvailable())
        return {};
    // The array is this function's own copy, ended by a null pointer: it outlives the temporary
    // settings object and must be freed with g_strfreev.
    gchar** values =
        g_settings_get_strv(listSettings().get(), gnome_keybindings::customKeybindingsKey);
    QStringList paths;
    for (gchar** value = values; *value; ++value)
        paths << QString::fromUtf8(*value);
    g_strfreev(values);
    return paths;
}

void GioCustomKeybindingStore::setPaths(const QStringList& paths) {
    if (!isAvailable())
        return;
    // The pointers in values lead into the arrays held by bytes, which must therefore live until
    // GIO has read them.
    QList<QByteArray> bytes;
    std::vector<const gchar*> values;
    for (const QString& path : paths)
        bytes << path.toUtf8();
    for (const QByteArray& path : bytes)
        values.push_back(path.constData());
    // GIO finds the end of the array by this null; with no paths it is the sole element and an
    // empty list is stored.
    values.push_back(nullptr);
    g_settings_set_strv(listSettings().get(), gnome_keybindings::customKeybindingsKey,
                        values.data());
    // dconf writes behind the program's back; the desktop should see the
    // change before the user looks for it.
    g_settings_sync();
}

void GioCustomKeybindingStore::write(const QString& path, const Entry& entry) {
    if (!isAvailable())
        return;
    const Settings settings = entrySettings(path);
    setString(settings.get(), "name", entry.name);
    setString(settings.get(), "command", entry.command);
    setString(settings.get(), "binding", entry.binding);
    g_settings_sync();
}

void GioCustomKeybindingStore::clear(const QString& path) {
    if (!isAvailable())
        return;
    const Settings settings = entrySettings(path);
    for (const char* key : entryKeys)
        g_settings_reset(settings.get(), key);
    g_settings_sync();
}
