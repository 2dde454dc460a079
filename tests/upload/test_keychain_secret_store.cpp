// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtKeychainSecretStore.h"

#include <QCoreApplication>
#include <QProcess>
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
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
            !qEnvironmentVariableIsSet("TAVIK_TEST_NO_SECRET_SERVICE"))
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

    // With no Secret Service to reach, a read says so instead of "nothing
    // stored", and a write gives the reason. The session bus is fixed once a
    // process has used it, so this runs in a copy of the test whose bus
    // address leads nowhere.
    void aStoreThatCannotBeReachedIsToldApart() {
        if (qEnvironmentVariableIsSet("TAVIK_TEST_NO_SECRET_SERVICE")) {
            const QString name = QStringLiteral("tavik.deviceKey");
            const SecretRead read = QCoro::waitFor(m_store.read(name));
            QCOMPARE(read.status, SecretRead::Status::unavailable);
            QVERIFY(!read.problem.isEmpty());
            const SecretWrite write = QCoro::waitFor(m_store.write(name, QStringLiteral("tvkX")));
            QVERIFY(!write.stored);
            QVERIFY(!write.problem.isEmpty());
            return;
        }
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVIK_TEST_NO_SECRET_SERVICE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/tavik-test-bus"));
        copy.setProcessEnvironment(environment);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("aStoreThatCannotBeReachedIsToldApart")});
        QVERIFY(copy.waitForFinished(30000));
        QVERIFY2(copy.exitCode() == 0, copy.readAllStandardOutput().constData());
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "test_keychain_secret_store.moc"
