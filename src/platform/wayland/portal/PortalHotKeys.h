// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HotKeys.h"
#include "platform/wayland/kde/KGlobalAccelKeys.h"
#include "shortcuts/HotKeyAction.h"
#include "shortcuts/Shortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <optional>

// Hot keys through the desktop's global shortcuts portal
// (org.freedesktop.portal.GlobalShortcuts): one portal session holds the
// three captures, and the portal's Activated signal is the press.
//
// KDE Plasma 5.27, the one desktop that offers this portal here, departs
// from the portal's documentation, and the flow follows what it does:
// - the shortcuts go into CreateSession's "shortcuts" option; its
//   BindShortcuts only opens System Settings, so it is called only when the
//   session came back without them (the documented flow, where the desktop
//   asks the user);
// - the session token names the desktop's shortcut component, and the keys
//   stay stored under it after the session, so the token never changes;
// - the desktop keeps a key it stored for an action over the one a new
//   session asks for, and reports the asked key as the trigger even when
//   another program holds it and the action got none.
// So where KDE's kglobalaccel knows the session's component, the keys are
// set and read back there: a changed shortcut is set on the open session,
// and a key held elsewhere is told as a refusal. Elsewhere the portal's
// answer is trusted, and a changed shortcut closes and reopens the session.
//
// Keys of any other id (a scrolling capture's Return, Escape and Ctrl+C)
// are held only for a capture's moment: a session of their own holds them,
// opened once the registrations of one turn of the event loop are in and
// closed when the last is released. A session's keys are the whole
// desktop's while it is open, and the portal frees them when it closes, also
// when this program ends without closing it. Such a registration is taken as
// accepted: the portal cannot be asked before the session opens.
class PortalHotKeys final : public HotKeys {
    Q_OBJECT
public:
    // Statuses of a refusal, on top of the shared ones.
    static constexpr int noSession = -120; // the portal refused, failed or did not answer
    static constexpr int notListed = -121; // the session does not hold the shortcut
    static constexpr int keyTaken = -122;  // kglobalaccel gave the action no such key

    static inline const QString defaultToken = QStringLiteral("tavik");
    // The token of the session of keys held for a moment; KDE names their
    // group in its shortcut settings after it.
    static inline const QString momentToken = QStringLiteral("tavik_capture_keys");
    // The portal answers within milliseconds unless it is starting; the
    // limit only keeps a hung portal from freezing the program.
    static constexpr std::chrono::milliseconds defaultTimeLimit{3000};

    // Whether the bus's portal offers global shortcuts, asked for at most
    // `limit` (a portal still starting counts as none).
    static bool isOffered(const QDBusConnection& bus, std::chrono::milliseconds limit);

    explicit PortalHotKeys(QDBusConnection bus, QString token = defaultToken,
                           std::chrono::milliseconds timeLimit = defaultTimeLimit,
                           QObject* parent = nullptr);
    ~PortalHotKeys() override;

    int registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) override;
    void unregisterHotKey(quint32 id) override;

    // Why the last registration failed, for the log.
    QString lastError() const { return m_lastError; }

private Q_SLOTS:
    void onActivated(const QDBusMessage& message);

private:
    int bind(HotKeyAction action, const Shortcut& shortcut);
    int confirmWithKde(HotKeyAction action, const Shortcut& shortcut);
    // CreateSession with `token` and `shortcuts` (a(sa{sv})); the Response's
    // results, or none when it failed (the reason told through refuse()).
    std::optional<QVariantMap> createSession(const QString& token, const QVariant& shortcuts);
    bool openSession();
    void closeSession();
    void holdMomentKeys(quint32 id, std::optional<Shortcut> shortcut);
    void reopenMomentSession();
    void askToBind();
    // The three shortcuts as the portal takes them, a(sa{sv}); a capture
    // not registered yet has no preferred trigger.
    QVariant shortcutsArgument() const;
    QString triggerOf(HotKeyAction action) const;
    int refuse(int status, const QString& why);

    QDBusConnection m_bus;
    QString m_token;
    std::chrono::milliseconds m_timeLimit;
    KGlobalAccelKeys m_kde;
    std::map<quint32, Shortcut> m_wanted;
    // The open session, or empty; the triggers it was opened with; the
    // shortcut ids the portal said it holds; whether kglobalaccel keeps them.
    QString m_session;
    std::map<HotKeyAction, QString> m_sessionTriggers;
    QSet<QString> m_listed;
    bool m_kdeKeepsKeys = false;
    QString m_lastError;
    // The keys held for a moment, and their session; empty when none is open.
    std::map<quint32, Shortcut> m_momentKeys;
    QString m_momentSession;
    bool m_momentSessionDue = false;
};
