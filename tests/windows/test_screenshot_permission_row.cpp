// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeScreenCapture.h"
#include "platform/wayland/portal/PortalScreenshotPermissionStore.h"
#include "support/PrivateBus.h"
#include "support/VisibleTexts.h"
#include "windows/ScreenRecordingRow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;

// The Wayland permission row against a scripted permission store on a bus of
// its own: no portal installed, no display.

namespace {

// The name and path under which desktops offer the portal's permission store; the row's client
// looks for it here.
const QString storeService = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString storePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
using Permissions = QMap<QString, QStringList>;

// The store with a screenshot table of the test's choosing; every call is
// logged as its member name and arguments.
class ScriptedPermissionStore final : public QDBusVirtualObject {
public:
    // Maps a program's id to its answer, such as yes or no. The test changes these fields from its
    // own thread while the store answers on another, without a lock, so change them only when no
    // call is under way.
    Permissions screenshot;
    // While false, each call is answered with NotFound, whatever the map holds.
    bool hasTable = false;
    QList<QStringList> calls;

    // Calls are handled below without a description of the interface, so there is none to give.
    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt that the message has been answered. With false, Qt would send an
    // error reply of its own.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Logged before anything is decided, so calls that end in an error are in the list as
        // well.
        QStringList call{message.member()};
        for (const QVariant& argument : message.arguments())
            call << argument.toString();
        calls << call;
        // value() gives an invalid QVariant for a missing argument, so a call with too few of them
        // ends in NotFound and not in a read past the end.
        const bool screenshotEntry = message.arguments().value(0) == QStringLiteral("screenshot") &&
                                     message.arguments().value(1) == QStringLiteral("screenshot");
        if (!hasTable || !screenshotEntry) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("No entry")));
            return true;
        }
        // The third argument is the program's id. Removing one id leaves the other programs'
        // answers in the table.
        if (message.member() == QLatin1String("DeletePermission")) {
            screenshot.remove(message.arguments().value(2).toString());
            connection.send(message.createReply());
            return true;
        }
        // Any other call gets the reply of a lookup: the permissions, then the entry's data. The
        // data has to be wrapped in QDBusVariant to travel as a variant and not as a bare number.
        connection.send(message.createReply(
            {QVariant::fromValue(screenshot), QVariant::fromValue(QDBusVariant(uint(0)))}));
        return true;
    }
};

// The key of Tavik's own answer in the table, as opposed to that of another program.
const QString unsandboxed;
const QString refusedDetail =
    QStringLiteral("Your desktop refuses Tavik's screenshots without asking.");
const QString notAskedDetail = QStringLiteral("Your desktop asks at the first screenshot.");

} // namespace

// Lookups from the row travel over a private bus to the scripted store, which answers from its own
// thread. A test fills the store's table first, makes the row, and compares the texts and the
// button it shows.
class TestScreenshotPermissionRow final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QString error;
        // An empty address means the bus did not start; error then holds the reason for the test's
        // output.
        const QString address = m_bus.start(&error);
        QVERIFY2(!address.isEmpty(), qPrintable(error));
        // Two connections, so that the store and the row's client meet over the bus as two
        // programs would. Their names are needed again for disconnecting.
        m_storeBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("store")));
        m_clientBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        QVERIFY(m_storeBus->isConnected() && m_clientBus->isConnected());
        // Qt has to know the type before a map of this kind can be sent or read in a reply.
        qDBusRegisterMetaType<Permissions>();
        // The row waits for the store's answer, so the store answers from a
        // thread of its own, as it would from its own process.
        m_storeThread.start();
        // Moved before it is registered, so that no call can reach it while it still belongs to
        // the test's thread. That thread will be blocked waiting for the answer, and the two would
        // wait for each other.
        m_store.moveToThread(&m_storeThread);
        QVERIFY(m_storeBus->registerVirtualObject(storePath, &m_store));
    }

    void init() {
        m_store.calls.clear();
        m_store.screenshot.clear();
        m_store.hasTable = false;
        // Claimed before each test because one of them gives the name up.
        QVERIFY(m_storeBus->registerService(storeService));
    }

    void cleanupTestCase() {
        // The handles go before the connections are closed by name, since a connection lives on
        // while a handle refers to it.
        m_storeBus.reset();
        m_clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("store"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        m_storeThread.quit();
        // quit() only asks the thread to stop. Destroying a QThread that is still running ends the
        // program, so wait for it.
        m_storeThread.wait();
    }

    void showsTheStoredAnswer_data() {
        QTest::addColumn<bool>("hasTable");
        QTest::addColumn<QStringList>("answer"); // of app "", none if empty
        QTest::addColumn<QString>("state");      // the symbol's accessible name
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("offersAskAgain");
        QTest::newRow("never asked")
            << false << QStringList() << QStringLiteral("Not asked yet") << notAskedDetail << false;
        // The table exists but has no answer for Tavik, which must read the same as no table at
        // all.
        QTest::newRow("another program's answer only")
            << true << QStringList() << QStringLiteral("Not asked yet") << notAskedDetail << false;
        QTest::newRow("allowed") << true << QStringList{QStringLiteral("yes")}
                                 << QStringLiteral("Allowed") << QStringLiteral("Allowed") << false;
        QTest::newRow("refused") << true << QStringList{QStringLiteral("no")}
                                 << QStringLiteral("Refused") << refusedDetail << true;
    }

    void showsTheStoredAnswer() {
        QFETCH(bool, hasTable);
        QFETCH(QStringList, answer);
        QFETCH(QString, state);
        QFETCH(QString, detail);
        QFETCH(bool, offersAskAgain);
        m_store.hasTable = hasTable;
        // Another program's refusal is in the table in each case and must not be shown as Tavik's.
        // Where hasTable is false the store does not hand it out.
        m_store.screenshot.insert(QStringLiteral("org.example.Other"), {QStringLiteral("no")});
        // An empty answer means no entry for Tavik, not an entry with an empty list.
        if (!answer.isEmpty())
            m_store.screenshot.insert(unsandboxed, answer);

        // Made after the table is filled, since the row shows what it finds at the start and the
        // clock stands still here.
        auto row = makeRow();

        QCOMPARE(visibleTexts(*row),
                 QStringList({QStringLiteral("Screenshot permission"), detail}));
        QVERIFY(!visibleTexts(*row).contains(QStringLiteral("Screen Recording permission")));
        // The state is told by a symbol, which has no visible text, so it is looked for among the
        // labels' accessible names.
        const auto labels = row->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](const QLabel* label) { return label->accessibleName() == state; }));
        // Asks whether the button would be seen once its row is, so the result does not hang on
        // the state of the screen.
        QCOMPARE(row->askAgainButton()->isVisibleTo(row.get()), offersAskAgain);
        // A row built on a permission store has no Allow button at all, not a hidden one.
        QVERIFY(row->allowButton() == nullptr);
    }

    void askAgainForgetsOnlyTavikRefusal() {
        m_store.hasTable = true;
        m_store.screenshot.insert(unsandboxed, {QStringLiteral("no")});
        m_store.screenshot.insert(QStringLiteral("org.example.Other"), {QStringLiteral("no")});
        auto row = makeRow();
        QPushButton* askAgain = row->askAgainButton();
        QCOMPARE(askAgain->accessibleName(), QStringLiteral("Ask Again"));
        QVERIFY(!askAgain->accessibleDescription().isEmpty());

        // The row has already made its lookups, so the log is emptied to make the click's own call
        // the first.
        m_store.calls.clear();
        QTest::mouseClick(askAgain, Qt::LeftButton);

        // The arguments are the table, the entry in it and the program's id. The last one limits
        // the deletion to Tavik's answer.
        QCOMPARE(m_store.calls.first(),
                 QStringList({QStringLiteral("DeletePermission"), QStringLiteral("screenshot"),
                              QStringLiteral("screenshot"), QString()}));
        QCOMPARE(m_store.screenshot.keys(), QStringList{QStringLiteral("org.example.Other")});
        // The clock has not moved, so the row must have looked again because of the click.
        QCOMPARE(visibleTexts(*row),
                 QStringList({QStringLiteral("Screenshot permission"), notAskedDetail}));
        QVERIFY(!askAgain->isVisibleTo(row.get()));
    }

    void followsARefusalMadeWhileShown() {
        m_store.hasTable = true;
        auto row = makeRow();
        QVERIFY(!row->askAgainButton()->isVisibleTo(row.get()));

        // A capture refused at the desktop's dialog stores the answer.
        m_store.screenshot.insert(unsandboxed, {QStringLiteral("no")});
        // One second is enough for the shown row to look at the store again, without a click.
        m_clock.advance(1s);

        QCOMPARE(visibleTexts(*row),
                 QStringList({QStringLiteral("Screenshot permission"), refusedDetail}));
        QVERIFY(row->askAgainButton()->isVisibleTo(row.get()));
    }

    void aDesktopWithoutAStoreDecidesEachTime() {
        // With no owner of the name, the lookup fails differently from a NotFound reply. The row
        // then promises no stored answer, and there is none to forget.
        QVERIFY(m_storeBus->unregisterService(storeService));
        auto row = makeRow();
        QCOMPARE(visibleTexts(*row),
                 QStringList({QStringLiteral("Screenshot permission"),
                              QStringLiteral("Your desktop decides at each screenshot.")}));
        QVERIFY(!row->askAgainButton()->isVisibleTo(row.get()));
    }

private:
    std::unique_ptr<ScreenRecordingRow> makeRow() {
        // Replaces the store given to a row made earlier, so a test may have just one row from
        // here alive at a time.
        m_permission.emplace(*m_clientBus);
        auto row = std::make_unique<ScreenRecordingRow>(m_capture, m_clock, *m_permission);
        row->show();
        return row;
    }

    // Members are destroyed from the last to the first, so the bus outlives the connections made
    // to it, and m_store outlives the thread that runs it.
    PrivateBus m_bus;
    // Empty until initTestCase knows the bus's address.
    std::optional<QDBusConnection> m_storeBus;
    std::optional<QDBusConnection> m_clientBus;
    ScriptedPermissionStore m_store;
    QThread m_storeThread;
    std::optional<PortalScreenshotPermissionStore> m_permission;
    FakeClock m_clock;
    FakeScreenCapture m_capture;
};

QTEST_MAIN(TestScreenshotPermissionRow)
#include "test_screenshot_permission_row.moc"
