// SPDX-License-Identifier: GPL-3.0-or-later
#include "UploadTestSupport.h"

#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeSystemLog.h"
#include "upload/Uploader.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSslCertificate>
#include <QTest>

using namespace std::chrono_literals;
using Kind = UploadError::Kind;

namespace {

// The secret store and the settings use this same name for the key, so a test can plant or look
// for a key in either place.
const QString keyName = Uploader::deviceKeyName;

// One client as the program wires it, with fakes for the keyring and the log
// and its own settings file.
class Client final {
public:
    // Members are built in declaration order, not in the order written here: the directory must
    // exist before the settings file path is taken from it, and the network, secrets, settings and
    // log before the uploader is given them.
    explicit Client(const QString& baseUrl, const TestCertificate* trusted,
                    QString version = QStringLiteral("1.2.3"), UploadTimeouts timeouts = {})
        : m_settings(m_dir.filePath(QStringLiteral("Tavik.conf")), QSettings::IniFormat),
          uploader(m_network, secrets, m_settings, log, std::move(version), timeouts),
          m_trusted(trusted) {
        // Written only after the uploader has been built, which works because the address and
        // certificate settings are looked up later, when an upload needs them.
        m_settings.setValue(Uploader::baseUrlKey, baseUrl);
        // With a null certificate the setting is left out, so a server using the test certificate
        // is not trusted. Plain http tests and the untrusted certificate test pass null for this
        // reason.
        if (trusted)
            m_settings.setValue(Uploader::caCertificatesKey, trusted->certFile());
    }

    // Runs an event loop until the upload coroutine finishes, so tests read as straight-line code.
    // The size is passed on as given and need not match the pixels in the PNG.
    UploadResult upload(const QByteArray& png, QSize size) {
        return QCoro::waitFor(uploader.upload(png, size));
    }
    // Gives an empty string both for a missing key and for an empty one. Tests that must prove
    // nothing was stored ask the map with contains() instead.
    QString storedKey() const { return secrets.secrets.value(keyName); }
    QSettings& settings() { return m_settings; }

    // What a browser gets behind a link.
    QByteArray fetch(const QUrl& link) {
        QNetworkRequest request(link);
        // Works on a copy of the default configuration, so the extra trust applies to this one
        // request and not to the whole process.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the list of authorities rather than adding to it: with a test certificate
        // given, that file is all this request trusts.
        if (m_trusted)
            tls.setCaCertificates(QSslCertificate::fromPath(m_trusted->certFile()));
        request.setSslConfiguration(tls);
        // The network manager leaves deleting a reply to its caller, hence the owning pointer.
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        // Headers, error and body are complete only once the reply has finished, so the three
        // reads below must come after this wait.
        QCoro::waitFor(qCoro(reply.get()).waitForFinished());
        // Set on failures too and overwritten by the next fetch, so a test has to compare it right
        // after the fetch it belongs to.
        contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        // A failed fetch yields an empty array, which can never equal a real PNG, so comparing the
        // bytes also checks that the link works.
        return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    }

private:
    // Declared first so that it is destroyed last: the settings may still write their file while
    // being destroyed, and the directory is removed only after that.
    QTemporaryDir m_dir;
    QSettings m_settings;
    QNetworkAccessManager m_network;

public:
    // Public so that tests can plant keys, make the store unavailable and count its reads.
    FakeSecretStore secrets;
    FakeSystemLog log;
    // Has to stay below the network, settings, secrets and log. It is then built after them and
    // destroyed before them.
    Uploader uploader;
    QString contentType;

private:
    // Borrowed, so the certificate must outlive the client. Null makes fetch() use the default
    // authorities.
    const TestCertificate* m_trusted = nullptr;
};

// The url is pasted in without JSON escaping, so it must not contain quotes or backslashes. For
// "/i/a.png" the result is {"id": "abc", "url": "/i/a.png"}.
std::string uploadAnswer(const std::string& url) {
    return R"({"id": "abc", "url": ")" + url + R"("})";
}

// The two registration replies hand out different keys, so the Authorization header of a later
// upload shows which registration it came from.
const ScriptedResponder::Reply registered{200, R"({"key": "tvkScriptedKey1"})"};
const ScriptedResponder::Reply registeredAgain{200, R"({"key": "tvkScriptedKey2"})"};
const ScriptedResponder::Reply uploaded{200, uploadAnswer("https://img.example/i/abc.png")};
// A 401 is the answer that makes the uploader give up its key and register again, once per upload.
const ScriptedResponder::Reply rejected{401, R"({"error": "unknown device key"})"};

} // namespace

// Runs the uploader against two kinds of server. ServerProcess issues keys and keeps images, so
// links can be fetched back; ScriptedResponder gives fixed replies per path and records the
// requests, so headers and request counts can be checked. A path scripted with one reply gives it
// to repeated requests as well. Each test builds its own server and client, so no key, setting or
// log line passes from one test to the next; only the certificate and the sample image are shared.
class TestUploader : public QObject {
    Q_OBJECT
    TestCertificate m_certificate;
    const QByteArray m_png = makePng({40, 30});

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them if it fails, so a certificate that
    // could not be made shows up as one clear failure.
    void initTestCase() { QVERIFY(m_certificate.isValid()); }

    void firstUploadRegistersThenUploads() {
        ServerProcess server(m_certificate);
        QVERIFY(server.isRunning());
        Client client(server.baseUrl(), &m_certificate);

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(result.ok());
        QVERIFY(client.storedKey().startsWith(QLatin1String("tvk")));
        QVERIFY(client.storedKey().size() > 20);
        QVERIFY(result.value().toString().startsWith(server.baseUrl() + "/i/"));
        // Comparing the fetched bytes proves that the image arrived unchanged, which the form of
        // the link alone would not.
        QCOMPARE(client.fetch(result.value()), m_png);
        QCOMPARE(client.contentType, QStringLiteral("image/png"));
        QVERIFY(client.log.lines.isEmpty());

        // The key is kept: a second upload does not register again.
        const QString key = client.storedKey();
        // Another image is sent, so the second upload is not a repeat of the first. An unchanged
        // key afterwards means no new registration replaced it.
        QVERIFY(client.upload(makePng({40, 30}, 1), {40, 30}).ok());
        QCOMPARE(client.storedKey(), key);
    }

    // The settings window changes the address while the program runs.
    void aChangedServiceAddressAppliesToTheNextUpload() {
        ServerProcess first(m_certificate);
        ServerProcess second(m_certificate);
        QVERIFY(first.isRunning());
        QVERIFY(second.isRunning());
        Client client(first.baseUrl(), &m_certificate);
        QVERIFY(client.upload(m_png, {40, 30}).value().toString().startsWith(first.baseUrl()));

        // The same uploader is kept and only the setting changes. An address remembered from the
        // first upload would give a link that still starts with the first server's address.
        client.settings().setValue(Uploader::baseUrlKey, second.baseUrl());
        const UploadResult moved = client.upload(m_png, {40, 30});
        QVERIFY(moved.ok());
        QVERIFY(moved.value().toString().startsWith(second.baseUrl() + "/i/"));
        QCOMPARE(client.fetch(moved.value()), m_png);
    }

    void uploadsStartedTogetherBothLand() {
        ServerProcess server(m_certificate);
        QVERIFY(server.isRunning());
        Client client(server.baseUrl(), &m_certificate);
        const QByteArray other = makePng({40, 30}, 5);

        // Neither finds a key, so both register; the one stored last is kept.
        auto first = client.uploader.upload(m_png, {40, 30});
        // Started before anything waits on the first upload, so no event loop has run in between
        // and the first cannot have stored a key yet.
        auto second = client.uploader.upload(other, {40, 30});
        // The loop that waits for the first upload drives the second one too, so the second may
        // already be done when its own wait begins.
        const UploadResult firstResult = QCoro::waitFor(first);
        const UploadResult secondResult = QCoro::waitFor(second);

        QVERIFY(firstResult.ok());
        QVERIFY(secondResult.ok());
        QCOMPARE(client.fetch(firstResult.value()), m_png);
        QCOMPARE(client.fetch(secondResult.value()), other);
        // Which of the two keys ends up stored depends on the order of the answers, so only the
        // prefix can be checked.
        QVERIFY(client.storedKey().startsWith(QLatin1String("tvk")));
    }

    void registrationSendsOnlyTheVersionThenUploadCarriesTheKey() {
        ScriptedResponder responder(m_certificate);
        // The service address has a path of its own here. The requests must arrive below /base,
        // which shows that the API path is appended to the address and does not replace its path.
        responder.script("/base/api/register", {registered});
        responder.script("/base/api/upload", {uploaded});
        Client client(responder.baseUrl() + "/base", &m_certificate);

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(result.ok());
        QCOMPARE(result.value(), QUrl("https://img.example/i/abc.png"));
        const auto registrations = responder.requests("/base/api/register");
        // The count is checked before front() is called, because front() on an empty list is
        // undefined. QCOMPARE leaves the test function when it fails.
        QCOMPARE(registrations.size(), 1u);
        const auto& registration = registrations.front();
        QCOMPARE(registration.header("X-Tavik-Version"), QStringLiteral("1.2.3"));
        QVERIFY(registration.body.empty());
        // There is no key yet at registration, and the image's type and size have no business in
        // that request either.
        QVERIFY(!registration.hasHeader("Authorization"));
        QVERIFY(!registration.hasHeader("Content-Type"));
        QVERIFY(!registration.hasHeader("X-Tavik-Width"));

        const auto uploads = responder.requests("/base/api/upload");
        QCOMPARE(uploads.size(), 1u);
        QCOMPARE(uploads.front().header("Authorization"), QStringLiteral("Bearer tvkScriptedKey1"));
        QCOMPARE(uploads.front().header("Content-Type"), QStringLiteral("image/png"));
        QCOMPARE(QByteArray::fromStdString(uploads.front().body), m_png);
        QCOMPARE(client.storedKey(), QStringLiteral("tvkScriptedKey1"));
    }

    // Fills the table for the test of the same name, which Qt Test then runs once per row, with
    // QFETCH reading the columns by name.
    void uploadHeadersCarryPixelSizeAndVersion_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("sentVersion");
        QTest::newRow("1x1") << QSize(1, 1) << "1.2.3"
                             << "1.2.3";
        QTest::newRow("4K screen at scale 2") << QSize(7680, 4320) << "0.1.0"
                                              << "0.1.0";
        QTest::newRow("tall scrolling capture") << QSize(1440, 123456) << "2.0"
                                                << "2.0";
        // An empty version is sent as "dev", so the header always has a value. The other rows
        // expect their version unchanged.
        QTest::newRow("no version in the build") << QSize(202, 102) << ""
                                                 << "dev";
    }
    void uploadHeadersCarryPixelSizeAndVersion() {
        QFETCH(QSize, size);
        QFETCH(QString, version);
        QFETCH(QString, sentVersion);
        ScriptedResponder responder(m_certificate);
        responder.script("/api/register", {registered});
        responder.script("/api/upload", {uploaded});
        Client client(responder.baseUrl(), &m_certificate, version);

        // The image is 40 by 30 in every row while the size differs, so matching headers prove
        // that they come from the size argument and not from the PNG data.
        QVERIFY(client.upload(m_png, size).ok());

        const auto uploads = responder.requests("/api/upload");
        QCOMPARE(uploads.size(), 1u);
        QCOMPARE(uploads.front().header("X-Tavik-Width"), QString::number(size.width()));
        QCOMPARE(uploads.front().header("X-Tavik-Height"), QString::number(size.height()));
        QCOMPARE(uploads.front().header("X-Tavik-Version"), sentVersion);
        // Registration must report the same version as the upload, including the "dev" substitute.
        QCOMPARE(responder.requests("/api/register").front().header("X-Tavik-Version"),
                 sentVersion);
    }

    void emptyStoredKeyRegisters_data() {
        QTest::addColumn<bool>("inSettings");
        QTest::newRow("in the secret store") << false;
        QTest::newRow("left in the settings") << true;
    }
    // An empty key counts as no key, wherever it is found: the uploader registers instead of
    // sending an empty Authorization value.
    void emptyStoredKeyRegisters() {
        QFETCH(bool, inSettings);
        ServerProcess server(m_certificate);
        QVERIFY(server.isRunning());
        Client client(server.baseUrl(), &m_certificate);
        if (inSettings)
            client.settings().setValue(keyName, QString());
        else
            client.secrets.secrets.insert(keyName, QString());

        QVERIFY(client.upload(m_png, {40, 30}).ok());

        QVERIFY(client.storedKey().startsWith(QLatin1String("tvk")));
        // In the settings row this shows that the useless empty entry is removed as well. In the
        // other row it shows that the new key did not go to the settings.
        QVERIFY(!client.settings().contains(keyName));
    }

    void keyLeftInSettingsMovesToTheSecretStore() {
        ServerProcess server(m_certificate);
        QVERIFY(server.isRunning());
        Client earlier(server.baseUrl(), &m_certificate);
        // The key comes from a real registration with this same server. An invented one would be
        // rejected and replaced, and the check for an unchanged key below would fail.
        const DeviceKeyResult key = QCoro::waitFor(earlier.uploader.deviceKey());
        QVERIFY(key.ok());

        Client client(server.baseUrl(), &m_certificate);
        client.settings().setValue(keyName, key.value());
        QVERIFY(client.upload(m_png, {40, 30}).ok());

        QCOMPARE(client.storedKey(), key.value()); // the same device, no new registration
        QVERIFY(!client.settings().contains(keyName));
        // QSettings may hold changes back in memory. The file is read directly below, so it has to
        // be brought up to date first.
        client.settings().sync();
        QFile file(client.settings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Looks at the raw bytes, because a missing entry in the settings object does not by
        // itself prove that the key has left the disk.
        QVERIFY(!file.readAll().contains(key.value().toUtf8()));
    }

    void keyStaysInSettingsWhenTheKeyringRefusesIt() {
        ServerProcess server(m_certificate);
        QVERIFY(server.isRunning());
        Client earlier(server.baseUrl(), &m_certificate);
        const DeviceKeyResult key = QCoro::waitFor(earlier.uploader.deviceKey());
        QVERIFY(key.ok());

        Client client(server.baseUrl(), &m_certificate);
        // From here on the fake store refuses to work, so the move out of the settings cannot
        // succeed. The upload still has to, using the key where it lies.
        client.secrets.available = false;
        client.settings().setValue(keyName, key.value());
        QVERIFY(client.upload(m_png, {40, 30}).ok());

        // Dropping it would have cost the device its key for nothing.
        QCOMPARE(client.settings().value(keyName).toString(), key.value());
    }

    // A keyring that cannot be used must not make every upload register anew:
    // the key is kept for the process, and the log says once why.
    void keyIsKeptInMemoryWhenTheKeyringCannotStoreIt() {
        ScriptedResponder responder(m_certificate);
        // A second, different key is scripted so that a needless second registration would succeed
        // and be caught by the request count and the key comparison, not hidden behind some other
        // failure.
        responder.script("/api/register", {registered, registeredAgain});
        responder.script("/api/upload", {uploaded});
        Client client(responder.baseUrl(), &m_certificate);
        client.secrets.available = false;

        QVERIFY(client.upload(m_png, {40, 30}).ok());
        QVERIFY(client.upload(m_png, {40, 30}).ok());

        QCOMPARE(responder.requests("/api/register").size(), 1u);
        for (const auto& upload : responder.requests("/api/upload"))
            QCOMPARE(upload.header("Authorization"), QStringLiteral("Bearer tvkScriptedKey1"));
        // Two uploads but one line: the storage problem is reported the first time only.
        QCOMPARE(client.log.lines.size(), 1);
        QVERIFY(client.log.lines.first().contains(client.secrets.problem));
        // The log may name the store's problem but must not contain any part of the key.
        QVERIFY(!client.log.lines.first().contains(QLatin1String("ScriptedKey")));
        QVERIFY(!client.settings().contains(keyName)); // never in clear text
    }

    void keyWithoutThePrefixIsRefused() {
        // The server is told to issue keys that start with "abc", while the uploader accepts only
        // those that start with "tvk".
        ServerProcess server(m_certificate, {"--key-prefix", "abc"});
        QVERIFY(server.isRunning());
        Client client(server.baseUrl(), &m_certificate);

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(!result.ok());
        // The HTTP exchange itself succeeded, so the error carries status 200. An unusable
        // registration answer is reported as a server error with the status received.
        QCOMPARE(result.error(), UploadError::server(200));
        QCOMPARE(result.error().description(), QStringLiteral("Upload failed (HTTP 200)"));
        QCOMPARE(Uploader::fallbackMessage(result.error()),
                 QStringLiteral("Upload failed — image copied instead"));
        QVERIFY(!client.secrets.secrets.contains(keyName));
    }

    void unknownKeyIsReplacedByANewRegistration() {
        ServerProcess server(m_certificate);
        QVERIFY(server.isRunning());
        Client client(server.baseUrl(), &m_certificate);
        // The planted key has the right prefix, so it looks like a proper key and it takes the
        // server's refusal to get it replaced.
        client.secrets.secrets.insert(keyName, QStringLiteral("tvkForgottenByTheService"));

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(result.ok());
        QCOMPARE(client.fetch(result.value()), m_png);
        QVERIFY(client.storedKey().startsWith(QLatin1String("tvk")));
        QVERIFY(client.storedKey() != QLatin1String("tvkForgottenByTheService"));
    }

    void firstRejectionRegistersOnceAndReturnsTheSecondLink() {
        ScriptedResponder responder(m_certificate);
        responder.script("/api/register", {registeredAgain});
        responder.script("/api/upload",
                         {rejected, {200, uploadAnswer("https://img.example/i/second.png")}});
        Client client(responder.baseUrl(), &m_certificate);
        client.secrets.secrets.insert(keyName, QStringLiteral("tvkScriptedKey1"));
        // The old key sits in both places on purpose. Replacing it must clear the settings copy
        // too, or the rejected key would remain there.
        client.settings().setValue(keyName, QStringLiteral("tvkScriptedKey1"));

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(result.ok());
        QCOMPARE(result.value(), QUrl("https://img.example/i/second.png"));
        // The sequence is: upload with key 1, answer 401, register and get key 2, upload again,
        // answer 200 with second.png. That makes one registration and two uploads.
        QCOMPARE(responder.requests("/api/register").size(), 1u);
        const auto uploads = responder.requests("/api/upload");
        QCOMPARE(uploads.size(), 2u);
        QCOMPARE(uploads[0].header("Authorization"), QStringLiteral("Bearer tvkScriptedKey1"));
        QCOMPARE(uploads[1].header("Authorization"), QStringLiteral("Bearer tvkScriptedKey2"));
        QCOMPARE(client.storedKey(), QStringLiteral("tvkScriptedKey2"));
        QVERIFY(!client.settings().contains(keyName));
    }

    void secondRejectionFailsWithoutAnotherTry() {
        ScriptedResponder responder(m_certificate);
        responder.script("/api/register", {registered, registeredAgain});
        responder.script("/api/upload", {rejected});
        Client client(responder.baseUrl(), &m_certificate);

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(!result.ok());
        QCOMPARE(result.error(), UploadError::server(401));
        // Nothing is stored at the start, so the client registers for key 1, is rejected,
        // registers for key 2 and is rejected again. It stops there, after two registrations and
        // two uploads; without that limit a server that keeps answering 401 would keep it going
        // forever.
        QCOMPARE(responder.requests("/api/register").size(), 2u);
        QCOMPARE(responder.requests("/api/upload").size(), 2u);
        // Only the final outcome is logged. The first rejection, which the uploader tries to
        // repair itself, leaves no line.
        QCOMPARE(client.log.lines,
                 QStringList{QStringLiteral("Tavik upload error: Upload failed (HTTP 401)")});
        for (const QString& line : client.log.lines)
            QVERIFY(!line.contains(QLatin1String("ScriptedKey")));
    }

    void refusalsHaveTheirOwnTexts_data() {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("before"); // what happened earlier on this device
        QTest::addColumn<int>("expected");   // an UploadError::Kind
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("403 blocked device")
            << QStringList() << "blocked" << int(Kind::blocked)
            << "Uploads are blocked for this computer"
            << "Uploads are blocked for this computer — image copied instead";
        QTest::newRow("413 over the size limit")
            << QStringList{"--max-bytes", "200"} << "" << int(Kind::tooLarge)
            << "Image is too large to upload"
            << "Too large to upload — image copied instead";
        // With a limit of one, the "uploaded" step uses up the day's allowance, so the upload
        // under test is the second and is refused.
        QTest::newRow("429 over the daily limit")
            << QStringList{"--daily-limit", "1"} << "uploaded" << int(Kind::dailyLimit)
            << "Daily upload limit reached"
            << "Daily upload limit reached — image copied instead";
    }
    void refusalsHaveTheirOwnTexts() {
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, before);
        QFETCH(int, expected);
        QFETCH(QString, description);
        QFETCH(QString, fallback);
        ServerProcess server(m_certificate, serverArgs);
        QVERIFY(server.isRunning());
        Client client(server.baseUrl(), &m_certificate);
        const QByteArray png = makePng({300, 200}, 7);
        // Guards the size limit row: an image of 200 bytes or less would be accepted there and the
        // test would prove nothing.
        QVERIFY(png.size() > 200);
        if (before == QLatin1String("blocked")) {
            // Registers without uploading, so the server has a key to block. The client keeps that
            // key and the upload below uses it; a fresh registration would be a different,
            // unblocked device.
            const DeviceKeyResult key = QCoro::waitFor(client.uploader.deviceKey());
            QVERIFY(key.ok());
            QCOMPARE(server.block(key.value()), 0);
        } else if (before == QLatin1String("uploaded")) {
            QVERIFY(client.upload(png, {300, 200}).ok());
        }

        const UploadResult result = client.upload(png, {300, 200});

        QVERIFY(!result.ok());
        QCOMPARE(int(result.error().kind()), expected);
        QCOMPARE(result.error().description(), description);
        QCOMPARE(Uploader::fallbackMessage(result.error()), fallback);
        // Exactly one line also means that the preparing step, a registration or a first upload,
        // logged nothing.
        QCOMPARE(client.log.lines, QStringList{"Tavik upload error: " + description});
    }

    void unusableUploadAnswersAreBadResponses_data() {
        QTest::addColumn<QString>("body");
        QTest::newRow("no id") << "{\"url\": \"https://img.example/i/a.png\"}";
        // The pointer belongs to a temporary string that lives until the end of this statement, by
        // which time the row has copied the text.
        QTest::newRow("url with spaces") << uploadAnswer("https://img.example/i/a b.png").c_str();
        QTest::newRow("url not a string") << R"({"id": "a", "url": 5})";
        QTest::newRow("id not a string") << "{\"id\": 5, \"url\": \"https://img.example/i/a.png\"}";
        // A link is of use only with a scheme and a host, so a relative one is refused and not
        // resolved against the service address.
        QTest::newRow("relative url") << uploadAnswer("/i/a.png").c_str();
        QTest::newRow("not json") << "<html>ok</html>";
        QTest::newRow("empty body") << "";
    }
    void unusableUploadAnswersAreBadResponses() {
        QFETCH(QString, body);
        ScriptedResponder responder(m_certificate);
        responder.script("/api/register", {registered});
        responder.script("/api/upload", {{200, body.toStdString()}});
        Client client(responder.baseUrl(), &m_certificate);

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(!result.ok());
        // An unusable answer to an upload is a bad response, whereas an unusable answer to a
        // registration is reported as a server error with its status.
        QCOMPARE(result.error(), UploadError::badResponse());
        QCOMPARE(result.error().description(), QStringLiteral("Server returned a bad link"));
        QCOMPARE(Uploader::fallbackMessage(result.error()),
                 QStringLiteral("Upload failed — image copied instead"));
    }

    void failedRegistrationIsAServerErrorAndStoresNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("reported");
        QTest::newRow("500") << 500 << R"({"error": "down"})" << 500;
        QTest::newRow("404 wrong base address") << 404 << "" << 404;
        // Success by status alone is not enough: without a string under "key" the registration has
        // failed, and the reported status is still 200.
        QTest::newRow("200 not json") << 200 << "welcome" << 200;
        QTest::newRow("200 key not a string") << 200 << R"({"key": 12})" << 200;
    }
    void failedRegistrationIsAServerErrorAndStoresNothing() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(int, reported);
        ScriptedResponder responder(m_certificate);
        responder.script("/api/register", {{status, body.toStdString()}});
        Client client(responder.baseUrl(), &m_certificate);

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(!result.ok());
        QCOMPARE(result.error(), UploadError::server(reported));
        // Without a key there is nothing to authorise an upload with, so the image must not be
        // sent at all.
        QVERIFY(responder.requests("/api/upload").empty());
        QVERIFY(!client.secrets.secrets.contains(keyName));
    }

    void silentServerTimesOutWithTheNetworkError_data() {
        QTest::addColumn<bool>("duringRegistration");
        QTest::newRow("registration") << true;
        QTest::newRow("upload") << false;
    }
    void silentServerTimesOutWithTheNetworkError() {
        QFETCH(bool, duringRegistration);
        ScriptedResponder responder(m_certificate);
        ScriptedResponder::Reply silent;
        silent.neverAnswer = true;
        // In the upload row registration answers normally, so the silence is met one step later.
        // Both steps must time out in the same way.
        responder.script("/api/register", {duringRegistration ? silent : registered});
        responder.script("/api/upload", {silent});
        // One second for each timeout keeps the test short, as every row has to wait one of them
        // out in full.
        Client client(responder.baseUrl(), &m_certificate, "1.2.3", {1s, 1s});

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), Kind::transport);
        // Qt reports a request that was aborted or ran out of time as a cancelled operation, so
        // this is the code a timeout arrives with.
        QCOMPARE(result.error().networkError(), QNetworkReply::OperationCanceledError);
        QVERIFY(!result.error().description().isEmpty());
        QCOMPARE(Uploader::fallbackMessage(result.error()),
                 QStringLiteral("Upload failed — image copied instead"));
        QCOMPARE(client.log.lines,
                 QStringList{"Tavik upload error: " + result.error().description()});
    }

    // The key must never travel in clear text: only https://, or plain http://
    // to this same computer. Nothing is sent to a refused address.
    void serviceAddressIsCheckedBeforeSending_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refused");
        QTest::newRow("http elsewhere") << "http://upload.example.com/" << true;
        // Schemes are case-insensitive, so capitals must not get an address past the check.
        QTest::newRow("HTTP in capitals") << "HTTP://upload.example.com/" << true;
        QTest::newRow("another scheme") << "ftp://upload.example.com/" << true;
        // Without "://" this parses as a bare path with neither scheme nor host.
        QTest::newRow("not an address") << "upload.example.com" << true;
        QTest::newRow("http on loopback") << "http://127.0.0.1:9/" << false;
        QTest::newRow("http on localhost") << "http://localhost:9/" << false;
    }
    void serviceAddressIsCheckedBeforeSending() {
        QFETCH(QString, address);
        QFETCH(bool, refused);
        Client client(address, nullptr);

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(!result.ok());
        // A transport error is the wanted result for loopback addresses: it shows that the address
        // passed the check and a connection was tried.
        if (!refused) {
            // Sent, and refused by the closed port instead.
            QCOMPARE(result.error().kind(), Kind::transport);
            return;
        }
        QCOMPARE(result.error().kind(), Kind::refusedAddress);
        QCOMPARE(Uploader::fallbackMessage(result.error()),
                 QStringLiteral("Upload address must be https — image copied instead"));
        QCOMPARE(client.log.lines,
                 QStringList{"Tavik upload error: " + result.error().description()});
        QVERIFY(result.error().description().startsWith(QLatin1String("Upload address refused")));
        QCOMPARE(client.secrets.reads, 0); // the key was not even looked up
    }

    // A redirect would carry the key to wherever it points.
    void redirectsAreNotFollowed_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("registration") << "/api/register";
        QTest::newRow("upload") << "/api/upload";
    }
    void redirectsAreNotFollowed() {
        QFETCH(QString, path);
        ScriptedResponder responder(m_certificate);
        responder.script("/api/register", {registered});
        responder.script("/api/upload", {uploaded});
        const std::string elsewhere = responder.baseUrl().toStdString() + "/elsewhere";
        // Takes the place of the normal reply scripted above for the path under test. A 307 asks
        // the client to repeat the same method and body at the new address, so following it would
        // send the request there again.
        responder.script(path.toStdString(), {{307, "", false, elsewhere}});
        // The target would answer properly, so a client that followed the redirect would be
        // noticed by the request recorded here.
        responder.script("/elsewhere", {registered});
        Client client(responder.baseUrl(), &m_certificate);

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(!result.ok());
        QCOMPARE(result.error(), UploadError::badResponse());
        QVERIFY(responder.requests("/elsewhere").empty());
    }

    void untrustedCertificateIsRefused() {
        ServerProcess server(m_certificate);
        QVERIFY(server.isRunning());
        // The server uses the test certificate, but this client is not told to trust it.
        Client client(server.baseUrl(), nullptr);

        const UploadResult result = client.upload(m_png, {40, 30});

        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), Kind::transport);
        QCOMPARE(result.error().networkError(), QNetworkReply::SslHandshakeFailedError);
        // The handshake fails before any request can be sent, so there was no registration and
        // there can be no key.
        QVERIFY(!client.secrets.secrets.contains(keyName));
    }
};

// Starts a core application without a window system, which still provides the event loop that the
// waits and the network need. The moc include has to follow the class, because its Q_OBJECT is in
// a source file and not in a header.
QTEST_GUILESS_MAIN(TestUploader)
#include "test_uploader.moc"
