// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/FreedesktopNotifications.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A notification service as the desktop runs it: Notify answers a new id, or
// the id it was asked to replace; it can hold its answers back to show what
// a slow service does.
class ScriptedNotificationService final : public QDBusVirtualObject {
public:
    struct Shown {
        QString appName;
        uint replaces = 0;
        QString summary;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Shown> shown;
    QList<uint> closed;
    bool holdAnswers = false;
    QList<QDBusMessage> heldAnswers;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList args = message.arguments();
        if (message.member() == QLatin1String("CloseNotification")) {
            closed << args.value(0).toUInt();
            connection.send(message.createReply());
            return true;
        }
        if (message.member() != QLatin1String("Notify") || args.size() != 8)
            return false;
        QVariantMap hints;
        args.value(6).value<QDBusArgument>() >> hints;
        const uint replaces = args.value(1).toUInt();
        shown << Shown{args.value(0).toString(), replaces, args.value(3).toString(), hints,
                       args.value(7).toInt()};
        const QDBusMessage answer = message.createReply(QVariant(replaces ? replaces : ++m_lastId));
        if (holdAnswers)
            heldAnswers << answer;
        else
            connection.send(answer);
        return true;
    }

private:
    uint m_lastId = 40;
};

} // namespace

class TestFreedesktopNotifications final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QString error;
        const QString address = m_bus.start(&error);
        QVERIFY2(!address.isEmpty(), qPrintable(error));
        m_serviceBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("service")));
        m_clientBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        QVERIFY(m_serviceBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void init() {
        m_service = std::make_unique<ScriptedNotificationService>();
        QVERIFY(m_serviceBus->registerVirtualObject(
            QStringLiteral("/org/freedesktop/Notifications"), m_service.get()));
    }

    void cleanup() {
        m_serviceBus->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    // A message is a transient notification of Tavik's, shown for the time
    // asked; the next one replaces it in place, and close takes that one down.
    void showsReplacesAndCloses() {
        FreedesktopNotifications notifications(*m_clientBus);
        notifications.show(QStringLiteral("Image copied"), 1300ms);
        QTRY_COMPARE(m_service->shown.size(), 1);
        const auto first = m_service->shown.at(0);
        QCOMPARE(first.appName, QStringLiteral("Tavik"));
        QCOMPARE(first.summary, QStringLiteral("Image copied"));
        QCOMPARE(first.replaces, 0u);
        QCOMPARE(first.timeout, 1300);
        QCOMPARE(first.hints.value(QStringLiteral("transient")), QVariant(true));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")),
                 QVariant(QStringLiteral("app.tavik.Tavik")));

        QTest::qWait(50); // the answer with the id
        notifications.show(QStringLiteral("Saved"), 4000ms);
        QTRY_COMPARE(m_service->shown.size(), 2);
        QCOMPARE(m_service->shown.at(1).replaces, 41u);

        QTest::qWait(50);
        notifications.close();
        QTRY_COMPARE(m_service->closed, QList<uint>{41u});
    }

    // The service answers late: a message already taken down, or replaced
    // by a newer one that could not name it, goes down as soon as its id is
    // known, and the newer one stays.
    void aLateAnswerIsTakenDown_data() {
        QTest::addColumn<bool>("newerShown");
        QTest::newRow("closed before the answer") << false;
        QTest::newRow("replaced before the answer") << true;
    }

    void aLateAnswerIsTakenDown() {
        QFETCH(bool, newerShown);
        FreedesktopNotifications notifications(*m_clientBus);
        m_service->holdAnswers = true;
        notifications.show(QStringLiteral("Uploading…"), 1300ms);
        QTRY_COMPARE(m_service->shown.size(), 1);
        if (newerShown) {
            notifications.show(QStringLiteral("Link copied"), 1300ms);
            QTRY_COMPARE(m_service->shown.size(), 2);
        } else {
            notifications.close();
        }
        for (const QDBusMessage& answer : std::as_const(m_service->heldAnswers))
            m_serviceBus->send(answer);
        QTRY_COMPARE(m_service->closed, QList<uint>{41u});
        if (newerShown) {
            // The newer one (42) is the one a close takes down.
            notifications.close();
            QTRY_COMPARE(m_service->closed, (QList<uint>{41u, 42u}));
        }
    }

    // No service on the bus: messages are lost, the program goes on.
    void noServiceCostsOnlyTheMessage() {
        QVERIFY(m_serviceBus->unregisterService(QStringLiteral("org.freedesktop.Notifications")));
        FreedesktopNotifications notifications(*m_clientBus);
        notifications.show(QStringLiteral("Saved"), 1300ms);
        notifications.close();
        QTest::qWait(100);
        QVERIFY(m_service->shown.isEmpty());
        QVERIFY(m_serviceBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

private:
    PrivateBus m_bus;
    std::optional<QDBusConnection> m_serviceBus;
    std::optional<QDBusConnection> m_clientBus;
    std::unique_ptr<ScriptedNotificationService> m_service;
};

QTEST_GUILESS_MAIN(TestFreedesktopNotifications)
#include "test_freedesktop_notifications.moc"
