// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeClock.h"
#include "platform/PassingWindows.h"
#include "platform/wayland/portal/PortalScreenCapture.h"
#include "platform/wayland/portal/PortalScreenshot.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Toasts as the capture sees them; notes how many calls the portal had when
// it was asked to hide and to show them.
class RecordedToasts final : public PassingWindows {
public:
    explicit RecordedToasts(const QList<QVariantMap>& portalCalls, bool up)
        : m_calls(portalCalls), m_up(up) {}
    bool hideForShot() override {
        events << QStringLiteral("hide after %1 calls").arg(m_calls.size());
        return m_up;
    }
    void showAfterShot() override {
        events << QStringLiteral("show after %1 calls").arg(m_calls.size());
    }
    QStringList events;

private:
    const QList<QVariantMap>& m_calls;
    bool m_up;
};

} // namespace

// The client against a scripted screenshot portal on a bus of its own: no
// compositor, no display, no portal installed on the machine.

namespace {

const QString desktopService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

enum class Script {
    picture,       // response 0 with a PNG it wrote for the call
    refuse,        // response 1: the user said no
    endOther,      // response 2
    silent,        // the request stays open
    webUri,        // response 0 naming a file elsewhere
    missingFile,   // response 0 naming a file that is not there
    noInterface,   // a portal without the Screenshot interface
    noPortal,      // nobody owns the portal's name
    ownHandlePath, // an older portal: a request path of its own choosing
    forged,        // another client sends a Response naming the user's file first
};

// Answers Screenshot as xdg-desktop-portal does: the Request object's path
// is built from the caller's unique name and its handle token.
class ScriptedPortal final : public QDBusVirtualObject {
public:
    Script script = Script::picture;
    QString folder;
    QImage picture;
    QList<QVariantMap> calls;
    std::optional<QDBusConnection> impostor;
    QString usersFile;
    QStringList closed; // request paths a client closed

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == QLatin1String("org.freedesktop.portal.Request") &&
            message.member() == QLatin1String("Close")) {
            closed << message.path();
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != QLatin1String("org.freedesktop.portal.Screenshot") ||
            message.member() != QLatin1String("Screenshot") || script == Script::noInterface) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                QStringLiteral("No such interface \u201Corg.freedesktop.portal.Screenshot\u201D")));
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(1));
        calls << options;
        const QString caller = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString token = script == Script::ownHandlePath
                                  ? QStringLiteral("chosen")
                                  : options.value(QStringLiteral("handle_token")).toString();
        const QString handle =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(caller, token);
        QDBusMessage response = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << answerCode() << QVariant::fromValue(results());
        const QDBusMessage reply =
            message.createReply(QVariant::fromValue(QDBusObjectPath(handle)));
        if (script == Script::forged) {
            QDBusMessage forged =
                QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"),
                                           QStringLiteral("Response"));
            forged << uint(0)
                   << QVariant::fromValue(QVariantMap{
                          {QStringLiteral("uri"), QUrl::fromLocalFile(usersFile).toString()}});
            impostor->send(forged);
        }
        if (script == Script::ownHandlePath || script == Script::forged) {
            connection.send(reply);
            QDBusConnection bus = connection;
            QTimer::singleShot(100ms, [bus, response] { bus.send(response); });
        } else {
            // The Response before the reply, as a quick portal may send it:
            // a client that listens only once it has the reply misses it.
            if (script != Script::silent)
                connection.send(response);
            connection.send(reply);
        }
        return true;
    }

    QString writtenFile() const { return folder + QStringLiteral("/shot.png"); }

private:
    uint answerCode() const {
        switch (script) {
        case Script::refuse:
            return 1;
        case Script::endOther:
            return 2;
        default:
            return 0;
        }
    }

    QVariantMap results() {
        switch (script) {
        case Script::picture:
        case Script::ownHandlePath:
        case Script::forged:
            picture.save(writtenFile());
            return {{QStringLiteral("uri"), QUrl::fromLocalFile(writtenFile()).toString()}};
        case Script::webUri:
            return {{QStringLiteral("uri"), QStringLiteral("https://example.com/shot.png")}};
        case Script::missingFile:
            return {{QStringLiteral("uri"),
                     QUrl::fromLocalFile(folder + QStringLiteral("/gone.png")).toString()}};
        default:
            return {};
        }
    }
};

// The portals' permission store, holding one screenshot entry or none.
class ScriptedPermissionStore final : public QDBusVirtualObject {
public:
    QMap<QString, QStringList> screenshot;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QStringList asked{QStringLiteral("screenshot"), QStringLiteral("screenshot")};
        if (message.member() != QLatin1String("Lookup") || screenshot.isEmpty() ||
            QStringList{message.arguments().value(0).toString(),
                        message.arguments().value(1).toString()} != asked) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("No entry")));
            return true;
        }
        connection.send(message.createReply(
            {QVariant::fromValue(screenshot), QVariant::fromValue(QDBusVariant(uint(0)))}));
        return true;
    }
};

QImage testPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    image.setPixelColor(3, 2, QColor(250, 10, 10));
    return image;
}

} // namespace

Q_DECLARE_METATYPE(Script)
using Permissions = QMap<QString, QStringList>;

class TestPortalScreenshot final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QString error;
        const QString address = m_bus.start(&error);
        QVERIFY2(!address.isEmpty(), qPrintable(error));
        m_portalBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("portal")));
        m_clientBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        m_portal.impostor.emplace(
            QDBusConnection::connectToBus(address, QStringLiteral("impostor")));
        m_portal.usersFile = decoyPath();
        QVERIFY(m_portalBus->isConnected() && m_clientBus->isConnected());
        // The Request objects live below the portal's path.
        QVERIFY(
            m_portalBus->registerVirtualObject(desktopPath, &m_portal, QDBusConnection::SubPath));
        qDBusRegisterMetaType<QMap<QString, QStringList>>();
        QVERIFY(m_portalBus->registerService(
            QStringLiteral("org.freedesktop.impl.portal.PermissionStore")));
        QVERIFY(m_portalBus->registerVirtualObject(
            QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"), &m_store));
        m_portal.folder = m_folder.path();
    }

    void init() {
        m_portal.script = Script::picture;
        m_portal.calls.clear();
        m_portal.closed.clear();
        m_portal.picture = testPicture(QSize(64, 48));
        m_store.screenshot.clear();
        QVERIFY(m_portalBus->registerService(desktopService));
        // A file of the user's beside the portal's: never Tavik's to remove.
        QFile decoy(decoyPath());
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        decoy.write("keep");
    }

    void cleanupTestCase() {
        m_portalBus.reset();
        m_clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        m_portal.impostor.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    }

    void answers_data() {
        QTest::addColumn<Script>("script");
        // The permission store's screenshot entry, by application id.
        QTest::addColumn<Permissions>("stored");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("textPart");
        using Stored = Permissions;
        const Stored nothing;
        QTest::newRow("refused consent") << Script::refuse << nothing << true << QString();
        QTest::newRow("ended otherwise")
            << Script::endOther << nothing << false << "without a screenshot";
        QTest::newRow("ended, denied before")
            << Script::endOther << Stored{{QString(), {"no"}}} << true << QString();
        QTest::newRow("ended, allowed before")
            << Script::endOther << Stored{{QString(), {"yes"}}} << false << "without a screenshot";
        QTest::newRow("ended, another program denied")
            << Script::endOther << Stored{{"org.example.Other", {"no"}}} << false
            << "without a screenshot";
        QTest::newRow("uri not a file") << Script::webUri << nothing << false << "not a local file";
        QTest::newRow("file missing") << Script::missingFile << nothing << false << "gone.png";
        QTest::newRow("no Screenshot interface")
            << Script::noInterface << nothing << false << "no screenshot portal";
        QTest::newRow("no portal")
            << Script::noPortal << nothing << false << "no screenshot portal";
    }

    // Every way to get no picture is a failure with words for the user, and
    // a refusal is told apart, also one the desktop remembered from an
    // earlier consent dialog; no file is removed on the way.
    void answers() {
        QFETCH(Script, script);
        QFETCH(Permissions, stored);
        QFETCH(bool, refused);
        QFETCH(QString, textPart);
        m_portal.script = script;
        m_store.screenshot = stored;
        if (script == Script::noPortal)
            QVERIFY(m_portalBus->unregisterService(desktopService));
        FakeClock clock;
        PortalScreenshot portal(*m_clientBus, clock);
        const ScreenCaptureResult result = QCoro::waitFor(portal.take());
        QVERIFY(!result.ok());
        QCOMPARE(result.error->isPermissionRefused(), refused);
        QVERIFY2(result.error->text.contains(textPart), qPrintable(result.error->text));
        QVERIFY(QFile::exists(decoyPath()));
    }

    // Only the portal's own Response counts: a file another client names is
    // neither shown nor removed.
    void givesThePictureAndRemovesItsFile_data() {
        QTest::addColumn<Script>("script");
        QTest::newRow("request path from the token") << Script::picture;
        QTest::newRow("request path of the portal's choice") << Script::ownHandlePath;
        QTest::newRow("a Response from another client first") << Script::forged;
    }

    void givesThePictureAndRemovesItsFile() {
        QFETCH(Script, script);
        m_portal.script = script;
        FakeClock clock;
        PortalScreenshot portal(*m_clientBus, clock);
        const ScreenCaptureResult result = QCoro::waitFor(portal.take());
        QVERIFY2(result.ok(), qPrintable(result.error ? result.error->text : QString()));
        QCOMPARE(result.image.convertToFormat(QImage::Format_RGB32), m_portal.picture);
        QVERIFY(!QFile::exists(m_portal.writtenFile()));
        QVERIFY(QFile::exists(decoyPath()));
        QCOMPARE(m_portal.calls.size(), 1);
        QCOMPARE(m_portal.calls[0].value(QStringLiteral("interactive")), QVariant(false));
    }

    // A portal that never answers fails the capture once the clock has run
    // the time limit, not before.
    void timesOut() {
        m_portal.script = Script::silent;
        FakeClock clock;
        PortalScreenshot portal(*m_clientBus, clock, 10s);
        auto task = portal.take();
        QTRY_COMPARE(m_portal.calls.size(), 1);
        clock.advance(9999ms);
        // The awaiting task resumes from the event loop.
        QTest::qWait(100);
        QVERIFY(!task.isReady());
        clock.advance(1ms);
        QTRY_VERIFY(task.isReady());
        const ScreenCaptureResult result = QCoro::waitFor(std::move(task));
        QVERIFY(!result.ok());
        QVERIFY(!result.error->isPermissionRefused());
        QVERIFY2(result.error->text.contains(QLatin1String("within 10 seconds")),
                 qPrintable(result.error->text));
        // Closed, so that the portal writes no file that nobody removes.
        const QString token = m_portal.calls[0].value(QStringLiteral("handle_token")).toString();
        QTRY_VERIFY(!m_portal.closed.isEmpty());
        QVERIFY2(m_portal.closed[0].startsWith(desktopPath + QStringLiteral("/request/")) &&
                     m_portal.closed[0].endsWith(QLatin1Char('/') + token),
                 qPrintable(m_portal.closed[0]));
    }

    // The whole path as the capture controller takes it: the screen's part of
    // the portal picture at its pixel size; after a refusal preflight says
    // no, until a capture is allowed again.
    void capturesAScreen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QSize pixels =
            (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
        m_portal.picture = testPicture(pixels);
        FakeClock clock;
        PortalScreenCapture capture(*m_clientBus, clock);
        const std::optional<quint32> id = capture.displayIdFor(*screen);
        QVERIFY(id);

        m_portal.script = Script::refuse;
        ScreenCaptureResult result = QCoro::waitFor(capture.captureDisplay(*id, pixels));
        QVERIFY(result.error && result.error->isPermissionRefused());
        QVERIFY(!capture.preflight());

        m_portal.script = Script::picture;
        result = QCoro::waitFor(capture.captureDisplay(*id, pixels));
        QVERIFY(result.ok());
        QCOMPARE(result.image.convertToFormat(QImage::Format_RGB32), m_portal.picture);
        QVERIFY(capture.preflight());
    }

    // The portal's picture shows this program's windows: a toast that is up
    // is down while the portal takes it, and the shot waits for the
    // compositor to have drawn a frame without it.
    void takesToastsDownForTheShot_data() {
        QTest::addColumn<bool>("toastUp");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("a toast up") << true
                                    << QStringList{QStringLiteral("hide after 0 calls"),
                                                   QStringLiteral("show after 1 calls")};
        QTest::newRow("none") << false << QStringList{QStringLiteral("hide after 0 calls")};
    }

    void takesToastsDownForTheShot() {
        QFETCH(bool, toastUp);
        QFETCH(QStringList, events);
        QScreen* screen = QGuiApplication::primaryScreen();
        m_portal.picture =
            testPicture((QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize());
        FakeClock clock;
        PortalScreenCapture capture(*m_clientBus, clock);
        RecordedToasts toasts(m_portal.calls, toastUp);
        capture.setPassingWindows(&toasts);

        auto task = capture.captureDisplay(*capture.displayIdFor(*screen), {});
        QTest::qWait(50);
        QCOMPARE(m_portal.calls.size(), toastUp ? 0 : 1);
        clock.advance(60ms);
        const ScreenCaptureResult result = QCoro::waitFor(std::move(task));
        QVERIFY(result.ok());
        QCOMPARE(toasts.events, events);
    }

private:
    QString decoyPath() const { return m_folder.filePath(QStringLiteral("mine.png")); }

    QTemporaryDir m_folder;
    PrivateBus m_bus;
    std::optional<QDBusConnection> m_portalBus;
    std::optional<QDBusConnection> m_clientBus;
    ScriptedPortal m_portal;
    ScriptedPermissionStore m_store;
};

QTEST_MAIN(TestPortalScreenshot)
#include "test_portal_screenshot.moc"
