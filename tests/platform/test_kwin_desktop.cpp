// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/ActiveOutputDesktop.h"
#include "platform/wayland/kde/KWinActiveOutput.h"
#include "platform/wayland/kde/KWinPlacementScript.h"
#include "platform/wayland/kde/KWinWindowPlacer.h"
#include "support/FakeDesktop.h"
#include "support/OffscreenScreens.h"
#include "support/PrivateBus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QWindow>

using namespace std::chrono_literals;

// KWin's D-Bus side as Tavik uses it on KDE Plasma, scripted on a bus of the
// test's own: the screen under the pointer and a window's place.

namespace {

enum class Answer { reply, silent };

// org.kde.KWin: /KWin's activeOutputName, and /Scripting with the scripts it
// loads, each at "/" and its number. What a script file says is read when it
// is loaded, as KWin reads it before it runs.
class ScriptedKWin final : public QDBusVirtualObject {
public:
    Answer answer = Answer::reply;
    QString activeOutput;
    int nextId = 3; // negative: loadScript refuses
    struct Script {
        QString path;
        QString name;
        QString text;
        bool ran = false;
        bool unloaded = false;
    };
    QList<Script> scripts;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (answer == Answer::silent)
            return true; // never answered
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (message.path() == QLatin1String("/KWin") && member == QLatin1String("activeOutputName"))
            return send(connection, message.createReply(activeOutput));
        if (member == QLatin1String("loadScript") && arguments.size() == 2) {
            QFile file(arguments[0].toString());
            const QString text =
                file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            scripts.append({file.fileName(), arguments[1].toString(), text});
            return send(connection, message.createReply(nextId));
        }
        if (member == QLatin1String("run") && message.path() == QStringLiteral("/%1").arg(nextId)) {
            scripts.last().ran = true;
            return send(connection, message.createReply());
        }
        if (member == QLatin1String("unloadScript")) {
            for (Script& script : scripts) {
                if (script.name == arguments.value(0).toString())
                    script.unloaded = true;
            }
            return send(connection, message.createReply(true));
        }
        return send(connection,
                    message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                             QStringLiteral("not scripted")));
    }

private:
    static bool send(const QDBusConnection& connection, const QDBusMessage& reply) {
        connection.send(reply);
        return true;
    }
};

} // namespace

class TestKWinDesktop final : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    std::optional<QDBusConnection> m_kwinBus;
    std::optional<QDBusConnection> m_clientBus;
    // Tavik waits on KWin's answers, so KWin answers from a thread of its own.
    QThread m_kwinThread;
    ScriptedKWin m_kwin;

    // The desktop as Tavik builds it on KDE, its fallback's pointer put where
    // no screen's centre is.
    std::unique_ptr<Desktop> kdeDesktop() const {
        auto fallback = std::make_unique<FakeDesktop>();
        fallback->pointer = fallbackPointer;
        return std::make_unique<ActiveOutputDesktop>(
            std::make_unique<KWinActiveOutput>(*m_clientBus), std::move(fallback));
    }
    static constexpr QPoint fallbackPointer{21, 22};

private Q_SLOTS:
    void initTestCase() {
        QString error;
        const QString address = m_bus.start(&error);
        QVERIFY2(!address.isEmpty(), qPrintable(error));
        m_kwinBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("kwin")));
        m_clientBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        QVERIFY(m_kwinBus->isConnected() && m_clientBus->isConnected());
        QVERIFY(m_kwinBus->registerVirtualObject(QStringLiteral("/"), &m_kwin,
                                                 QDBusConnection::SubPath));
        m_kwin.moveToThread(&m_kwinThread);
        m_kwinThread.start();
    }

    void init() {
        m_kwin.answer = Answer::reply;
        m_kwin.scripts.clear();
        m_kwin.nextId = 3;
        QVERIFY(m_kwinBus->registerService(QStringLiteral("org.kde.KWin")));
    }

    void cleanup() { m_kwinBus->unregisterService(QStringLiteral("org.kde.KWin")); }

    void cleanupTestCase() {
        m_kwinThread.quit();
        m_kwinThread.wait();
        m_kwinBus.reset();
        m_clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kwin"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    // A capture opens on the screen KWin calls active, found by its name.
    void pointerOnActiveOutput_data() {
        QTest::addColumn<QString>("active");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("right") << QStringLiteral("right") << QPoint(1119, 239);
        QTest::newRow("lower, over left") << QStringLiteral("lower") << QPoint(799, 599);
        // An output Qt does not know yet (plugged in a moment ago).
        QTest::newRow("unknown") << QStringLiteral("HDMI-A-2") << fallbackPointer;
        QTest::newRow("empty") << QString() << fallbackPointer;
    }
    void pointerOnActiveOutput() {
        QFETCH(QString, active);
        QFETCH(QPoint, expected);
        m_kwin.activeOutput = active;
        QCOMPARE(kdeDesktop()->pointerPosition(), expected);
    }

    // Not KDE after all, or a KWin that hangs: Qt's pointer, promptly.
    void fallbackWithoutKWin_data() {
        QTest::addColumn<bool>("kwinOnBus");
        QTest::newRow("nobody owns org.kde.KWin") << false;
        QTest::newRow("KWin never answers") << true;
    }
    void fallbackWithoutKWin() {
        QFETCH(bool, kwinOnBus);
        m_kwin.activeOutput = QStringLiteral("right");
        if (kwinOnBus)
            m_kwin.answer = Answer::silent;
        else
            QVERIFY(m_kwinBus->unregisterService(QStringLiteral("org.kde.KWin")));
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(kdeDesktop()->pointerPosition(), fallbackPointer);
        QVERIFY(waited.elapsed() < 2000);
    }

    // The script read back as the text it was made of, whatever the title:
    // KWin runs it as code.
    void titleAsStringLiteral_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << QStringLiteral("Tavik panel 12");
        QTest::newRow("ends the literal")
            << QStringLiteral("x\"); workspace.slotKillWindow(); (\"");
        QTest::newRow("backslash and quote") << QStringLiteral("a\\\"b'c`${d}");
        QTest::newRow("line ends") << QStringLiteral("a\nb\rc\u2028d\u2029e");
        QTest::newRow("beyond the BMP") << QStringLiteral("panel \U0001F4F7 \u00E9");
        QTest::newRow("argument markers") << QStringLiteral("%1 %2 %L3");
    }
    void titleAsStringLiteral() {
        QFETCH(QString, title);
        const QString literal = kwin::stringLiteral(title);
        static const QRegularExpression safe(
            QStringLiteral(R"(^"([A-Za-z0-9 ]|\\u[0-9a-f]{4})*"$)"));
        QVERIFY2(safe.match(literal).hasMatch(), qPrintable(literal));
        // A JSON string in this form is the same JavaScript string.
        const QJsonDocument read = QJsonDocument::fromJson((u'[' + literal + u']').toUtf8());
        QCOMPARE(read.array().at(0).toString(), title);
        // Nothing else in the title reaches the script, not even as a marker
        // for the numbers after it.
        const QString script = kwin::placementScript(4242, title, QPoint(-1280, 30));
        QVERIFY(script.contains(literal));
        QVERIFY(script.contains(
            QStringLiteral("pid = 4242, title = %1, x = -1280, y = 30;").arg(literal)));
    }

    // The window gets a title no other has, and KWin a script for it from a
    // private folder that is gone once KWin is done with it.
    void placerLoadsRunsUnloads() {
        KWinWindowPlacer placer(*m_clientBus, 50ms);
        QWindow first;
        QWindow second;
        placer.place(first, QPoint(100, 200));
        placer.place(second, QPoint(-300, 40));
        QCOMPARE_NE(first.title(), second.title());
        QCOMPARE(m_kwin.scripts.size(), 2);
        const ScriptedKWin::Script script = m_kwin.scripts.first();
        QVERIFY(!placer.reportPath().isEmpty());
        QCOMPARE(script.text,
                 kwin::placementScript(QCoreApplication::applicationPid(), first.title(),
                                       QPoint(100, 200),
                                       {m_clientBus->baseService(), placer.reportPath()}));
        QVERIFY(script.ran);
        QCOMPARE_NE(script.name, m_kwin.scripts.last().name);
        const QString folder = QFileInfo(script.path).path();
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
        QTRY_VERIFY(m_kwin.scripts.first().unloaded && m_kwin.scripts.last().unloaded);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The script's report tells the placer's caller that the window is where
    // it was asked, and nothing else does.
    void placerTellsOnceKWinPlacedIt_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("told");
        QTest::newRow("where asked") << QString() << QStringLiteral(R"({"x":-300,"y":40})") << true;
        QTest::newRow("kept inside the screens")
            << QString() << QStringLiteral(R"({"x":0,"y":40})") << false;
        QTest::newRow("another window")
            << QStringLiteral("Tavik panel 9") << QStringLiteral(R"({"x":-300,"y":40})") << false;
        QTest::newRow("not a place") << QString() << QStringLiteral("[]") << false;
    }
    void placerTellsOnceKWinPlacedIt() {
        QFETCH(QString, title);
        QFETCH(QString, at);
        QFETCH(bool, told);
        KWinWindowPlacer placer(*m_clientBus, 10s);
        QWindow window;
        int placed = 0;
        placer.place(window, QPoint(-300, 40), [&placed] { ++placed; });
        QVERIFY(placer.reportPath().startsWith(u'/'));
        QDBusMessage report = QDBusMessage::createMethodCall(
            m_clientBus->baseService(), placer.reportPath(), kwin::placementReportInterface,
            QStringLiteral("placed"));
        report.setArguments({title.isEmpty() ? window.title() : title, at});
        // As KWin's callDBus, which waits for no answer.
        QVERIFY(m_kwinBus->send(report));
        if (told) {
            QTRY_COMPARE(placed, 1);
        } else {
            QTest::qWait(200);
            QCOMPARE(placed, 0);
        }
    }

    // A script KWin refuses, or no KWin: nothing is left behind.
    void placerWithoutKWin_data() {
        QTest::addColumn<bool>("kwinOnBus");
        QTest::newRow("loadScript refuses") << true;
        QTest::newRow("nobody owns org.kde.KWin") << false;
    }
    void placerWithoutKWin() {
        QFETCH(bool, kwinOnBus);
        m_kwin.nextId = -1;
        if (!kwinOnBus)
            QVERIFY(m_kwinBus->unregisterService(QStringLiteral("org.kde.KWin")));
        KWinWindowPlacer placer(*m_clientBus, 10s);
        QWindow window;
        placer.place(window, QPoint(1, 2));
        QCOMPARE(m_kwin.scripts.size(), kwinOnBus ? 1 : 0);
        if (kwinOnBus) {
            QVERIFY(!m_kwin.scripts.first().ran);
            QVERIFY(!QFileInfo::exists(m_kwin.scripts.first().path));
        }
    }
};

TAVIK_TEST_MAIN_WITH_SCREENS(TestKWinDesktop)
#include "test_kwin_desktop.moc"
