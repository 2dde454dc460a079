#include "platform/QtKeychainSecretStore.h"

#include <QCoreApplication>
#include <QTest>

// Against the session's real Secret Service (scripts/test starts gnome-keyring
// in a private D-Bus session), under a service name of its own so that a
// developer's real entries are never touched.
namespace {
SecretRead found(const QString& secret) {
    return SecretRead{SecretRead::Status::found, secret, {}};
}
} // namespace

class TestKeychainSecretStore : public QObject {
    Q_OBJECT
    QtKeychainSecretStore m_store{
        QStringLiteral("Tavik test %1").arg(QCoreApplication::applicationPid())};

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session with a secret service");
    }

    void secretRoundTrip() {
        const QString name = QStringLiteral("tavik.deviceKey");
        QVERIFY(QCoro::waitFor(m_store.write(name, QStringLiteral("tvkFirst"))).stored);
        QCOMPARE(QCoro::waitFor(m_store.read(name)), found(QStringLiteral("tvkFirst")));

        QVERIFY(QCoro::waitFor(m_store.write(name, QStringLiteral("tvkSecond"))).stored);
        QCOMPARE(QCoro::waitFor(m_store.read(name)), found(QStringLiteral("tvkSecond")));

        QVERIFY(QCoro::waitFor(m_store.remove(name)));
        // Nothing stored is not a failing store.
        QCOMPARE(QCoro::waitFor(m_store.read(name)), SecretRead{});
        QVERIFY(QCoro::waitFor(m_store.remove(name))); // nothing left to remove is fine
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "test_keychain_secret_store.moc"
