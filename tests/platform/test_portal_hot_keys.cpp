// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeSystemLog.h"
#include "platform/wayland/DBusWireTypes.h"
#include "platform/wayland/portal/PortalHotKeys.h"
#include "platform/wayland/portal/PortalShortcuts.h"
#include "shortcuts/HotKeyCenter.h"
#include "shortcuts/KeyCodes.h"
#include "shortcuts/ShortcutSettings.h"
#include "support/PrivateBus.h"
#include "windows/SettingsShortcutsSection.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QKeySequence>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <map>
#include <mutex>

using namespace std::chrono_literals;

// The hot keys against a scripted global shortcuts portal, and a scripted
// kglobalaccel, on a bus of the test's own: no compositor, no desktop.
// Both stand-ins answer on a thread of their own, as the real ones answer
// from their own processes while the program waits for them.

namespace {

// On the portal's side command becomes Ctrl, option Alt and control the Logo key, so ctrlShift
// with digit2 is written CTRL+SHIFT+2 and ctrlAlt with a is CTRL+ALT+a.
constexpr quint32 ctrlShift = CarbonModifier::command | CarbonModifier::shift;
constexpr quint32 ctrlAlt = CarbonModifier::command | CarbonModifier::option;
const Shortcut ctrlShift2{VirtualKey::digit2, ctrlShift};
const Shortcut ctrlShift1{VirtualKey::digit1, ctrlShift};
const Shortcut ctrlAltA{VirtualKey::a, ctrlAlt};

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

enum class Script {
    grant,       // response 0, the shortcuts listed as asked
    refuse,      // response 1
    endOther,    // response 2
    failCall,    // CreateSession answers an error
    silent,      // the Request stays open
    noInterface, // a portal without GlobalShortcuts
    unlisted,    // response 0 without the shortcuts: the documented flow
};

} // namespace

// The macro specializes a Qt template and has to stand at global scope, so the unnamed namespace
// is closed before it and opened again after it.
Q_DECLARE_METATYPE(Script)

namespace {

// "CTRL+SHIFT+2" as the Qt key combination KDE's portal makes of it.
int qtKeyOfTrigger(QString trigger) {
    // Only the modifier names differ from Qt's portable text: CTRL+ALT+SHIFT+LOGO+a becomes
    // Ctrl+Alt+Shift+Meta+a. The replacement is case sensitive, so key names such as Delete pass
    // through unchanged.
    trigger.replace(QLatin1String("CTRL"), QLatin1String("Ctrl"))
        .replace(QLatin1String("SHIFT"), QLatin1String("Shift"))
        .replace(QLatin1String("ALT"), QLatin1String("Alt"))
        .replace(QLatin1String("LOGO"), QLatin1String("Meta"));
    // A trigger is a single chord, so the first combination is all there is. An empty trigger has
    // none, and callers must not pass one.
    return QKeySequence::fromString(trigger, QKeySequence::PortableText)[0].toCombined();
}

// What both stand-ins know, read by the test between calls.
struct DesktopState {
    mutable std::mutex mutex;
    Script script = Script::grant;
    bool withKGlobalAccel = true;
    QList<QVariantMap> sessions; // CreateSession options, shortcuts as id -> properties
    int bindCalls = 0;
    QStringList closedSessions;
    // kglobalaccel: keys per action of the component, and keys other
    // programs hold.
    std::map<QString, QList<int>> keys;
    // Qt key combinations, the same form as the lists in keys. A key in here is never handed to an
    // action.
    QSet<int> heldElsewhere;
    QString component;
};

// Decodes the D-Bus array of shortcuts into a map that tests can look things up in. The map is
// sorted by id, so the order on the wire is lost, and of two entries with the same id the later
// one stays.
QVariantMap shortcutsById(const QVariant& value) {
    QVariantMap byId;
    for (const PortalShortcutEntry& entry :
         qdbus_cast<QList<PortalShortcutEntry>>(value.value<QDBusArgument>()))
        byId.insert(entry.id, entry.properties);
    return byId;
}

// A stand-in service: answers one message at a time, under the state's lock.
class ScriptedService : public QDBusVirtualObject {
public:
    explicit ScriptedService(DesktopState& state) : m_state(state) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard lock(m_state.mutex);
        answer(message, connection);
        // The message counts as handled whatever answer did, so an override has to send its own
        // error reply. With false Qt would answer the caller itself.
        return true;
    }

protected:
    // Called with the state's mutex already held, so an override reads and changes the state
    // freely and must not lock it again.
    virtual void answer(const QDBusMessage& message, const QDBusConnection& connection) = 0;
    DesktopState& m_state;
};

class ScriptedPortal final : public ScriptedService {
public:
    using ScriptedService::ScriptedService;

protected:
    void answer(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        // Any call on the session interface counts as closing. The path is noted without a check
        // that such a session was ever opened.
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session")) {
            m_state.closedSessions << message.path();
            connection.send(message.createReply());
            return;
        }
        const bool offered = m_state.script != Script::noInterface;
        // The client's question whether the interface is there at all. Get must answer with a
        // variant, so the number is wrapped in QDBusVariant. Under noInterface the call drops
        // through to the error below.
        if (member == QLatin1String("Get") && offered &&
            message.arguments().value(0).toString() == shortcutsInterface) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return;
        }
        if (message.interface() != shortcutsInterface || !offered) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                QStringLiteral("No such interface")));
            return;
        }
        // The portal builds paths from the caller's unique bus name, without the colon and with
        // underscores for dots: ":1.42" becomes "1_42".
        const QString caller = message.service().mid(1).replace(u'.', u'_');
        if (member == QLatin1String("BindShortcuts")) {
            // The user confirms all of them in the desktop's dialog.
            ++m_state.bindCalls;
            // The token chosen by the client ends the request's path, so the client can tell which
            // request a Response belongs to. BindShortcuts carries its options as the fourth
            // argument, unlike CreateSession, where they are the first.
            const QString request = desktopPath + QStringLiteral("/request/") + caller + u'/' +
                                    qdbus_cast<QVariantMap>(message.arguments().value(3))
                                        .value(QStringLiteral("handle_token"))
                                        .toString();
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QDBusMessage signal = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            // Response 0 is success, and the shortcuts go back just as they came in, so all of
            // them are bound.
            signal << 0u
                   << QVariantMap{{QStringLiteral("shortcuts"), message.arguments().value(1)}};
            connection.send(signal);
            return;
        }
        QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(0));
        const QVariantMap shortcuts = shortcutsById(options.value(QStringLiteral("shortcuts")));
        // The undecoded D-Bus argument is replaced by the sorted map, so that preferredTrigger and
        // the tests can read a recorded session with plain value() calls.
        options.insert(QStringLiteral("shortcuts"), shortcuts);
        // Recorded before the script decides anything, so sessionCount also counts calls that
        // fail, are refused or get no Response.
        m_state.sessions << options;
        if (m_state.script == Script::failCall) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                         QStringLiteral("scripted failure")));
            return;
        }
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        const QString session = desktopPath + QStringLiteral("/session/") + caller + u'/' +
                                options.value(QStringLiteral("session_handle_token")).toString();
        const QString request = desktopPath + QStringLiteral("/request/") + caller + u'/' + token;
        // The handle goes out before any Response. With silent it is all the caller gets: the call
        // has succeeded, but the request stays open.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (m_state.script == Script::silent)
            return;
        // KDE 5.27: the session's token names the component; an action it
        // has not stored gets the preferred key unless another holds it,
        // and the listed trigger is the one asked for either way.
        QList<PortalShortcutEntry> listed;
        for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it) {
            const QString trigger =
                it.value().toMap().value(QStringLiteral("preferred_trigger")).toString();
            listed << PortalShortcutEntry{
                it.key(),
                {{QStringLiteral("description"),
                  it.value().toMap().value(QStringLiteral("description"))},
                 {QStringLiteral("trigger_description"), trigger}}};
            // An action with an entry is left alone even if its key list is empty, so a new
            // trigger in a later session does not change what is stored. Only
            // setForeignShortcutKeys does that.
            if (!m_state.withKGlobalAccel || m_state.keys.contains(it.key()))
                continue;
            // 0 stands for no key. Both an empty trigger and a key held elsewhere store an empty
            // list, which still marks the action as known from now on.
            const int key = trigger.isEmpty() ? 0 : qtKeyOfTrigger(trigger);
            m_state.keys[it.key()] =
                key && !m_state.heldElsewhere.contains(key) ? QList<int>{key} : QList<int>{};
        }
        // There is one component at a time, so a session with another token replaces it.
        if (m_state.withKGlobalAccel)
            m_state.component = options.value(QStringLiteral("session_handle_token")).toString();
        uint response = 0;
        // The handle is sent with each response, a refusal included, so the client has to go by
        // the response code and not by whether a handle is there. With unlisted the code is 0 but
        // no shortcuts follow, which is what leads the client on to BindShortcuts.
        QVariantMap results{{QStringLiteral("session_handle"), session}};
        if (m_state.script == Script::refuse)
            response = 1;
        else if (m_state.script == Script::endOther)
            response = 2;
        else if (m_state.script == Script::grant)
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(listed));
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        connection.send(signal);
    }
};

class ScriptedKGlobalAccel final : public ScriptedService {
public:
    using ScriptedService::ScriptedService;

protected:
    void answer(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        // Component first, then the action. In getComponent the same argument is a plain string,
        // so that call is dealt with before the list is used.
        const QStringList actionId = message.arguments().value(0).toStringList();
        if (member == QLatin1String("getComponent")) {
            // Also refused while the component is empty, which is the case before the first
            // session and throughout a test without kglobalaccel. An empty name would otherwise
            // match the empty component.
            if (message.arguments().value(0).toString() != m_state.component ||
                m_state.component.isEmpty())
                connection.send(message.createErrorReply(
                    QStringLiteral("org.kde.kglobalaccel.NoSuchComponent"), QStringLiteral("no")));
            else
                connection.send(message.createReply(QVariant::fromValue(
                    QDBusObjectPath(QStringLiteral("/component/") + m_state.component))));
            return;
        }
        // At least four parts are required, though only the first two are used here.
        if (actionId.size() < 4 || actionId[0] != m_state.component) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                         QStringLiteral("bad action id")));
            return;
        }
        if (member == QLatin1String("setForeignShortcutKeys")) {
            QList<int> granted;
            for (const WireKeySequence& sequence : qdbus_cast<QList<WireKeySequence>>(
                     message.arguments().value(1).value<QDBusArgument>())) {
                // A key held elsewhere is dropped without an error, and the reply carries no keys.
                // A client learns of the loss only by reading the keys back.
                if (!m_state.heldElsewhere.contains(sequence.chords.value(0)))
                    granted << sequence.chords.value(0);
            }
            // Replaces the earlier keys, so an empty list frees the action's key for others.
            m_state.keys[actionId[1]] = granted;
            connection.send(message.createReply());
            return;
        }
        // Every other call on an action reads its keys. A sequence on the wire has four chords, so
        // one key is sent as {key, 0, 0, 0}.
        QList<WireKeySequence> keys;
        for (int key : m_state.keys[actionId[1]])
            keys << WireKeySequence{{key, 0, 0, 0}};
        connection.send(message.createReply(QVariant::fromValue(keys)));
    }
};

// The settings window's shortcut rows over the hot keys, registered as at
// start-up.
struct SettingsView {
    explicit SettingsView(HotKeys& hotKeys) : center(hotKeys, log) {
        // A child widget counts as visible only while its window is shown. Without this, no
        // failure caption could ever be seen as visible.
        section.show();
        // Registers through the portal within the constructor, so a test has to set the script and
        // the held keys before it makes a view.
        store.registerAll();
    }
    // Members are built in this order and each uses ones above it: settings needs the folder,
    // center the log, store the settings and the center, section the store. Moving one can hand
    // out a reference to something not yet built.
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("t.conf")), QSettings::IniFormat};
    FakeSystemLog log;
    HotKeyCenter center;
    ShortcutSettings store{settings, center};
    SettingsShortcutsSection section{store};
};

} // namespace

class TestPortalHotKeys : public QObject {
    Q_OBJECT
private:
    PrivateBus m_bus;
    QString m_address;
    // Counted up by init, so that each test's two connections get names not used before.
    int m_connections = 0;
    QThread m_desktopThread;
    DesktopState m_state;
    std::unique_ptr<ScriptedPortal> m_portal;
    std::unique_ptr<ScriptedKGlobalAccel> m_kglobalaccel;
    std::optional<QDBusConnection> m_desktopBus;
    std::optional<QDBusConnection> m_clientBus;
    std::unique_ptr<PortalHotKeys> m_hotKeys;

    PortalHotKeys& hotKeys() { return *m_hotKeys; }
    int registerKey(HotKeyAction action, const Shortcut& shortcut) {
        return hotKeys().registerHotKey(hotKeyID(action), shortcut.keyCode, shortcut.modifiers);
    }
    QList<int> keysAtKde(HotKeyAction action) {
        std::lock_guard lock(m_state.mutex);
        return m_state.keys[portalShortcutId(action)];
    }
    QVariantMap lastSession() {
        std::lock_guard lock(m_state.mutex);
        // With no session the index is -1, and value() then gives an empty map instead of failing.
        // sessionPath relies on that.
        return m_state.sessions.value(m_state.sessions.size() - 1);
    }
    qsizetype sessionCount() {
        std::lock_guard lock(m_state.mutex);
        return m_state.sessions.size();
    }
    // Empty when the session did not list the action or listed it without a trigger.
    QString preferredTrigger(const QVariantMap& session, HotKeyAction action) {
        return session.value(QStringLiteral("shortcuts"))
            .toMap()
            .value(portalShortcutId(action))
            .toMap()
            .value(QStringLiteral("preferred_trigger"))
            .toString();
    }
    // Sends what the portal sends when a shortcut is pressed. It returns before the client has
    // seen the signal, so tests wait for the effect with QTRY_COMPARE.
    void activate(const QString& session, const QString& id) {
        QDBusMessage signal = QDBusMessage::createSignal(desktopPath, shortcutsInterface,
                                                         QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0)
               << QVariantMap();
        m_desktopBus->send(signal);
    }
    QString sessionPath() {
        return lastSession().isEmpty() ? QString()
                                       : desktopPath + QStringLiteral("/session/") +
                                             m_clientBus->baseService().mid(1).replace(u'.', u'_') +
                                             QStringLiteral("/tavik");
    }
    void script(Script script, bool withKGlobalAccel = true) {
        std::lock_guard lock(m_state.mutex);
        m_state.script = script;
        m_state.withKGlobalAccel = withKGlobalAccel;
    }

private Q_SLOTS:
    void initTestCase() {
        // Qt can send and read these structures over D-Bus only once they are registered, so this
        // comes before any message.
        qDBusRegisterMetaType<PortalShortcutEntry>();
        qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
        qDBusRegisterMetaType<WireKeySequence>();
        qDBusRegisterMetaType<QList<WireKeySequence>>();
        QString error;
        m_address = m_bus.start(&error);
        if (m_address.isEmpty())
            QFAIL(qPrintable(error));
        m_desktopThread.start();
    }

    void cleanupTestCase() {
        // The thread must have ended before its QThread is destroyed, or Qt aborts the program.
        m_desktopThread.quit();
        m_desktopThread.wait();
    }

    // A fresh desktop and a fresh client connection for every test, so no
    // session or stored key carries over.
    void init() {
        {
            std::lock_guard lock(m_state.mutex);
            m_state.script = Script::grant;
            m_state.withKGlobalAccel = true;
            m_state.sessions.clear();
            m_state.bindCalls = 0;
            m_state.closedSessions.clear();
            m_state.keys.clear();
            m_state.heldElsewhere.clear();
            m_state.component.clear();
        }
        const QString n = QString::number(++m_connections);
        m_desktopBus.emplace(
            QDBusConnection::connectToBus(m_address, QStringLiteral("desktop") + n));
        m_clientBus.emplace(QDBusConnection::connectToBus(m_address, QStringLiteral("client") + n));
        QVERIFY(m_desktopBus->isConnected() && m_clientBus->isConnected());
        m_portal = std::make_unique<ScriptedPortal>(m_state);
        m_kglobalaccel = std::make_unique<ScriptedKGlobalAccel>(m_state);
        QVERIFY(m_desktopBus->registerVirtualObject(desktopPath, m_portal.get(),
                                                    QDBusConnection::SubPath));
        QVERIFY(m_desktopBus->registerVirtualObject(QStringLiteral("/kglobalaccel"),
                                                    m_kglobalaccel.get()));
        // From here on messages are handled in the desktop thread's event loop. On the test's own
        // thread they would wait for the very call that waits for them.
        m_portal->moveToThread(&m_desktopThread);
        m_kglobalaccel->moveToThread(&m_desktopThread);
        // The names are taken last, so that whoever finds a service on the bus also finds its
        // object answering.
        QVERIFY(m_desktopBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QVERIFY(m_desktopBus->registerService(QStringLiteral("org.kde.kglobalaccel")));
        m_hotKeys =
            std::make_unique<PortalHotKeys>(*m_clientBus, PortalHotKeys::defaultToken, 1000ms);
    }

    void cleanup() {
        m_hotKeys.reset();
        m_desktopBus->unregisterObject(desktopPath, QDBusConnection::UnregisterTree);
        m_desktopBus->unregisterObject(QStringLiteral("/kglobalaccel"));
        m_desktopBus->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_desktopBus->unregisterService(QStringLiteral("org.kde.kglobalaccel"));
        const QString n = QString::number(m_connections);
        // This gives up the name only; the connection itself closes once the last QDBusConnection
        // using it is gone, which the resets below see to.
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop") + n);
        QDBusConnection::disconnectFromBus(QStringLiteral("client") + n);
        m_desktopBus.reset();
        m_clientBus.reset();
        m_portal.reset();
        m_kglobalaccel.reset();
    }

    void triggersInThePortalsSyntax_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("qtKey");
        QTest::newRow("Ctrl+Shift+2")
            << VirtualKey::digit2 << ctrlShift << QStringLiteral("CTRL+SHIFT+2")
            << (Qt::CTRL | Qt::SHIFT | Qt::Key_2).toCombined();
        // The trigger lists the modifiers as CTRL, ALT, SHIFT, LOGO, in whatever order the flags
        // were combined.
        QTest::newRow("all four, in order")
            << VirtualKey::a
            << (CarbonModifier::control | CarbonModifier::shift | CarbonModifier::option |
                CarbonModifier::command)
            << QStringLiteral("CTRL+ALT+SHIFT+LOGO+a")
            << (Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_A).toCombined();
        QTest::newRow("F5 alone") << VirtualKey::f5 << 0u << QStringLiteral("F5")
                                  << int(Qt::Key_F5);
        QTest::newRow("Super+Return")
            << VirtualKey::returnKey << CarbonModifier::control << QStringLiteral("LOGO+Return")
            << (Qt::META | Qt::Key_Return).toCombined();
        QTest::newRow("Alt+Delete")
            << VirtualKey::forwardDelete << CarbonModifier::option << QStringLiteral("ALT+Delete")
            << (Qt::ALT | Qt::Key_Delete).toCombined();
    }

    void triggersInThePortalsSyntax() {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, trigger);
        QFETCH(int, qtKey);
        // Both conversions start from the same shortcut but are made separately, so one could
        // change without the other. The check at the end ties them together.
        QCOMPARE(portalTrigger({keyCode, modifiers}), trigger);
        QCOMPARE(qtKeyCombination({keyCode, modifiers}), qtKey);
        // What KDE's portal makes of the trigger is the key kglobalaccel
        // reports for it.
        QCOMPARE(qtKeyOfTrigger(trigger), qtKey);
    }

    void aKeyWithoutAKeysymIsRefused() {
        // No trigger can be made for key code 200, and the registration fails before anything goes
        // to the portal, as the session count of 0 shows.
        QCOMPARE(portalTrigger({200, ctrlShift}), std::nullopt);
        QCOMPARE(registerKey(HotKeyAction::captureArea, {200, ctrlShift}), HotKeys::unknownKey);
        QCOMPARE(sessionCount(), 0);
    }

    void offeredOnlyWithTheInterface_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("portalRuns");
        QTest::addColumn<bool>("offered");
        QTest::newRow("offered") << Script::grant << true << true;
        QTest::newRow("portal without it") << Script::noInterface << true << false;
        QTest::newRow("no portal") << Script::grant << false << false;
    }

    void offeredOnlyWithTheInterface() {
        QFETCH(Script, script);
        QFETCH(bool, portalRuns);
        QFETCH(bool, offered);
        // The fetched column hides the member function of the same name, hence this->.
        this->script(script);
        // The object stays registered on its connection, but the client asks for the service by
        // name and now finds nobody.
        if (!portalRuns)
            m_desktopBus->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QCOMPARE(PortalHotKeys::isOffered(*m_clientBus, 1000ms), offered);
    }

    void theShortcutsGoIntoCreateSessionWithAStableToken_data() {
        QTest::addColumn<bool>("withKGlobalAccel");
        QTest::newRow("KDE") << true;
        QTest::newRow("portal alone") << false;
    }

    void theShortcutsGoIntoCreateSessionWithAStableToken() {
        QFETCH(bool, withKGlobalAccel);
        script(Script::grant, withKGlobalAccel);
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), HotKeys::accepted);
        const QVariantMap session = lastSession();
        // The component at KDE is named after this token, so the keys stored there belong to Tavik
        // only as long as the token stays the same.
        QCOMPARE(session.value(QStringLiteral("session_handle_token")).toString(),
                 QStringLiteral("tavik"));
        const QVariantMap shortcuts = session.value(QStringLiteral("shortcuts")).toMap();
        // All four captures are listed though only one is registered, so the others need no
        // session of their own later. The names are in alphabetical order because the map is
        // sorted.
        QCOMPARE(
            shortcuts.keys(),
            (QStringList{QStringLiteral("capture-area"), QStringLiteral("capture-full-screen"),
                         QStringLiteral("capture-scrolling"), QStringLiteral("capture-window")}));
        QCOMPARE(shortcuts.value(QStringLiteral("capture-full-screen"))
                     .toMap()
                     .value(QStringLiteral("description"))
                     .toString(),
                 QStringLiteral("Capture full screen"));
        QCOMPARE(preferredTrigger(session, HotKeyAction::captureArea),
                 QStringLiteral("CTRL+SHIFT+2"));
        // The session listed them: KDE's BindShortcuts would only open
        // System Settings.
        std::lock_guard lock(m_state.mutex);
        QCOMPARE(m_state.bindCalls, 0);
    }

    void aSessionWithoutTheShortcutsIsAskedToBindThem() {
        script(Script::unlisted, false);
        // Nothing waits for the user's answer: until it comes the shortcut
        // does not work, and once it came it does.
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), PortalHotKeys::notListed);
        // Each retry registers again, and the waiting in between lets the Response arrive. The
        // counts below show that the retries neither opened another session nor asked the user
        // twice.
        QTRY_COMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), HotKeys::accepted);
        QCOMPARE(sessionCount(), 1);
        std::lock_guard lock(m_state.mutex);
        QCOMPARE(m_state.bindCalls, 1);
    }

    void allThreeAtKdeInOneSession() {
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), HotKeys::accepted);
        QCOMPARE(registerKey(HotKeyAction::captureFullScreen, ctrlShift1), HotKeys::accepted);
        QCOMPARE(registerKey(HotKeyAction::captureScrolling, ctrlAltA), HotKeys::accepted);
        // The later two registrations opened no session, so their keys can have reached KDE only
        // through setForeignShortcutKeys.
        QCOMPARE(sessionCount(), 1);
        QCOMPARE(keysAtKde(HotKeyAction::captureFullScreen),
                 QList<int>{*qtKeyCombination(ctrlShift1)});
        QCOMPARE(keysAtKde(HotKeyAction::captureScrolling),
                 QList<int>{*qtKeyCombination(ctrlAltA)});
    }

    void anActivationStartsItsCapture() {
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), HotKeys::accepted);
        QCOMPARE(registerKey(HotKeyAction::captureScrolling, ctrlAltA), HotKeys::accepted);
        QSignalSpy pressed(&hotKeys(), &HotKeys::pressed);
        // Another program's session, and a capture never registered, start nothing.
        activate(desktopPath + QStringLiteral("/session/other/tavik"),
                 QStringLiteral("capture-area"));
        activate(sessionPath(), QStringLiteral("capture-full-screen"));
        activate(sessionPath(), QStringLiteral("capture-scrolling"));
        activate(sessionPath(), QStringLiteral("capture-area"));
        // Signals from one connection arrive in the order they were sent. The two that must be
        // ignored went first, so they have been dealt with once both presses are in.
        QTRY_COMPARE(pressed.size(), 2);
        QCOMPARE(pressed.at(0).at(0).value<quint32>(), hotKeyID(HotKeyAction::captureScrolling));
        QCOMPARE(pressed.at(1).at(0).value<quint32>(), hotKeyID(HotKeyAction::captureArea));

        hotKeys().unregisterHotKey(hotKeyID(HotKeyAction::captureArea));
        activate(sessionPath(), QStringLiteral("capture-area"));
        activate(sessionPath(), QStringLiteral("capture-scrolling"));
        // The press after the ignored one serves as a marker: when it arrives, the signal for the
        // freed capture has already passed without effect.
        QTRY_COMPARE(pressed.size(), 3);
        QCOMPARE(pressed.at(2).at(0).value<quint32>(), hotKeyID(HotKeyAction::captureScrolling));
        // Freed at KDE, so the recorder can have the key meanwhile.
        QCOMPARE(keysAtKde(HotKeyAction::captureArea), QList<int>{});
    }

    void aRefusedSessionIsShownAsAFailure_data() {
        QTest::addColumn<Script>("script");
        QTest::newRow("response 1") << Script::refuse;
        QTest::newRow("response 2") << Script::endOther;
        QTest::newRow("call failed") << Script::failCall;
        QTest::newRow("no answer") << Script::silent;
    }

    void aRefusedSessionIsShownAsAFailure() {
        QFETCH(Script, script);
        this->script(script);
        SettingsView view(hotKeys());
        // One refused session carries all the captures, so each row has to show its failure.
        for (HotKeyAction action : allHotKeyActions)
            QVERIFY(view.section.failureCaption(action)->isVisible());
        QCOMPARE(view.log.lines.first(),
                 QStringLiteral("Tavik: failed to register hotkey Ctrl+Shift+2, "
                                "status %1")
                     .arg(PortalHotKeys::noSession));
    }

    void aSessionThatNeverAnsweredIsClosed() {
        script(Script::silent);
        // Nothing answers the request, so this returns only after the client gives up waiting.
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), PortalHotKeys::noSession);
        // Else a late session would hold the token, and refuse every later one.
        QTRY_VERIFY(([this] {
                        std::lock_guard lock(m_state.mutex);
                        return m_state.closedSessions;
                    }())
                        .contains(sessionPath()));
    }

    void aKeyAnotherProgramHoldsIsShownAsTaken() {
        {
            std::lock_guard lock(m_state.mutex);
            m_state.heldElsewhere.insert(*qtKeyCombination(ctrlShift2));
        }
        SettingsView view(hotKeys());
        // The portal answered success and listed Ctrl+Shift+2 as the trigger.
        QVERIFY(view.section.failureCaption(HotKeyAction::captureArea)->isVisible());
        // Only the held key fails; the other captures of the same session work.
        QVERIFY(!view.section.failureCaption(HotKeyAction::captureFullScreen)->isVisible());
        QCOMPARE(view.section.failureCaption(HotKeyAction::captureArea)->text(),
                 SettingsShortcutsSection::failureText);

        // A free key chosen instead works, and only it is held.
        QVERIFY(view.store.setShortcut(ctrlAltA, HotKeyAction::captureArea));
        QVERIFY(!view.section.failureCaption(HotKeyAction::captureArea)->isVisible());
        QCOMPARE(keysAtKde(HotKeyAction::captureArea), QList<int>{*qtKeyCombination(ctrlAltA)});
    }

    void aChangedShortcutAtKdeIsSetOnTheOpenSession() {
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), HotKeys::accepted);
        // KDE keeps the key it stored over a new session's trigger, so the
        // change goes to kglobalaccel.
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlAltA), HotKeys::accepted);
        QCOMPARE(keysAtKde(HotKeyAction::captureArea), QList<int>{*qtKeyCombination(ctrlAltA)});
        QCOMPARE(sessionCount(), 1);
        // The session opened for the old key still delivers presses after the change.
        QSignalSpy pressed(&hotKeys(), &HotKeys::pressed);
        activate(sessionPath(), QStringLiteral("capture-area"));
        QTRY_COMPARE(pressed.size(), 1);
    }

    void aChangedShortcutWithThePortalAloneReopensTheSession() {
        script(Script::grant, false);
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), HotKeys::accepted);
        // Both sessions use the same token and therefore share this path. The single entry
        // expected among the closed sessions means that one was closed and the other left open.
        const QString first = sessionPath();
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlAltA), HotKeys::accepted);
        QCOMPARE(sessionCount(), 2);
        QCOMPARE(preferredTrigger(lastSession(), HotKeyAction::captureArea),
                 QStringLiteral("CTRL+ALT+a"));
        {
            std::lock_guard lock(m_state.mutex);
            QCOMPARE(m_state.closedSessions, QStringList{first});
        }
        // The same shortcut again needs no new session.
        hotKeys().unregisterHotKey(hotKeyID(HotKeyAction::captureArea));
        // Giving the shortcut back did not close the session, and its trigger is still the one
        // asked for, so it is simply used again.
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlAltA), HotKeys::accepted);
        QCOMPARE(sessionCount(), 2);
        QSignalSpy pressed(&hotKeys(), &HotKeys::pressed);
        activate(sessionPath(), QStringLiteral("capture-area"));
        QTRY_COMPARE(pressed.size(), 1);
    }

    void oneKeyForOneCapture() {
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), HotKeys::accepted);
        QCOMPARE(registerKey(HotKeyAction::captureFullScreen, ctrlShift2),
                 HotKeys::heldByThisProgram);
        // The rule reaches across the sessions: an id that belongs to no capture may not take a
        // capture's key either.
        QCOMPARE(hotKeys().registerHotKey(0x5c00, VirtualKey::digit2, ctrlShift),
                 HotKeys::heldByThisProgram);
    }

    // Keys a capture takes for its moment (Return, Escape) are the desktop's
    // only as long as a session of their own is open: one for all of them,
    // closed once the last is given back.
    void momentKeysHaveASessionOfTheirOwn() {
        QCOMPARE(registerKey(HotKeyAction::captureArea, ctrlShift2), HotKeys::accepted);
        QCOMPARE(hotKeys().registerHotKey(0x5c00, VirtualKey::returnKey, 0), HotKeys::accepted);
        QCOMPARE(hotKeys().registerHotKey(0x5c02, VirtualKey::escape, 0), HotKeys::accepted);
        QCOMPARE(hotKeys().registerHotKey(0x5c03, VirtualKey::c, CarbonModifier::command),
                 HotKeys::accepted);
        // The three keys are accepted before their session exists, so its opening is waited for. A
        // total of 2 means one session for all three beside that of the captures.
        QTRY_COMPARE(sessionCount(), 2);
        const QVariantMap moment = lastSession();
        QCOMPARE(moment.value(QStringLiteral("session_handle_token")).toString(),
                 QStringLiteral("tavik_capture_keys"));
        const QVariantMap shortcuts = moment.value(QStringLiteral("shortcuts")).toMap();
        // The names carry the hot key ids in decimal: 0x5c00 is 23552, 0x5c02 is 23554 and 0x5c03
        // is 23555.
        QCOMPARE(shortcuts.keys(),
                 (QStringList{QStringLiteral("key-23552"), QStringLiteral("key-23554"),
                              QStringLiteral("key-23555")}));
        QCOMPARE(shortcuts.value(QStringLiteral("key-23555"))
                     .toMap()
                     .value(QStringLiteral("preferred_trigger"))
                     .toString(),
                 QStringLiteral("CTRL+c"));
        const QString momentPath = desktopPath + QStringLiteral("/session/") +
                                   m_clientBus->baseService().mid(1).replace(u'.', u'_') +
                                   QStringLiteral("/tavik_capture_keys");

        QSignalSpy pressed(&hotKeys(), &HotKeys::pressed);
        // The captures' session names no such key.
        activate(sessionPath(), QStringLiteral("key-23552"));
        // The one valid press among the three: the key before it is sent to the wrong session, and
        // the capture after it does not belong to this one.
        activate(momentPath, QStringLiteral("key-23554"));
        activate(momentPath, QStringLiteral("capture-area"));
        QTRY_COMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).value<quint32>(), 0x5c02u);

        // Each key is given back by itself, and it takes all three before the session may close.
        for (const quint32 id : {0x5c00u, 0x5c02u, 0x5c03u})
            hotKeys().unregisterHotKey(id);
        const auto closed = [this](const QString& session) {
            std::lock_guard lock(m_state.mutex);
            return m_state.closedSessions.contains(session);
        };
        QTRY_VERIFY(closed(momentPath));
        // Giving the keys back one at a time opened no new session with the remaining ones.
        QCOMPARE(sessionCount(), 2);
        // The captures' session stays.
        activate(sessionPath(), QStringLiteral("capture-area"));
        QTRY_COMPARE(pressed.size(), 2);
    }
};

// The settings rows are widgets and need a QApplication, which the guiless main of the other tests
// would not provide.
QTEST_MAIN(TestPortalHotKeys)
#include "test_portal_hot_keys.moc"
