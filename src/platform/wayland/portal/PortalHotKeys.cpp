// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/PortalHotKeys.h"

#include "platform/wayland/CaptureCommands.h"
#include "platform/wayland/DBusWireTypes.h"
#include "platform/wayland/portal/BlockingPortalRequest.h"
#include "platform/wayland/portal/PortalNames.h"
#include "platform/wayland/portal/PortalRequest.h"
#include "platform/wayland/portal/PortalResponse.h"
#include "platform/wayland/portal/PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <utility>

namespace {

// Takes keys through the portal in two sessions of their own: one for the capture actions, kept
// open, and one for keys held only while a capture runs. registerHotKey notes the wanted key, then
// bind opens or renews the session and finds out whether the key was really granted, from KDE's
// daemon where it knows the session and from the portal's list elsewhere. Presses come back as
// Activated signals, which onActivated matches by session and by the keys wanted now. m_wanted and
// m_momentKeys are thus the truth, and the sessions follow them.
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The token becomes part of the Request's path. The counter keeps the requests of one run apart,
// the random number those of different runs.
QString nextHandleToken() {
    static quint32 counter = 0;
    return QStringLiteral("tavikkeys%1_%2")
        .arg(QRandomGenerator::global()->generate())
        .arg(++counter);
}

// The ids of the shortcuts a Response's "shortcuts" result lists.
QSet<QString> listedIds(const QVariantMap& results) {
    QSet<QString> ids;
    const QVariant listed = results.value(QStringLiteral("shortcuts"));
    if (!listed.canConvert<QDBusArgument>())
        return ids;
    const auto argument = listed.value<QDBusArgument>();
    // An answer without a list, or with one of another form, counts as listing nothing.
    if (argument.currentSignature() != QLatin1String("a(sa{sv})"))
        return ids;
    for (const PortalShortcutEntry& shortcut : qdbus_cast<QList<PortalShortcutEntry>>(argument))
        ids.insert(shortcut.id);
    return ids;
}

// The handle may come as an object path or as a string, and both are taken. Without either it is
// worked out from the token: the request path ending in 1_42/token gives the session path with the
// same end. createSession passes empty results to get just that path.
QString sessionHandleOf(const QVariantMap& results, const QDBusConnection& bus,
                        const QString& token) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    if (handle.canConvert<QDBusObjectPath>() && handle.typeId() != QMetaType::QString)
        return handle.value<QDBusObjectPath>().path();
    if (!handle.toString().isEmpty())
        return handle.toString();
    // Where the portal documents the session to be.
    return portalRequestPath(bus.baseService(), token)
        .replace(QStringLiteral("/request/"), QStringLiteral("/session/"));
}

// The portal's id of a key held for a moment.
const QString momentIdPrefix = QStringLiteral("key-");

// One missing action is enough for false, and makes openSession ask the desktop to bind them.
bool allListed(const QSet<QString>& listed) {
    for (HotKeyAction action : allHotKeyActions) {
        if (!listed.contains(portalShortcutId(action)))
            return false;
    }
    return true;
}

} // namespace

// Reads the interface's version only to see whether anyone answers for it; the number itself is
// not looked at.
bool PortalHotKeys::isOffered(const QDBusConnection& bus, std::chrono::milliseconds limit) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        portal::service, portal::path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    return bus.call(get, QDBus::Block, int(limit.count())).type() == QDBusMessage::ReplyMessage;
}

// m_kde is built from the members, since the parameters have been moved from by then; m_bus and
// m_token must therefore be declared before it.
PortalHotKeys::PortalHotKeys(QDBusConnection bus, QString token,
                             std::chrono::milliseconds timeLimit, QObject* parent)
    : HotKeys(parent), m_bus(std::move(bus)), m_token(std::move(token)), m_timeLimit(timeLimit),
      m_kde(m_bus, m_token, timeLimit) {
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
    // The whole message, which needs no lookup of argument types: in the
    // running program QtDBus refused a slot taking (QDBusObjectPath, QString,
    // qulonglong, QVariantMap), and connect() returned false.
    m_bus.connect(portal::service, portal::path, shortcutsInterface, QStringLiteral("Activated"),
                  this, SLOT(onActivated(QDBusMessage)));
}

PortalHotKeys::~PortalHotKeys() {
    m_bus.disconnect(portal::service, portal::path, shortcutsInterface, QStringLiteral("Activated"),
                     this, SLOT(onActivated(QDBusMessage)));
    // Sent without waiting for a reply, as no later session here needs the tokens.
    for (const QString& session : {m_session, m_momentSession}) {
        if (!session.isEmpty())
            m_bus.send(QDBusMessage::createMethodCall(portal::service, session, sessionInterface,
                                                      QStringLiteral("Close")));
    }
}

// Gives accepted or the reason for refusal. A capture action is settled before this returns, which
// can block for the portal's answer; any other id is only noted, and its session is opened from
// the event loop.
int PortalHotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) {
    const std::optional<HotKeyAction> action = hotKeyActionForID(id);
    const Shortcut shortcut{keyCode, modifiers};
    // Both forms are needed, the trigger for the portal and the combination for KDE.
    // confirmWithKde relies on this check when it takes the combination without testing it.
    if (!portalTrigger(shortcut) || !qtKeyCombination(shortcut))
        return unknownKey;
    // Removed first, so that the id's own old key is no conflict and a refusal leaves no old key
    // behind.
    m_wanted.erase(id);
    for (const auto& held : {m_wanted, m_momentKeys}) {
        for (const auto& [other, combination] : held) {
            if (combination == shortcut && other != id)
                return heldByThisProgram;
        }
    }
    // Keys a capture takes for its moment (Esc, Return) must never become
    // the whole desktop's for longer.
    if (!action) {
        holdMomentKeys(id, shortcut);
        return accepted;
    }
    // Noted before bind, because the session's triggers are read from this map.
    m_wanted[id] = shortcut;
    const int status = bind(*action, shortcut);
    // Taken back on refusal, so its presses are ignored and the next session does not ask for it.
    if (status != accepted)
        m_wanted.erase(id);
    return status;
}

void PortalHotKeys::unregisterHotKey(quint32 id) {
    if (m_momentKeys.contains(id))
        holdMomentKeys(id, std::nullopt);
    const auto found = m_wanted.find(id);
    if (found == m_wanted.end())
        return;
    // m_sessionTriggers keeps the old trigger, so taking the same key again needs no new session.
    m_wanted.erase(found);
    const std::optional<HotKeyAction> action = hotKeyActionForID(id);
    // Freed at KDE, so the key reaches the program in front (the shortcut
    // recorder) again. Elsewhere the portal keeps it until the session
    // changes; its presses are ignored.
    if (action && m_kdeKeepsKeys)
        m_kde.setKeys(portalShortcutId(*action), portalShortcutDescription(*action), {});
}

// Opens the session at the first registration, and again after one that failed. Where KDE keeps
// the keys, a changed key is set at its daemon and the session stays; elsewhere a session's
// triggers are fixed when it is made.
int PortalHotKeys::bind(HotKeyAction action, const Shortcut& shortcut) {
    if (m_session.isEmpty() && !openSession())
        return noSession;
    if (m_kdeKeepsKeys)
        return confirmWithKde(action, shortcut);
    // Three actions registered in turn open three sessions here: the first carries one trigger,
    // the second two and the third all three, since an action not yet wanted has an empty trigger
    // that differs from its new one.
    if (m_sessionTriggers[action] != triggerOf(action)) {
        closeSession();
        if (!openSession())
            return noSession;
    }
    // While the user still has to confirm, the id is missing and the key is refused for now.
    // Registering the same key after the answer finds it here, in the same session.
    if (m_listed.contains(portalShortcutId(action)))
        return accepted;
    return refuse(
        notListed,
        QStringLiteral("the portal's session does not hold %1").arg(portalShortcutId(action)));
}

// Looks first, sets only when the key is not there, then looks again. The second look decides, not
// the result of setKeys, which says only that the daemon replied.
int PortalHotKeys::confirmWithKde(HotKeyAction action, const Shortcut& shortcut) {
    const QString id = portalShortcutId(action);
    const QString description = portalShortcutDescription(action);
    const int wanted = *qtKeyCombination(shortcut);
    std::optional<QList<int>> held = m_kde.keys(id, description);
    if (held && held->contains(wanted))
        return accepted;
    // A key stored for the action earlier (an older choice, or none) wins
    // over the session's trigger at KDE, so the new one is set there.
    m_kde.setKeys(id, description, {wanted});
    held = m_kde.keys(id, description);
    if (held && held->contains(wanted))
        return accepted;
    return refuse(keyTaken, QStringLiteral("KDE gave %1 no %2: another shortcut holds it")
                                .arg(id, shortcut.displayString()));
}

// Makes one session and returns the results of its Response, or nothing after noting the reason in
// m_lastError. The order matters: listening comes before the call, since a Response that nobody
// hears is lost. It changes neither session's members, so both kinds of session use it.
std::optional<QVariantMap> PortalHotKeys::createSession(const QString& token,
                                                        const QVariant& shortcuts) {
    // One limit for the call and the Response together: with 1000 ms in all, a reply after 300
    // leaves 700 for the Response.
    const QDeadlineTimer deadline(m_timeLimit);
    const QString handleToken = nextHandleToken();
    BlockingPortalRequest request(m_bus);
    if (!request.listen(portalRequestPath(m_bus.baseService(), handleToken))) {
        refuse(noSession, m_bus.lastError().message());
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        portal::service, portal::path, shortcutsInterface, QStringLiteral("CreateSession"));
    // The first token names this Request, the second the session. The shortcuts go along so that
    // the answer can already list them.
    call << QVariantMap{{QStringLiteral("handle_token"), handleToken},
                        {QStringLiteral("session_handle_token"), token},
                        {QStringLiteral("shortcuts"), shortcuts}};
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(deadline.remainingTime()));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        refuse(noSession, QStringLiteral("the global shortcuts portal failed: %1 (%2)")
                              .arg(reply.errorMessage(), reply.errorName()));
        return std::nullopt;
    }
    // Portals older than the handle token choose their own path.
    if (!reply.arguments().isEmpty())
        request.listen(qdbus_cast<QDBusObjectPath>(reply.arguments().first()).path());
    const std::optional<PortalRequest::Answer> answer =
        request.wait(std::chrono::milliseconds(deadline.remainingTime()));
    if (!answer) {
        // A session the portal makes after all would hold the token, and
        // every later session with it would be refused (response 2).
        m_bus.send(QDBusMessage::createMethodCall(portal::service,
                                                  sessionHandleOf({}, m_bus, token),
                                                  sessionInterface, QStringLiteral("Close")));
        refuse(noSession, QStringLiteral("the global shortcuts portal did not answer within %1 ms")
                              .arg(m_timeLimit.count()));
        return std::nullopt;
    }
    // Only 0 is success; a portal answers 1 when the user cancelled and 2 when it ended in another
    // way.
    if (answer->response != 0) {
        refuse(noSession, QStringLiteral("the global shortcuts portal refused a session "
                                         "(response %1)")
                              .arg(answer->response));
        return std::nullopt;
    }
    return answer->results;
}

bool PortalHotKeys::openSession() {
    const std::optional<QVariantMap> results = createSession(m_token, shortcutsArgument());
    if (!results)
        return false;
    // Set before askToBind, which sends this handle.
    m_session = sessionHandleOf(*results, m_bus, m_token);
    m_listed = listedIds(*results);
    m_sessionTriggers.clear();
    // Keeps what this session was asked for, so bind can tell later whether an action's key has
    // changed.
    for (HotKeyAction action : allHotKeyActions)
        m_sessionTriggers[action] = triggerOf(action);
    // Asked only once the session exists, because KDE's component is named after its token.
    m_kdeKeepsKeys = m_kde.knowsComponent();
    // With KDE the daemon is asked for each key instead, so the list may lack some and nobody is
    // asked to bind.
    if (!allListed(m_listed) && !m_kdeKeepsKeys)
        askToBind();
    return true;
}

void PortalHotKeys::closeSession() {
    if (m_session.isEmpty())
        return;
    // Waits for the reply, unlike the destructor: bind opens the next session with the same token
    // right after.
    m_bus.call(QDBusMessage::createMethodCall(portal::service, m_session, sessionInterface,
                                              QStringLiteral("Close")),
               QDBus::Block, int(m_timeLimit.count()));
    m_session.clear();
    m_listed.clear();
    m_kdeKeepsKeys = false;
}

// The map changes at once, the session in a later turn of the event loop. Taking Esc and then
// Return in one go sets the timer at the first call and finds it due at the second, so one session
// gets both.
void PortalHotKeys::holdMomentKeys(quint32 id, std::optional<Shortcut> shortcut) {
    if (shortcut)
        m_momentKeys[id] = *shortcut;
    else
        m_momentKeys.erase(id);
    // A capture takes or gives back its keys one after the other: one
    // session for all of them.
    if (!std::exchange(m_momentSessionDue, true))
        QTimer::singleShot(0, this, &PortalHotKeys::reopenMomentSession);
}

void PortalHotKeys::reopenMomentSession() {
    // Cleared before the work, so that a change from here on plans another round.
    m_momentSessionDue = false;
    if (!m_momentSession.isEmpty()) {
        // The token is free for the next session only once this one is closed.
        m_bus.call(QDBusMessage::createMethodCall(portal::service, m_momentSession,
                                                  sessionInterface, QStringLiteral("Close")),
                   QDBus::Block, int(m_timeLimit.count()));
        m_momentSession.clear();
    }
    // The last key was given back: the old session is closed and no new one is needed.
    if (m_momentKeys.empty())
        return;
    QList<PortalShortcutEntry> shortcuts;
    // The id travels inside the shortcut's name: 7 goes out as key-7 and onActivated reads 7 from
    // it.
    for (const auto& [id, shortcut] : m_momentKeys) {
        shortcuts << PortalShortcutEntry{
            momentIdPrefix + QString::number(id),
            {{QStringLiteral("description"),
              QStringLiteral("%1 while a capture runs").arg(shortcut.displayString())},
             {QStringLiteral("preferred_trigger"), portalTrigger(shortcut).value_or(QString())}}};
    }
    // On failure m_momentSession stays empty and no press is matched to it; the keys stay in the
    // map and are asked for again at the next change.
    if (const std::optional<QVariantMap> results =
            createSession(momentToken, QVariant::fromValue(shortcuts)))
        m_momentSession = sessionHandleOf(*results, m_bus, momentToken);
}

void PortalHotKeys::askToBind() {
    // The documented flow: the desktop may ask the user to confirm or choose
    // the keys, which takes as long as the user does, so nothing waits for
    // it. Its answer counts for later registrations in this session.
    const QString handleToken = nextHandleToken();
    auto* request = new PortalRequest(m_bus, this);
    request->listen(portalRequestPath(m_bus.baseService(), handleToken));
    // Kept for comparison, since closeSession may clear m_session before the user answers; the
    // answer is then dropped.
    const QString session = m_session;
    connect(request, &PortalRequest::finished, this, [this, request, session] {
        request->deleteLater();
        // A cancelled or failed request leaves the list as the session's creation gave it.
        if (session == m_session && request->answer() && request->answer()->response == 0)
            m_listed = listedIds(request->answer()->results);
    });
    QDBusMessage call = QDBusMessage::createMethodCall(
        portal::service, portal::path, shortcutsInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << shortcutsArgument() << QString()
         << QVariantMap{{QStringLiteral("handle_token"), handleToken}};
    // The request owns the watcher, so the two go together and the reply cannot reach a deleted
    // request.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request,
            [request](QDBusPendingCallWatcher* reply) {
                const QDBusPendingReply<QDBusObjectPath> handle = *reply;
                // A failed call brings no Response, so the request has to be ended by hand.
                // Otherwise the path in the reply is listened to as well, for portals that chose
                // their own.
                if (handle.isError())
                    request->fail({ScreenCaptureError::Kind::other, handle.error().message()});
                else
                    request->listen(handle.value().path());
            });
}

// Empty when the action is not wanted now. Both the session's argument and the record bind
// compares with come from here, so they agree.
QString PortalHotKeys::triggerOf(HotKeyAction action) const {
    const auto found = m_wanted.find(hotKeyID(action));
    if (found == m_wanted.end())
        return {};
    return portalTrigger(found->second).value_or(QString());
}

QVariant PortalHotKeys::shortcutsArgument() const {
    QList<PortalShortcutEntry> shortcuts;
    // Actions without a key are listed too, just without a trigger, so that the portal knows each
    // id and allListed can come true.
    for (HotKeyAction action : allHotKeyActions) {
        QVariantMap properties{{QStringLiteral("description"), portalShortcutDescription(action)}};
        const QString trigger = triggerOf(action);
        if (!trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), trigger);
        shortcuts << PortalShortcutEntry{portalShortcutId(action), properties};
    }
    return QVariant::fromValue(shortcuts);
}

// Hands the status back so that a caller can note the reason and return in one step. createSession
// has no status to return and drops it; bind gives noSession itself.
int PortalHotKeys::refuse(int status, const QString& why) {
    m_lastError = why;
    qWarning("Tavik: %s", qPrintable(why));
    return status;
}

void PortalHotKeys::onActivated(const QDBusMessage& message) {
    // Activated (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QVariantList arguments = message.arguments();
    // Only the session and the shortcut's id are used, so the timestamp and options may be absent.
    if (arguments.size() < 2)
        return;
    const QString session = qdbus_cast<QDBusObjectPath>(arguments.at(0)).path();
    const QString shortcut = arguments.at(1).toString();
    // The empty test keeps a message without a proper handle, whose path is empty, from matching a
    // session that is not open.
    if (!m_momentSession.isEmpty() && session == m_momentSession) {
        bool isNumber = false;
        const quint32 id = shortcut.startsWith(momentIdPrefix)
                               ? QStringView(shortcut).mid(momentIdPrefix.size()).toUInt(&isNumber)
                               : 0;
        // A key given back stays in the old session until the event loop renews it; a press in
        // between ends here.
        if (isNumber && m_momentKeys.contains(id))
            Q_EMIT pressed(id);
        return;
    }
    if (m_session.isEmpty() || session != m_session)
        return;
    const std::optional<HotKeyAction> action = hotKeyActionForPortalShortcutId(shortcut);
    // The session can hold an action that is not registered, as after unregisterHotKey, and its
    // press must not be passed on.
    if (action && m_wanted.contains(hotKeyID(*action)))
        Q_EMIT pressed(hotKeyID(*action));
}
