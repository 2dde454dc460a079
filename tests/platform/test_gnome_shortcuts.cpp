// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/gnome/GioCustomKeybindingStore.h"
#include "platform/wayland/gnome/GnomeKeybindings.h"
#include "platform/wayland/gnome/GnomeShortcuts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gio/gio.h>

namespace {

// The two schemas as gnome-settings-daemon declares them, reduced to the keys
// Tavik uses, for a machine without them; compiled for this test alone.
constexpr char schemaXml[] = R"(<schemalist>
  <schema id="org.gnome.settings-daemon.plugins.media-keys"
          path="/org/gnome/settings-daemon/plugins/media-keys/">
    <key name="custom-keybindings" type="as"><default>[]</default></key>
  </schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys.custom-keybinding">
    <key name="name" type="s"><default>''</default></key>
    <key name="binding" type="s"><default>''</default></key>
    <key name="command" type="s"><default>''</default></key>
  </schema>
</schemalist>
)";

// Stands for a shortcut the user made. GSettings requires a path to begin and end with a slash.
const QString userPath =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");

// Reads the stored value through GSettings itself, not through the store under test. The entry
// schema has no path of its own, so each entry is opened by schema and path together. GLib aborts
// the program when the schema is not installed, so call this only in the run that has the schemas.
QString entryValue(const QString& path, const char* key) {
    GSettings* settings =
        g_settings_new_with_path(gnome_keybindings::entrySchema, path.toUtf8().constData());
    gchar* value = g_settings_get_string(settings, key);
    const QString text = QString::fromUtf8(value);
    // The string is a copy owned by the caller, as is the settings object.
    g_free(value);
    g_object_unref(settings);
    return text;
}

// One shortcut for each action, in the order area, full screen, scrolling, window; the test below
// relies on these positions. Only the area's key varies, so that a second add can change one
// binding. These are Carbon modifiers: command becomes Control and option becomes Alt in GNOME's
// notation.
std::array<Shortcut, hotKeyActionCount> shortcuts(quint32 firstKey) {
    using namespace CarbonModifier;
    return {Shortcut{firstKey, command | shift}, Shortcut{VirtualKey::digit1, command | shift},
            Shortcut{VirtualKey::digit6, command | option},
            Shortcut{VirtualKey::digit3, command | shift}};
}

} // namespace

// Runs in two ways, chosen by an environment variable: with the schemas compiled into a temporary
// folder, or with none to be found. One process cannot do both, because GIO keeps the schemas it
// found first, so each of the two store tests skips itself in the other's run.
class TestGnomeShortcuts final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // GIO reads these once, at its first use of GSettings: a private,
        // in-memory back-end, and only this test's schemas.
        qputenv("GSETTINGS_BACKEND", "memory");
        // A folder that does not exist, so that schemas installed on the machine are not picked up
        // from the data directories.
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("nothing")).toUtf8());
        m_withoutGnome = qEnvironmentVariableIsSet("TAVIK_TEST_WITHOUT_GNOME");
        // Leaves before any schema is compiled, which is what makes this the run without GNOME.
        if (m_withoutGnome)
            return;
        // gnome-settings-daemon's own declaration where it is installed.
        const QString installed = QStringLiteral(
            "/usr/share/glib-2.0/schemas/org.gnome.settings-daemon.plugins.media-keys.gschema.xml");
        // The ending matters: glib-compile-schemas reads only files named .gschema.xml.
        QFile xml(m_dir.filePath(QStringLiteral("media-keys.gschema.xml")));
        if (QFile::exists(installed)) {
            QVERIFY(QFile::copy(installed, xml.fileName()));
        } else {
            QVERIFY(xml.open(QIODevice::WriteOnly));
            xml.write(schemaXml);
            // Closed so that the whole text is on disk before another process reads it.
            xml.close();
        }
        // The exit code is also not 0 when the tool is missing or crashes, so the run stops here
        // and not later inside GSettings.
        QCOMPARE(QProcess::execute(QStringLiteral("glib-compile-schemas"), {m_dir.path()}), 0);
        qputenv("GSETTINGS_SCHEMA_DIR", m_dir.path().toUtf8());
    }

    void accelerator_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("expected");
        using namespace CarbonModifier;
        QTest::newRow("Ctrl+Shift+2")
            << VirtualKey::digit2 << (command | shift) << QStringLiteral("<Control><Shift>2");
        // Carbon's control becomes Super, since command has already taken Control.
        QTest::newRow("Alt and Super")
            << VirtualKey::a << (option | control) << QStringLiteral("<Alt><Super>a");
        QTest::newRow("function key alone") << VirtualKey::f12 << 0u << QStringLiteral("F12");
        QTest::newRow("punctuation by keysym name")
            << quint32(50) << command << QStringLiteral("<Control>grave");
        // A valid modifier does not help: without a name for the key there is no accelerator at
        // all.
        QTest::newRow("unknown key") << quint32(200) << command << QString();
    }
    void accelerator() {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, expected);
        // A missing result is turned into an empty string, so the unknown key can share the
        // table's column of expected texts.
        QCOMPARE(gnome_keybindings::accelerator({keyCode, modifiers}).value_or(QString()),
                 expected);
    }

    void commandLine_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/tavik")
                               << QStringLiteral("'/usr/bin/tavik' area");
        QTest::newRow("space and dollar stay literal")
            << QStringLiteral("/home/a b/$x/tavik") << QStringLiteral("'/home/a b/$x/tavik' area");
        // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped
        // quote added, and the quoting opened again: o'neil becomes 'o'\''neil'.
        QTest::newRow("single quote") << QStringLiteral("/home/o'neil/tavik")
                                      << QStringLiteral("'/home/o'\\''neil/tavik' area");
    }
    void commandLine() {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        const QString line = gnome_keybindings::commandLine(program, HotKeyAction::captureArea);
        QCOMPARE(line, expected);
        // GNOME splits it with GLib's shell rules: the program comes back whole.
        gchar** argv = nullptr;
        QVERIFY(g_shell_parse_argv(line.toUtf8().constData(), nullptr, &argv, nullptr));
        QCOMPARE(QString::fromUtf8(argv[0]), program);
        QCOMPARE(QString::fromUtf8(argv[1]), QStringLiteral("area"));
        // The list ends with a null, so this proves there are exactly two words: a space in the
        // program's path has not split it.
        QVERIFY(!argv[2]);
        g_strfreev(argv);
    }

    void addsAndRemovesOnlyItsOwnEntries() {
        if (m_withoutGnome)
            QSKIP("GNOME's schemas are left out in this run");
        // A custom shortcut of the user's own.
        GioCustomKeybindingStore user;
        QVERIFY(user.isAvailable());
        // Name, command, binding, in that order. Writing an entry does not list it; setPaths()
        // below does that.
        user.write(userPath, {QStringLiteral("Terminal"), QStringLiteral("gnome-terminal"),
                              QStringLiteral("<Super>t")});
        user.setPaths({userPath});

        // Has a store of its own; the two see each other's changes because both use the one
        // in-memory back-end of this process.
        GnomeShortcuts gnome(std::make_unique<GioCustomKeybindingStore>(),
                             QStringLiteral("/opt/Tavik/tavik"));
        QVERIFY(gnome.isAvailable());
        // The user's entry is already listed, and must not be taken for one of Tavik's.
        QVERIFY(!gnome.isAdded());
        QVERIFY(gnome.add(shortcuts(VirtualKey::digit2)));
        QVERIFY(gnome.isAdded());
        const QString area = gnome_keybindings::entryPath(HotKeyAction::captureArea);
        const QString fullScreen = gnome_keybindings::entryPath(HotKeyAction::captureFullScreen);
        const QString scrolling = gnome_keybindings::entryPath(HotKeyAction::captureScrolling);
        const QString window = gnome_keybindings::entryPath(HotKeyAction::captureWindow);
        // Tavik's four paths go after the user's, which keeps its place at the front.
        QCOMPARE(user.paths(), QStringList({userPath, area, fullScreen, scrolling, window}));
        QCOMPARE(entryValue(area, "binding"), QStringLiteral("<Control><Shift>2"));
        QCOMPARE(entryValue(area, "command"), QStringLiteral("'/opt/Tavik/tavik' area"));
        QCOMPARE(entryValue(scrolling, "binding"), QStringLiteral("<Control><Alt>6"));
        QCOMPARE(entryValue(scrolling, "command"), QStringLiteral("'/opt/Tavik/tavik' scrolling"));
        QCOMPARE(entryValue(window, "binding"), QStringLiteral("<Control><Shift>3"));
        QCOMPARE(entryValue(window, "command"), QStringLiteral("'/opt/Tavik/tavik' window"));
        QVERIFY(entryValue(fullScreen, "name").startsWith(QLatin1String("Tavik")));

        // Adding again updates the entries in place.
        QVERIFY(gnome.add(shortcuts(VirtualKey::s)));
        // Still five paths, not nine, though the area's binding has changed.
        QCOMPARE(user.paths(), QStringList({userPath, area, fullScreen, scrolling, window}));
        QCOMPARE(entryValue(area, "binding"), QStringLiteral("<Control><Shift>s"));

        gnome.remove();
        QVERIFY(!gnome.isAdded());
        QCOMPARE(user.paths(), QStringList({userPath}));
        // Taking the path off the list is not enough: the entry's values must go too, so they read
        // as the schema's empty defaults again.
        QCOMPARE(entryValue(area, "binding"), QString());
        QCOMPARE(entryValue(area, "command"), QString());
        QCOMPARE(entryValue(userPath, "command"), QStringLiteral("gnome-terminal"));
        QCOMPARE(entryValue(userPath, "binding"), QStringLiteral("<Super>t"));
    }

    void withoutGnomeNothingIsAdded() {
        if (!m_withoutGnome)
            QSKIP("runs as test_gnome_shortcuts_without_gnome");
        GnomeShortcuts gnome(std::make_unique<GioCustomKeybindingStore>(),
                             QStringLiteral("/usr/bin/tavik"));
        QVERIFY(!gnome.isAvailable());
        QVERIFY(!gnome.isAdded());
        QVERIFY(!gnome.add(shortcuts(VirtualKey::digit2)));
        // Must simply return: there is no schema here to open, and trying to open one would end
        // the whole program.
        gnome.remove();
    }

private:
    // Lives as long as the test object, since the environment points GIO at this folder for the
    // whole run.
    QTemporaryDir m_dir;
    bool m_withoutGnome = false;
};

QTEST_GUILESS_MAIN(TestGnomeShortcuts)
#include "test_gnome_shortcuts.moc"
