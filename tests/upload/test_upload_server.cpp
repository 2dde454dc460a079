// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunningService.h"
#include "UploadTestSupport.h"

#include "AddressLimiter.h"
#include "Connection.h"
#include "IpAddress.h"
#include "Options.h"
#include "Service.h"

#include <httplib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include <sqlite3.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>

namespace {

// A TLS client context for raw requests; the test certificate is not checked.
struct RawTls {
    // The body can use context although it is declared last, because its default initializer runs
    // before the constructor body does.
    RawTls() {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
        // Writing on after the service closed must fail, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
    }
    // Tests declare the RawTls before the connections they make with it, so those connections are
    // destroyed first and the context after them.
    ~RawTls() { SSL_CTX_free(context); }
    std::unique_ptr<Connection> connect(const std::string& from, int port) const {
        return std::make_unique<Connection>(context, from, port, std::chrono::seconds(10));
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
};

// `png` with one byte changed.
QByteArray withByte(QByteArray png, int at, char value) {
    // The array comes in by value, so the write detaches it and the caller's image keeps its
    // bytes. That matters in the data function, where one `png` feeds many rows.
    png[at] = value;
    return png;
}

// The exit code of `tavik-upload-server block --data DIR` with `args`, and `input` on its stdin.
int runBlock(const QString& dataDir, const QStringList& args, const QByteArray& input = {}) {
    // Gives -1 when the command does not start, crashes or runs longer than ten seconds. No normal
    // exit code on a POSIX system is negative, so a caller can tell these cases from a refusal by
    // the command itself.
    QProcess command;
    command.start(QStringLiteral(TAVIK_UPLOAD_SERVER),
                  QStringList{"block", "--data", dataDir} + args);
    // QProcess buffers what is written before the child is up, and closing the channel takes
    // effect once that buffer is sent. Without the close, a command reading its key from standard
    // input would wait for more and run into the time-out.
    command.write(input);
    command.closeWriteChannel();
    // The limit is in milliseconds. A crashed process also counts as finished, hence the second
    // check on the exit status.
    if (!command.waitForFinished(10'000) || command.exitStatus() != QProcess::NormalExit)
        return -1;
    return command.exitCode();
}

} // namespace

// Tests that need a service start their own on a fresh temporary folder, so counters, devices and
// images do not carry over from one test or data row to the next. The folder is declared before
// the service and therefore outlives it. Slots ending in `_data` supply the rows for the slot of
// the same name. QVERIFY and QCOMPARE return from the function they stand in, so worker threads
// only record results and the test thread checks them after joining.
class TestUploadServer : public QObject {
    Q_OBJECT
    TestCertificate m_certificate;
    // The common valid upload. Its 40 by 30 pixels must match the size passed along with it, as
    // the service compares the announced size with the image.
    const QByteArray m_png = makePng({40, 30});

private Q_SLOTS:
    // QtTest runs this first and skips all the tests if it fails, so a broken certificate shows up
    // once here and not as a failed start in test after test.
    void initTestCase() { QVERIFY(m_certificate.isValid()); }

    // Rows after "valid" depart from it in one respect, so the expected status can be traced to
    // that difference. Width and height are text, not numbers, so that a row can send a malformed
    // value or none.
    void answersUploadsByStatus_data() {
        QTest::addColumn<QString>("device"); // registered, none, unknown, basic, blocked
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("width");
        QTest::addColumn<QByteArray>("height");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("earlierUploads");
        QTest::addColumn<int>("status");
        const QByteArray png = makePng({40, 30});
        // The 5000 added bytes alone exceed the limit of 4096, whatever the image weighs. They
        // also follow IEND, which by itself would give 400, so 413 shows that the size is judged
        // before the content.
        QByteArray oversized = png;
        oversized.append(5000, '\0');
        QTest::newRow("valid") << "registered" << QByteArray("image/png") << QByteArray("40")
                               << QByteArray("30") << png << 0 << 200;
        QTest::newRow("no authorization") << "none" << QByteArray("image/png") << QByteArray("40")
                                          << QByteArray("30") << png << 0 << 401;
        QTest::newRow("unknown key") << "unknown" << QByteArray("image/png") << QByteArray("40")
                                     << QByteArray("30") << png << 0 << 401;
        QTest::newRow("basic instead of bearer")
            << "basic" << QByteArray("image/png") << QByteArray("40") << QByteArray("30") << png
            << 0 << 401;
        QTest::newRow("blocked device") << "blocked" << QByteArray("image/png") << QByteArray("40")
                                        << QByteArray("30") << png << 0 << 403;
        QTest::newRow("over the size limit")
            << "registered" << QByteArray("image/png") << QByteArray("40") << QByteArray("30")
            << oversized << 0 << 413;
        QTest::newRow("not a png") << "registered" << QByteArray("image/png") << QByteArray("40")
                                   << QByteArray("30") << QByteArray(200, 'x') << 0 << 400;
        // Twenty bytes hold the 8-byte signature, the length and type of IHDR (4 + 4) and the
        // 4-byte width. The cut falls just before the height, so a parser must check the length
        // before it reads on.
        QTest::newRow("png cut before IHDR")
            << "registered" << QByteArray("image/png") << QByteArray("40") << QByteArray("30")
            << png.left(20) << 0 << 400;
        QTest::newRow("content type jpeg")
            << "registered" << QByteArray("image/jpeg") << QByteArray("40") << QByteArray("30")
            << png << 0 << 400;
        // The image is 40 pixels wide and the header says 41. Either number is fine alone; the
        // mismatch is what gets refused.
        QTest::newRow("width differs from IHDR")
            << "registered" << QByteArray("image/png") << QByteArray("41") << QByteArray("30")
            << png << 0 << 400;
        // A null QByteArray makes the test leave the header out altogether.
        QTest::newRow("height missing") << "registered" << QByteArray("image/png")
                                        << QByteArray("40") << QByteArray() << png << 0 << 400;
        // Many number parsers read "+40" as 40, which would match the image. The service has to
        // insist on plain digits.
        QTest::newRow("width with a sign")
            << "registered" << QByteArray("image/png") << QByteArray("+40") << QByteArray("30")
            << png << 0 << 400;
        // Offset 29 is the first CRC byte of IHDR: 8 bytes of signature, 4 of length, 4 of type
        // and 13 of data come before it. Flipping one bit with XOR guarantees that the byte
        // differs from the right one.
        QTest::newRow("IHDR with a wrong CRC")
            << "registered" << QByteArray("image/png") << QByteArray("40") << QByteArray("30")
            << withByte(png, 29, char(png[29] ^ 1)) << 0 << 400;
        // The PNG itself is complete and valid here. Accepting the tail would let arbitrary data
        // be stored and served along with an image.
        QTest::newRow("bytes after IEND")
            << "registered" << QByteArray("image/png") << QByteArray("40") << QByteArray("30")
            << png + QByteArray("tail") << 0 << 400;
        // IEND carries no data, so the whole chunk is 12 bytes: length, type and CRC at 4 bytes
        // each. Chopping 12 removes exactly that chunk and leaves the others whole.
        QTest::newRow("IEND missing") << "registered" << QByteArray("image/png") << QByteArray("40")
                                      << QByteArray("30") << png.chopped(12) << 0 << 400;
        // 200 by 100 is 20000 pixels against the 2400 allowed. The announced size matches the
        // image, so only the pixel limit can refuse it.
        QTest::newRow("more pixels than allowed")
            << "registered" << QByteArray("image/png") << QByteArray("200") << QByteArray("100")
            << makePng({200, 100}) << 0 << 413;
        // Two earlier uploads use up the daily limit of 2, so the otherwise valid third one gets
        // 429.
        QTest::newRow("third upload of the day")
            << "registered" << QByteArray("image/png") << QByteArray("40") << QByteArray("30")
            << png << 2 << 429;
    }
    void answersUploadsByStatus() {
        QFETCH(QString, device);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, width);
        QFETCH(QByteArray, height);
        QFETCH(QByteArray, body);
        QFETCH(int, earlierUploads);
        QFETCH(int, status);
        QTemporaryDir data;
        ServerOptions options;
        // These limits are picked to fit the rows: the 1200 pixels of the normal image are half of
        // maxPixels, and dailyLimit lets two uploads through before the one under test.
        options.maxBytes = 4096;
        options.dailyLimit = 2;
        options.maxPixels = 40 * 30 * 2;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        // Both images have to stay under maxBytes. If the 200 by 100 one did not, its 413 could
        // come from the byte limit and the row would say nothing about pixels.
        QVERIFY(m_png.size() < 4096);
        QVERIFY(makePng({200, 100}).size() < 4096);

        const std::string key = service.registerDevice();
        // A key must hold more than its three-character prefix; an empty one would turn the
        // "registered" rows into tests of a bad key.
        QVERIFY(key.size() > 3);
        for (int i = 0; i < earlierUploads; ++i)
            QCOMPARE(service.upload(key, m_png, {40, 30}).status, 200);
        // The block goes through a second Store on the same folder while the service is running.
        // The 403 therefore also shows that the service notices a block without being restarted.
        if (device == QLatin1String("blocked")) {
            QVERIFY(Store(data.path().toStdString()).block(key));
        }

        // For "none" no branch matches and the request goes out without an Authorization header.
        // "basic" sends a registered key, so only the scheme can be the reason for its 401.
        httplib::Headers headers;
        if (device == QLatin1String("registered") || device == QLatin1String("blocked"))
            headers.emplace("Authorization", "Bearer " + key);
        else if (device == QLatin1String("unknown"))
            headers.emplace("Authorization", "Bearer tvkSomebodyElse");
        else if (device == QLatin1String("basic"))
            headers.emplace("Authorization", "Basic " + key);
        // isNull and not isEmpty: a null value means no header, while an empty but non-null one
        // would still be sent.
        if (!width.isNull())
            headers.emplace("X-Tavik-Width", width.toStdString());
        if (!height.isNull())
            headers.emplace("X-Tavik-Height", height.toStdString());
        const auto result = service.client()->Post("/api/upload", headers, body.toStdString(),
                                                   contentType.toStdString());

        // The result is empty when no response arrived, so it has to be checked before it is
        // dereferenced.
        QVERIFY(result);
        QCOMPARE(result->status, status);
        // HTTP requires a 401 to name the scheme the client should use.
        if (status == 401)
            QCOMPARE(result->get_header_value("WWW-Authenticate"), std::string("Bearer"));
    }

    // Follows one image through upload, link and download. The public URL has a path of its own,
    // so the test also shows that the returned link is built from that option and not from the
    // address the service listens on.
    void uploadedImageIsServedBackUnchanged() {
        QTemporaryDir data;
        ServerOptions options;
        options.publicUrl = "https://img.example.org/shots";
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());

        const auto upload = service.upload(service.registerDevice(), m_png, {40, 30});

        QCOMPARE(upload.status, 200);
        QCOMPARE(upload.url, "https://img.example.org/shots/i/" + upload.id + ".png");
        // The link points to the public host, which is not the service under test, so the image is
        // fetched by its id from the service directly, without the "/shots" part.
        const auto result = service.client()->Get("/i/" + upload.id + ".png");
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        QCOMPARE(QByteArray::fromStdString(result->body), m_png);
        QCOMPARE(result->get_header_value("Content-Type"), std::string("image/png"));
        // With nosniff a browser keeps to the declared type and does not guess another one from
        // the uploaded bytes.
        QCOMPARE(result->get_header_value("X-Content-Type-Options"), std::string("nosniff"));
    }

    // Registers two keys, stops the service and then searches the files directly in the data
    // folder for either form of the first key.
    void keysAreRandomPrefixedAndKeptOnlyAsHashes() {
        QTemporaryDir data;
        ServerOptions options;
        options.keyPrefix = "xyz";
        std::string first;
        std::string second;
        {
            // The inner scope ends the service before the files are read, so the search sees what
            // a stopped service leaves on disk.
            RunningService service(m_certificate, data.path(), options);
            QVERIFY(service.isRunning());
            first = service.registerDevice();
            second = service.registerDevice();
        }
        QCOMPARE(first.substr(0, 3), std::string("xyz"));
        // At six bits per character, 256 bits need 256 / 6 = 42.7, so 43 characters, after the
        // prefix of three. A wider encoding such as hexadecimal would pass as well.
        QVERIFY(first.size() >= 3 + 43); // 256 random bits
        QVERIFY(first != second);
        for (const QString& name : QDir(data.path()).entryList(QDir::Files)) {
            QFile file(QDir(data.path()).filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains(QByteArray::fromStdString(first)), qPrintable(name));
            // The key is also looked for without its prefix, since a store could keep the prefix
            // apart and the secret part in clear.
            QVERIFY2(!bytes.contains(QByteArray::fromStdString(first.substr(3))), qPrintable(name));
        }
    }

    // The first rows try to climb out of the image folder by different spellings of "../". The
    // later ones stay inside it but name something the service never stored.
    void imageIdsCannotLeaveTheImageFolder_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("dot-dot slash encoded") << QByteArray("/i/..%2Fsecret.png");
        QTest::newRow("two levels encoded") << QByteArray("/i/..%2F..%2Fsecret.png");
        QTest::newRow("dots encoded") << QByteArray("/i/%2e%2e%2fsecret.png");
        QTest::newRow("plain dot-dot") << QByteArray("/i/../secret.png");
        QTest::newRow("backslash") << QByteArray("/i/..%5Csecret.png");
        QTest::newRow("file planted in the image folder") << QByteArray("/i/planted.png");
        // The name has the shape of a real id, 32 hexadecimal digits, and the file does exist. A
        // check of the shape or of the file alone would serve it; only the missing database entry
        // tells it apart.
        QTest::newRow("id-shaped file not in the database")
            << QByteArray("/i/0123456789abcdef0123456789abcdef.png");
        // %00 decodes to a zero byte, where a C string ends. Code that compares the full text in
        // one place and passes a C string to the file system in another would see two different
        // names.
        QTest::newRow("nul byte") << QByteArray("/i/0123456789abcdef0123456789abcdef.png%00");
    }
    void imageIdsCannotLeaveTheImageFolder() {
        QFETCH(QByteArray, path);
        QTemporaryDir data;
        RunningService service(m_certificate, data.path());
        QVERIFY(service.isRunning());
        // The files are planted after the service has started, because two of them go into the
        // images folder that it creates. Each QFile closes at the end of its round, so the bytes
        // are on disk before the request is made.
        for (const QString& planted :
             {QStringLiteral("secret.png"), QStringLiteral("images/planted.png"),
              QStringLiteral("images/0123456789abcdef0123456789abcdef.png")}) {
            QFile file(QDir(data.path()).filePath(planted));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("SECRET");
        }

        const auto result = service.client()->Get(path.toStdString());

        QVERIFY(result);
        // All the rows expect the same 404, so the answer does not give away whether a file
        // exists. The body is searched too, in case content leaks out under an error status.
        QCOMPARE(result->status, 404);
        QVERIFY(result->body.find("SECRET") == std::string::npos);
    }

    // Eight threads send three uploads each, partly with one shared key and partly with keys of
    // their own, so that uploads of the same device and of different devices overlap.
    void parallelUploadsAllLand() {
        QTemporaryDir data;
        ServerOptions options;
        // Zero means no daily limit. The shared key sends the uploads with i = 0 and i = 2 of
        // every thread, 16 in all, and each of them has to succeed.
        options.dailyLimit = 0;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        const std::string shared = service.registerDevice();

        constexpr int threads = 8;
        constexpr int perThread = 3;
        std::vector<QByteArray> pngs;
        // The second argument differs for all 24 images so that the comparison below can notice
        // one upload being stored under the id of another.
        for (int i = 0; i < threads * perThread; ++i)
            pngs.push_back(makePng({40, 30}, i + 1));
        // Sized in full before the threads start. Each thread writes only to its own elements, so
        // no lock is needed, whereas a push_back from the threads would race.
        std::vector<RunningService::Upload> results(pngs.size());
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // `t` is captured by value because the loop goes on changing it. Everything else is
            // captured by reference and outlives the threads, which are joined below.
            workers.emplace_back([&, t] {
                // Registering inside the thread makes registrations overlap with uploads as well.
                const std::string own = service.registerDevice();
                for (int i = 0; i < perThread; ++i) {
                    // Gives each upload its own index: thread 2 with i = 1 gets 2 * 3 + 1 = 7. The
                    // same index picks the image and the result, which is how the two are matched
                    // later.
                    const int n = t * perThread + i;
                    results[n] = service.upload(i % 2 ? own : shared, pngs[n], {40, 30});
                }
            });
        }
        for (auto& worker : workers)
            worker.join();

        std::set<std::string> ids;
        for (std::size_t n = 0; n < results.size(); ++n) {
            QCOMPARE(results[n].status, 200);
            // A set keeps equal ids once, so it ends up smaller than the results if any two
            // uploads were given the same id.
            ids.insert(results[n].id);
            const auto served = service.client()->Get(service.pathOf(results[n].url));
            QVERIFY(served);
            QCOMPARE(QByteArray::fromStdString(served->body), pngs[n]);
        }
        QCOMPARE(ids.size(), results.size());
    }

    // Twelve uploads race for five places. Counting the earlier uploads and recording the new one
    // must act as a single step; otherwise several threads could see four uploads and all of them
    // go through.
    void parallelUploadsOfOneDeviceKeepTheDailyLimit() {
        QTemporaryDir data;
        ServerOptions options;
        options.dailyLimit = 5;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        const std::string key = service.registerDevice();

        // One element per thread, allocated up front. Each thread captures its index by value and
        // writes only there.
        std::vector<int> statuses(12);
        std::vector<std::thread> workers;
        for (std::size_t i = 0; i < statuses.size(); ++i)
            workers.emplace_back([&, i] {
                statuses[i] = service.upload(key, m_png, {40, 30}).status;
            });
        for (auto& worker : workers)
            worker.join();

        // The exact counts add up to all twelve requests (5 + 7), so a server error or a lost
        // connection under load fails the test too. All uploads send the same image, so repeated
        // content has to count each time.
        QCOMPARE(std::count(statuses.begin(), statuses.end(), 200), 5);
        QCOMPARE(std::count(statuses.begin(), statuses.end(), 429), 7);
    }

    // Two services run one after the other on the same folder. Whatever the second one knows must
    // have come from disk.
    void restartKeepsDevicesAndImages() {
        QTemporaryDir data;
        std::string key;
        std::string blockedKey;
        RunningService::Upload earlier;
        {
            // Only the key strings and the upload result are declared outside this scope, so the
            // first service is gone before the block and the second start.
            RunningService service(m_certificate, data.path());
            QVERIFY(service.isRunning());
            key = service.registerDevice();
            blockedKey = service.registerDevice();
            earlier = service.upload(key, m_png, {40, 30});
            QCOMPARE(earlier.status, 200);
        }
        // No service is running at this point: a block has to take effect from the database alone
        // when the next one starts.
        QVERIFY(Store(data.path().toStdString()).block(blockedKey));

        RunningService service(m_certificate, data.path());
        QVERIFY(service.isRunning());
        const auto served = service.client()->Get("/i/" + earlier.id + ".png");
        QVERIFY(served);
        QCOMPARE(served->status, 200);
        QCOMPARE(QByteArray::fromStdString(served->body), m_png);
        // The old key must still work without registering again, while the key blocked in between
        // gets 403 and not the 401 of an unknown one.
        QCOMPARE(service.upload(key, makePng({40, 30}, 3), {40, 30}).status, 200);
        QCOMPARE(service.upload(blockedKey, m_png, {40, 30}).status, 403);
    }

    // Combines the encoding, the way the body is sent and its size. The small bodies pass in all
    // three ways of sending, so a refusal comes from the encoding or the size and not from the
    // transfer.
    void uploadsAreRefusedFromTheirHeaders_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("expectContinue");
        QTest::addColumn<int>("padding"); // bytes added after IEND; over the limit they refuse
        QTest::addColumn<int>("status");
        QTest::newRow("plain") << QByteArray() << false << false << 0 << 200;
        QTest::newRow("identity") << QByteArray("identity") << false << false << 0 << 200;
        QTest::newRow("gzip") << QByteArray("gzip") << false << false << 0 << 415;
        // Content-Encoding may be a list. Checking only its first entry would let this one through
        // as "identity".
        QTest::newRow("deflate after identity")
            << QByteArray("identity, deflate") << false << false << 0 << 415;
        QTest::newRow("chunked") << QByteArray() << true << false << 0 << 200;
        // A chunked body announces no length, so the service can only notice the excess by
        // counting as it reads. The 8000 bytes of padding exceed 4096 on their own.
        QTest::newRow("chunked, too large") << QByteArray() << true << false << 8000 << 413;
        QTest::newRow("expect continue") << QByteArray() << false << true << 0 << 200;
        QTest::newRow("expect continue, too large") << QByteArray() << false << true << 8000 << 413;
        QTest::newRow("expect continue, gzip") << QByteArray("gzip") << false << true << 0 << 415;
    }
    // Sends one upload through the HTTP client, which frames the body itself. The raw connections
    // further down are for requests that such a client would not send.
    void uploadsAreRefusedFromTheirHeaders() {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, chunked);
        QFETCH(bool, expectContinue);
        QFETCH(int, padding);
        QFETCH(int, status);
        QTemporaryDir data;
        ServerOptions options;
        options.maxBytes = 4096;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        httplib::Headers headers{{"Authorization", "Bearer " + service.registerDevice()},
                                 {"X-Tavik-Width", "40"},
                                 {"X-Tavik-Height", "30"}};
        if (!encoding.isEmpty())
            headers.emplace("Content-Encoding", encoding.toStdString());
        if (expectContinue)
            headers.emplace("Expect", "100-continue");
        const std::string body = (m_png + QByteArray(padding, '\0')).toStdString();

        // A content provider without a length makes httplib send the body chunked; done() writes
        // the final chunk, and returning true keeps the request going. Capturing `body` by
        // reference is fine because Post returns only after the exchange is over.
        const auto result = chunked
                                ? service.client()->Post(
                                      "/api/upload", headers,
                                      [&body](std::size_t, httplib::DataSink& sink) {
                                          sink.write(body.data(), body.size());
                                          sink.done();
                                          return true;
                                      },
                                      "image/png")
                                : service.client()->Post("/api/upload", headers, body, "image/png");

        QVERIFY(result);
        QCOMPARE(result->status, status);
    }

    // Each row gives the start of a request and a unit that is repeated after it up to 64 MiB.
    // Most of the heads contain the blank line that ends the headers, so the units are body data;
    // the last two leave it out, so the units are still part of the headers.
    void hostileRequestsAreRefusedBeforeTheyAreRead_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("unit"); // repeated to make up the rest
        QTest::addColumn<int>("answer");      // 0: the connection is closed
        // Has no closing blank line, so rows can add headers before they end the request. One
        // pixel is announced, which is within the limit of 100 set in the test.
        const QByteArray upload = "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  "Content-Type: image/png\r\nX-Tavik-Width: 1\r\n"
                                  "X-Tavik-Height: 1\r\n";
        // KEY stands for a registered device key.
        const QByteArray keyed = upload + "Authorization: Bearer KEY\r\n";
        // Chunk sizes are hexadecimal: 1000 is 4096, the length of the data that follows. The
        // final chunk of size zero never comes, so the body has no end that the service could wait
        // for.
        QTest::newRow("chunked, far past the limit") << keyed + "Transfer-Encoding: chunked\r\n\r\n"
                                                     << "1000\r\n" + QByteArray(4096, 'x') + "\r\n"
                                                     << 0;
        // 67108864 is 64 MiB. No key is sent either, yet the answer is 415 and not 401, so the
        // encoding is judged before the key.
        QTest::newRow("compressed")
            << upload + "Content-Encoding: gzip\r\nContent-Length: 67108864\r\n\r\n"
            << QByteArray(4096, '\0') << 415;
        // The announced length is enough for the refusal, again before the missing key is looked
        // at.
        QTest::newRow("Content-Length over the limit")
            << upload + "Content-Length: 67108864\r\n\r\n"
            << QByteArray(4096, 'x') << 413;
        // With 100-continue the body is not even sent when the headers already refuse it.
        QTest::newRow("unknown key, expecting to continue")
            << upload + "Authorization: Bearer tvkNobody\r\nExpect: 100-continue\r\n"
                        "Content-Length: 4000\r\n\r\n"
            << QByteArray(4096, 'x') << 401;
        // Raises the announced size to 1000 by 1 pixels against the 100 allowed. The length of
        // 4000 is under maxBytes and the key is valid, which leaves the pixels as the reason for
        // 413. Matching up to the carriage return ties the replacement to the complete value.
        QTest::newRow("more pixels than allowed, expecting to continue")
            << QByteArray(keyed).replace("Width: 1\r", "Width: 1000\r") +
                   "Expect: 100-continue\r\nContent-Length: 4000\r\n\r\n"
            << QByteArray(4096, 'x') << 413;
        // Registration needs no body, but the connection still has to be guarded against one that
        // never ends.
        QTest::newRow("registration with an endless chunked body")
            << QByteArray("POST /api/register HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n")
            << "1000\r\n" + QByteArray(4096, 'x') + "\r\n"
            << 413;
        // A GET normally carries no body, so a limit applied only to uploads would miss this one.
        QTest::newRow("image request with a body")
            << QByteArray("GET /i/0123456789abcdef0123456789abcdef.png HTTP/1.1\r\n"
                          "Host: 127.0.0.1\r\nContent-Length: 67108864\r\n\r\n")
            << QByteArray(4096, 'x') << 413;
        // Twelve bytes per line, each a valid header. Only a limit on the headers as a whole can
        // stop them.
        QTest::newRow("header flood")
            << QByteArray("POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            << QByteArray("X-Flood: 1\r\n") << 431;
        // The opposite case: one line that never ends, so the limit has to apply before a complete
        // line has arrived.
        QTest::newRow("endless header line")
            << QByteArray("POST /api/upload HTTP/1.1\r\nX-Long: ") << QByteArray(4096, 'a') << 431;
    }
    // Sends the request over a raw connection until the service answers or closes it, then checks
    // both the answer and how much had gone out by then.
    void hostileRequestsAreRefusedBeforeTheyAreRead() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, unit);
        QFETCH(int, answer);
        QTemporaryDir data;
        ServerOptions options;
        options.maxBytes = 4096;
        options.maxPixels = 100;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        // The key exists only once the service runs, so the rows carry a placeholder for it. Rows
        // without the placeholder are left as they are.
        head.replace("KEY", QByteArray::fromStdString(service.registerDevice()));
        RawTls tls;
        const auto connection = tls.connect("127.0.0.1", service.port());
        QVERIFY(connection->isOpen());
        // More than every socket buffer between here and the service holds.
        constexpr std::size_t total = 64 * 1024 * 1024;
        std::size_t sent = 0;

        const int received = connection->sendUntilAnswer(
            head.toStdString(), repeatedPieces(unit.toStdString(), total), &sent);

        // Zero stands for a connection that closed without a status, as the rows use it.
        QCOMPARE(received, answer);
        // A service that read everything and refused afterwards would give the same status; only
        // the number of bytes sent shows that it stopped early.
        QVERIFY2(sent < total, "the service read the whole request");
        // And it serves on.
        QVERIFY(!service.registerDevice().empty());
    }

    // One upload holds its part of the budget while others try to get in. The budget of 6000 bytes
    // has room for one body of 4000 but not for two.
    void bodiesShareOneMemoryBudget() {
        QTemporaryDir data;
        ServerOptions options;
        options.maxBytes = 4096;
        options.bodyMemory = 6000;
        // Zero lifts the upload limit per address. The retries below send an unknown number of
        // uploads from one address and would otherwise run into 429.
        options.addressUploads = 0;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        const std::string head = "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Authorization: Bearer " +
                                 service.registerDevice() +
                                 "\r\nContent-Type: image/png\r\nX-Tavik-Width: 1\r\n"
                                 "X-Tavik-Height: 1\r\nContent-Length: 4000\r\n\r\n";
        RawTls tls;
        // A whole body of garbage: 400 once read, 503 when there was no room for it.
        const auto upload = [&] {
            // The connection is a temporary that lives until the end of this statement, so each
            // upload gives up its connection before the next one begins.
            return tls.connect("127.0.0.1", service.port())
                ->sendUntilAnswer(head, repeatedPieces("x", 4000));
        };
        // Shows that the body fits when nothing else is held, so the 503 below must come from the
        // second upload.
        QCOMPARE(upload(), 400);
        auto holding = tls.connect("127.0.0.1", service.port());
        // Only 100 of the announced 4000 bytes are sent. With them 4100 of the 6000 bytes would be
        // in use, so the expected 503 shows that room is set aside for the announced length and
        // not for what has arrived.
        QVERIFY(holding->send(head + std::string(100, 'x')));

        // The service may not have read the held request yet, so the upload is repeated until it
        // is refused. QTRY_COMPARE evaluates its argument anew each time and thus opens a new
        // connection per try.
        QTRY_COMPARE(upload(), 503);
        // Closes the connection in the middle of its body. The room it held must come back
        // although that request never finished; the next line retries because the service notices
        // the close with some delay.
        holding.reset();
        QTRY_COMPARE(upload(), 400);
    }

    // Sets clients that send slowly against one that stops sending. The first must stay connected
    // without delaying others, and the second must be dropped.
    void slowHeadersHoldUpNobodyAndSilenceIsClosed() {
        QTemporaryDir data;
        ServerOptions options;
        options.idleTimeout = 1;
        // Zero lifts the connection limit per address, as all 40 slow clients come from 127.0.0.2.
        options.addressConnections = 0;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        RawTls tls;
        // More slow clients than a service with a thread per connection has threads.
        std::vector<std::unique_ptr<Connection>> slow;
        for (int i = 0; i < 40; ++i) {
            slow.push_back(tls.connect("127.0.0.2", service.port()));
            QVERIFY(slow.back()->send("POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
        }
        // Sends a request line and then nothing more, so its idle time runs from here.
        const auto silent = tls.connect("127.0.0.3", service.port());
        QVERIFY(silent->send("POST /api/upload HTTP/1.1\r\n"));

        // A header line every half second keeps each slow client under the time-out.
        for (int round = 0; round < 6; ++round) {
            // Six rounds of half a second take 3 seconds, three times the idle time-out. A
            // time-out counted from the start of the connection would drop the slow clients; one
            // counted from the last bytes received does not.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            for (const auto& connection : slow)
                QVERIFY(connection->send("X-Slow-" + std::to_string(round) + ": 1\r\n"));
            // Each round a normal client registers while all the unfinished requests are open,
            // which would fail if they occupied every worker.
            QVERIFY(!service.registerDevice().empty());
        }

        // The silent client is closed without a status, while the slow ones have neither been
        // refused nor answered, as their headers are still incomplete.
        QCOMPARE(silent->readAnswer(), 0);
        for (const auto& connection : slow)
            QVERIFY(!connection->hasAnswer());
    }

    // Fills the allowance of one address, then checks that the next connection is turned away,
    // that another address is unaffected and that closing one frees its place.
    void connectionsPerAddressAreBounded() {
        QTemporaryDir data;
        ServerOptions options;
        options.addressConnections = 3;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        RawTls tls;
        std::vector<std::unique_ptr<Connection>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(tls.connect("127.0.0.2", service.port()));
            QVERIFY(held.back()->isOpen());
        }

        const auto fourth = tls.connect("127.0.0.2", service.port());
        const auto elsewhere = tls.connect("127.0.0.3", service.port());

        QVERIFY(!fourth->isOpen());
        QVERIFY(elsewhere->isOpen());
        // Destroys one held connection, which leaves two. The pause gives the service time to
        // notice the close and lower its count.
        held.pop_back();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QVERIFY(tls.connect("127.0.0.2", service.port())->isOpen());
    }

    // Brackets the limit on the number of header fields: 100 extra ones are too many, 40 are
    // accepted. The values are tiny, so the count and not the total size is what gets refused.
    void manyHeaderFieldsAreRefused() {
        QTemporaryDir data;
        RunningService service(m_certificate, data.path());
        QVERIFY(service.isRunning());
        httplib::Headers headers;
        for (int i = 0; i < 100; ++i)
            headers.emplace("X-Filler-" + std::to_string(i), "x");

        const auto refused = service.client()->Post("/api/register", headers, std::string(), "");
        // Removes 60 of the 100 fields. Headers is a multimap, so the range is found by stepping
        // an iterator.
        headers.erase(headers.begin(), std::next(headers.begin(), 60));
        const auto accepted = service.client()->Post("/api/register", headers, std::string(), "");

        QVERIFY(refused);
        QCOMPARE(refused->status, 431);
        QVERIFY(accepted);
        QCOMPARE(accepted->status, 200);
    }

    // Registrations and uploads are counted separately for each address: the registrations are
    // used up first and the uploads still go through.
    void perAddressLimitsAndTheDailyQuotaAnswer429() {
        QTemporaryDir data;
        ServerOptions options;
        options.addressRegistrations = 3;
        options.addressUploads = 4;
        // Without this the limit per device could be the one answering 429.
        options.dailyLimit = 0;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        std::vector<std::string> keys;
        for (int i = 0; i < 3; ++i)
            keys.push_back(service.registerDevice());
        QVERIFY(!keys.back().empty());
        const auto refused = service.client()->Post("/api/register");
        QVERIFY(refused);
        QCOMPARE(refused->status, 429);

        // Fresh keys do not buy more uploads from the same address.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(service.upload(keys[i % 3], makePng({40, 30}, i), {40, 30}).status, 200);
        // This key has uploaded only once, so the refusal has to come from the limit of the
        // address.
        QCOMPARE(service.upload(keys[2], m_png, {40, 30}).status, 429);
    }

    // The byte quota is shared by all devices. Once each has stored one image, both are refused,
    // although neither has sent more than the other.
    void dailyByteQuotaCoversEveryDevice() {
        QTemporaryDir data;
        ServerOptions options;
        // Two images fit and 10 bytes are left over, which is too little for a third.
        options.dailyBytes = 2 * m_png.size() + 10;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        const std::string first = service.registerDevice();
        const std::string second = service.registerDevice();

        QCOMPARE(service.upload(first, m_png, {40, 30}).status, 200);
        QCOMPARE(service.upload(second, m_png, {40, 30}).status, 200);
        QCOMPARE(service.upload(second, m_png, {40, 30}).status, 429);
        QCOMPARE(service.upload(first, m_png, {40, 30}).status, 429);
    }

    // Makes a store operation fail from outside and checks that the service reports it as a JSON
    // error and works again once the cause is gone.
    void storeFailureAnswers500AndServesOn() {
        QTemporaryDir data;
        RunningService service(m_certificate, data.path());
        QVERIFY(service.isRunning());
        // Another writer holds the database past the store's busy time-out.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open((data.path() + "/tavik-upload.sqlite3").toUtf8().constData(), &other),
                 SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would take it only at the
        // first write and would not get in the service's way.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto client = service.client();
        // The client has to wait longer than the store does, otherwise it would give up before the
        // 500 arrives.
        client->set_read_timeout(std::chrono::seconds(30));

        const auto result = client->Post("/api/register", std::string(), "");

        // The lock is released before anything is checked: a failing check returns at once and
        // would leave the database locked, and the registration at the end needs to write.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY(result);
        QCOMPARE(result->status, 500);
        QCOMPARE(result->get_header_value("Content-Type"), std::string("application/json"));
        QVERIFY(!service.registerDevice().empty());
    }

    void trustedProxyNamesTheClientAddress() {
        QTemporaryDir data;
        ServerOptions options;
        options.addressRegistrations = 1;
        options.trustedProxy = "127.0.0.1";
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        const auto from = [&service](const std::string& forwarded) {
            const auto result = service.client()->Post(
                "/api/register", {{"X-Forwarded-For", forwarded}}, std::string(), "");
            return result ? result->status : -1;
        };

        QCOMPARE(from("198.51.100.7"), 200);
        QCOMPARE(from("198.51.100.7"), 429);
        // Only the proxy's own entry counts; what the client claimed before it does not.
        QCOMPARE(from("10.9.9.9, 198.51.100.7"), 429);
        // The same two-entry form with a new last entry. It gets through although the first entry
        // has already used up its registration.
        QCOMPARE(from("198.51.100.7, 203.0.113.5"), 200);
        QCOMPARE(from("2001:db8:1:2::1"), 200);
        // Shares the first four groups, 2001:db8:1:2, with the address before it. IPv6 clients are
        // counted by this 64-bit network, as a single client can usually pick any address inside
        // it.
        QCOMPARE(from("2001:db8:1:2:ffff::9"), 429);
    }

    // The comparison has to work on parsed addresses, since one address can be written in several
    // ways and the peer's spelling comes from the socket.
    void proxyAddressMatchesHoweverWritten_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<bool>("same");
        QTest::newRow("IPv4") << "127.0.0.1"
                              << "127.0.0.1" << true;
        // A socket that serves both IP versions reports an IPv4 peer in the mapped form
        // ::ffff:a.b.c.d.
        QTest::newRow("IPv4 seen on a dual-stack socket") << "::ffff:127.0.0.1"
                                                          << "127.0.0.1" << true;
        QTest::newRow("IPv6 with a zero written out") << "::1"
                                                      << "0::1" << true;
        QTest::newRow("IPv6 in capitals") << "2001:DB8::7"
                                          << "2001:db8::7" << true;
        QTest::newRow("another IPv4") << "127.0.0.2"
                                      << "127.0.0.1" << false;
        QTest::newRow("IPv4 against IPv6 loopback") << "127.0.0.1"
                                                    << "::1" << false;
        // Without the ffff group this is a different IPv6 address, even though its last 32 bits
        // are the same.
        QTest::newRow("IPv4-compatible is not mapped") << "::127.0.0.1"
                                                       << "127.0.0.1" << false;
        // The texts are equal but neither is an IP address, so they must not match. Comparing
        // strings as a fallback would wrongly accept them.
        QTest::newRow("not an address") << "localhost"
                                        << "localhost" << false;
        QTest::newRow("no peer") << ""
                                 << "" << false;
    }
    void proxyAddressMatchesHoweverWritten() {
        QFETCH(QString, peer);
        QFETCH(QString, proxy);
        QFETCH(bool, same);
        QCOMPARE(isSameIpAddress(peer.toStdString(), proxy.toStdString()), same);
    }

    // Checks both sides of the boundary at half the open-file limit. With 1024 files, 513
    // connections are refused and 512 accepted.
    void connectionLimitMustFitTheOpenFileLimit() {
        QTemporaryDir data;
        ServerOptions options;
        options.certFile = m_certificate.certFile().toStdString();
        options.keyFile = m_certificate.keyFile().toStdString();
        options.dataDir = data.path().toStdString();
        rlimit files{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &files), 0);
        // An unlimited value has no meaningful half, so there would be no boundary to test.
        if (files.rlim_cur == RLIM_INFINITY)
            QSKIP("no open-file limit");
        options.maxConnections = static_cast<long long>(files.rlim_cur / 2) + 1;
        // The check sits in the constructor, so a limit that cannot be met is reported before any
        // connection is taken.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, UploadService{options});
        options.maxConnections = static_cast<long long>(files.rlim_cur / 2);
        // Construction without an exception is the whole check here.
        UploadService fits(options);
    }

    // Passes the times in by hand, so hours of behaviour are checked without waiting and the
    // result does not depend on the machine's speed.
    void addressLimiterForgetsOldWindowsAndStaysBounded() {
        using namespace std::chrono;
        const AddressLimiter::Clock::time_point start;
        // Two requests per address within one hour, and at most three addresses remembered.
        AddressLimiter limiter(2, hours(1), 3);

        QVERIFY(limiter.allow("192.0.2.1", start));
        // The mapped form counts for the same address, so this is its second and last request in
        // the window.
        QVERIFY(limiter.allow("::ffff:192.0.2.1", start));
        QVERIFY(!limiter.allow("192.0.2.1", start + minutes(59)));
        // Exactly one hour after the window began it is over, so the count starts again. The
        // minute before still belonged to the old window.
        QVERIFY(limiter.allow("192.0.2.1", start + minutes(60)));
        QVERIFY(limiter.allow("192.0.2.2", start + minutes(60)));
        QVERIFY(limiter.allow("192.0.2.3", start + minutes(61)));
        // The table is full of live windows: a fourth address waits rather than grow it.
        QVERIFY(!limiter.allow("192.0.2.4", start + minutes(62)));
        // Windows that have run out make room; the one still running stays.
        QVERIFY(limiter.allow("192.0.2.4", start + minutes(120)));
        QVERIFY(limiter.allow("192.0.2.5", start + minutes(120)));
        QVERIFY(!limiter.allow("192.0.2.6", start + minutes(120)));
        // Its window survived the clearing with one request counted, so one more is allowed and
        // the next is not. Had the entry been dropped, both would pass.
        QVERIFY(limiter.allow("192.0.2.3", start + minutes(120)));
        QVERIFY(!limiter.allow("192.0.2.3", start + minutes(120)));
        // Written out, both begin with 2001:db8:0:0 and differ only in the last four groups. The
        // pair below differs in the fourth group and therefore falls into two buckets.
        QCOMPARE(AddressLimiter::bucketOf("2001:db8::1:2:3:4"),
                 AddressLimiter::bucketOf("2001:db8::ffff:0:0:1"));
        QVERIFY(AddressLimiter::bucketOf("2001:db8:0:1::1") !=
                AddressLimiter::bucketOf("2001:db8:0:2::1"));
    }

    // Checks that an image too big for a single small buffer arrives complete and with the right
    // length.
    void largeImageIsServedWhole() {
        QTemporaryDir data;
        RunningService service(m_certificate, data.path());
        QVERIFY(service.isRunning());
        QImage noise(400, 300, QImage::Format_RGB32);
        // Random pixels hardly compress, so the PNG stays near its raw 400 * 300 * 3 = 360000
        // bytes. The fixed seed gives the same image on every run.
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = random.generate() | 0xff000000u;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(noise.save(&buffer, "PNG"));
        // Guards the purpose of the test: should the image ever compress below 262144 bytes, this
        // fails rather than quietly testing a small file.
        QVERIFY(png.size() > 256 * 1024);

        const auto upload = service.upload(service.registerDevice(), png, {400, 300});
        QCOMPARE(upload.status, 200);
        const auto served = service.client()->Get("/i/" + upload.id + ".png");

        QVERIFY(served);
        QCOMPARE(served->status, 200);
        QCOMPARE(served->get_header_value("Content-Length"), std::to_string(png.size()));
        QVERIFY(QByteArray::fromStdString(served->body) == png);
    }

    // Folders must be open to their owner only, and the files in them must also not be executable.
    void dataFolderIsForTheServiceAlone() {
        QTemporaryDir data;
        RunningService service(m_certificate, data.path());
        QVERIFY(service.isRunning());
        const auto upload = service.upload(service.registerDevice(), m_png, {40, 30});
        QCOMPARE(upload.status, 200);

        namespace fs = std::filesystem;
        // The mask keeps the special bits, such as setuid, next to the usual nine, so a stray one
        // would fail the comparison as well.
        const auto mode = [](const QString& path) {
            return fs::status(path.toStdString()).permissions() & fs::perms::mask;
        };
        QCOMPARE(mode(data.path()), fs::perms::owner_all);
        QCOMPARE(mode(data.filePath("images")), fs::perms::owner_all);
        const QString image = "images/" + QString::fromStdString(upload.id) + ".png";
        // The uploaded image must be the only file there, so nothing temporary from writing it is
        // left behind.
        QCOMPARE(QDir(data.filePath("images")).entryList(QDir::Files),
                 QStringList{QFileInfo(image).fileName()});
        for (const QString& file : {QStringLiteral("tavik-upload.sqlite3"), image})
            QCOMPARE(mode(data.filePath(file)), fs::perms::owner_read | fs::perms::owner_write);
    }

    // An upload that fails while its image is written must not leave a file or use up the device's
    // allowance.
    void imageThatCannotBeWrittenLeavesNoTrace() {
        QTemporaryDir data;
        ServerOptions options;
        // With a single upload per day, the second attempt can succeed only if the failed one was
        // not counted.
        options.dailyLimit = 1;
        RunningService service(m_certificate, data.path(), options);
        QVERIFY(service.isRunning());
        const std::string key = service.registerDevice();
        // A plain file where the image folder was: no image can be written.
        QVERIFY(QDir(data.filePath("images")).removeRecursively());
        // A file in place of the folder stops the write for every user, while taking away
        // permissions would not stop root.
        QFile blocker(data.filePath("images"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QCOMPARE(service.upload(key, m_png, {40, 30}).status, 500);

        // The folder is put back while the service keeps running, so it has to find it again by
        // its path.
        QVERIFY(blocker.remove());
        QVERIFY(QDir(data.path()).mkdir("images"));
        const auto upload = service.upload(key, m_png, {40, 30});
        QCOMPARE(upload.status, 200); // the failed one took nothing of the daily limit
        // One file, named after the second upload: the failed attempt left nothing behind.
        QCOMPARE(QDir(data.filePath("images")).entryList(QDir::Files),
                 QStringList{QString::fromStdString(upload.id) + ".png"});
    }

    // AEAD suites encrypt and authenticate in one step. The rows offer one suite at a time, two of
    // that kind and two that use CBC with a separate MAC.
    void tls12OffersOnlyAeadSuites_data() {
        QTest::addColumn<QByteArray>("cipher");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("AES-GCM") << QByteArray("ECDHE-ECDSA-AES128-GCM-SHA256") << true;
        QTest::newRow("ChaCha20") << QByteArray("ECDHE-ECDSA-CHACHA20-POLY1305") << true;
        QTest::newRow("AES-CBC") << QByteArray("ECDHE-ECDSA-AES128-SHA") << false;
        // The name resembles the GCM suites with SHA384 but lacks GCM, so a filter going by the
        // hash would let it in.
        QTest::newRow("AES-CBC SHA-384") << QByteArray("ECDHE-ECDSA-AES256-SHA384") << false;
    }
    void tls12OffersOnlyAeadSuites() {
        QFETCH(QByteArray, cipher);
        QFETCH(bool, accepted);
        QTemporaryDir data;
        RunningService service(m_certificate, data.path());
        QVERIFY(service.isRunning());
        auto client = service.client();
        // TLS 1.3 has to be ruled out: its suites are not governed by the cipher list set below,
        // so every row would connect.
        SSL_CTX_set_max_proto_version(client->ssl_context(), TLS1_2_VERSION);
        // A result of 1 means that the local library knows the suite. Otherwise a failed
        // connection could be the client's doing and prove nothing about the service.
        QVERIFY(SSL_CTX_set_cipher_list(client->ssl_context(), cipher.constData()) == 1);

        const auto result = client->Get("/i/0123456789abcdef0123456789abcdef.png");

        // Any HTTP answer counts, even a 404 for the unknown image, because it can arrive only
        // after a completed handshake. A refused handshake leaves the result empty.
        QCOMPARE(bool(result), accepted);
    }

    // Four ways to name the same device. Each must block that one and leave the other alone.
    void blockFindsTheDevice_data() {
        QTest::addColumn<QString>("by"); // key, stdin, image, hash
        QTest::newRow("key") << "key";
        QTest::newRow("key on standard input") << "stdin";
        QTest::newRow("an image it uploaded") << "image";
        QTest::newRow("hash of its key") << "hash";
    }
    // The command runs as a separate process on the folder of a running service, so the 403 below
    // also shows that the block reaches it without a restart.
    void blockFindsTheDevice() {
        QFETCH(QString, by);
        QTemporaryDir data;
        RunningService service(m_certificate, data.path());
        QVERIFY(service.isRunning());
        const std::string key = service.registerDevice();
        const std::string other = service.registerDevice();
        const auto upload = service.upload(key, m_png, {40, 30});
        QCOMPARE(upload.status, 200);
        // SHA-256 over the complete key, prefix included, written in hexadecimal.
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
                .toHex());

        int code = -1;
        // The key on standard input ends with a newline, as a shell would send it, and the command
        // has to drop it. The hash goes in as capitals to show that case does not matter.
        if (by == QLatin1String("key"))
            code = runBlock(data.path(), {QString::fromStdString(key)});
        else if (by == QLatin1String("stdin"))
            code = runBlock(data.path(), {"-"}, QByteArray::fromStdString(key) + "\n");
        else if (by == QLatin1String("image"))
            code = runBlock(data.path(), {"--image", QString::fromStdString(upload.id)});
        else
            code = runBlock(data.path(), {"--hash", hash.toUpper()});

        QCOMPARE(code, 0);
        QCOMPARE(service.upload(key, makePng({40, 30}, 1), {40, 30}).status, 403);
        // The second device is the control: a command that blocked everybody would pass the check
        // above.
        QCOMPARE(service.upload(other, makePng({40, 30}, 2), {40, 30}).status, 200);
    }

    // The values are well formed but belong to nobody, or there is no key at all. The hash has its
    // full 64 digits so that it gets past the parser and as far as the lookup.
    void blockRefusesWhatNamesNoDevice_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("unknown key") << QStringList{"tvkNobody"} << QByteArray();
        QTest::newRow("empty standard input") << QStringList{"-"} << QByteArray();
        QTest::newRow("unknown image")
            << QStringList{"--image", "0123456789abcdef0123456789abcdef"} << QByteArray();
        QTest::newRow("unknown hash") << QStringList{"--hash", QString(64, 'a')} << QByteArray();
    }
    void blockRefusesWhatNamesNoDevice() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QTemporaryDir data;
        { RunningService service(m_certificate, data.path()); }
        // The service has run once and stopped, so the folder is set up and the refusal is about
        // the device. The expected 1 is also distinct from the -1 that stands for a command that
        // crashed or hung.
        QCOMPARE(runBlock(data.path(), args, input), 1);
    }

    // Parser cases only; no service is started and the named files need not exist.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        // The kind travels as an int, which QtTest can store and print without registering the
        // enum type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("detail"); // public URL, key to block, or error
        // The smallest set of options that serving accepts. Rows that test something else add it,
        // so that a missing option is not what fails them.
        const QStringList tls{"--cert", "c.pem", "--key", "k.pem", "--data", "d"};
        QTest::newRow("defaults") << tls << int(Command::Kind::serve) << "127.0.0.1:8443"
                                  << "";
        // The trailing slash of the public URL is dropped. Links append "/i/" to it and would
        // otherwise contain two slashes.
        QTest::newRow("every option")
            << QStringList{"--listen",     "0.0.0.0:443", "--public-url",  "https://img.example/",
                           "--max-bytes",  "100",         "--daily-limit", "3",
                           "--key-prefix", "abc"} +
                   tls
            << int(Command::Kind::serve) << "0.0.0.0:443"
            << "https://img.example";
        // The brackets separate the address from the port on the command line and are not part of
        // the host. Joining host and port again in the test gives "::1:8443".
        QTest::newRow("IPv6 listen") << QStringList{"--listen", "[::1]:8443"} + tls
                                     << int(Command::Kind::serve) << "::1:8443"
                                     << "";
        QTest::newRow("block") << QStringList{"block", "--data", "d", "tvkKey"}
                               << int(Command::Kind::block) << ""
                               << "tvkKey";
        // Ids and hashes are turned into lower case, whereas a key such as tvkKey above keeps its
        // case, because there the case carries meaning.
        QTest::newRow("block by image")
            << QStringList{"block", "--data", "d", "--image", "0123456789ABCDEF0123456789abcdef"}
            << int(Command::Kind::block) << ""
            << "0123456789abcdef0123456789abcdef";
        QTest::newRow("block by hash")
            << QStringList{"block", "--data", "d", "--hash", QString(64, 'F')}
            << int(Command::Kind::block) << "" << QString(64, 'f');
        // The parser hands "-" through as the key; reading standard input is left to the command.
        QTest::newRow("block reading the key")
            << QStringList{"block", "--data", "d", "-"} << int(Command::Kind::block) << ""
            << "-";
        QTest::newRow("block by a short hash")
            << QStringList{"block", "--data", "d", "--hash", "abc"} << int(Command::Kind::invalid)
            << ""
            << "--hash needs 64 hexadecimal digits";
        QTest::newRow("block by key and image")
            << QStringList{"block", "--data", "d", "tvkKey", "--image", "ab"}
            << int(Command::Kind::invalid) << ""
            << "block takes one key";
        // Checks that these options are accepted together, zero included, and that they leave the
        // listen address and the public URL at their defaults.
        QTest::newRow("every new option")
            << QStringList{"--max-pixels",      "5",        "--address-registrations", "0",
                           "--address-uploads", "9",        "--daily-bytes",           "100",
                           "--trusted-proxy",   "127.0.0.1"} +
                   tls
            << int(Command::Kind::serve) << "127.0.0.1:8443"
            << "";
        // "-1" is taken as the value of the option and rejected as a number, not mistaken for
        // another option.
        QTest::newRow("negative daily bytes")
            << QStringList{"--daily-bytes", "-1"} + tls << int(Command::Kind::invalid) << ""
            << "--daily-bytes needs a number";
        // Help works without the options that serving requires.
        QTest::newRow("help") << QStringList{"--help"} << int(Command::Kind::help) << ""
                              << "";
        QTest::newRow("no certificate")
            << QStringList{"--data", "d"} << int(Command::Kind::invalid) << ""
            << "--cert and --key are required";
        // Ports end at 65535.
        QTest::newRow("port out of range")
            << QStringList{"--listen", "127.0.0.1:70000"} + tls << int(Command::Kind::invalid) << ""
            << "--listen needs HOST:PORT";
        // One character too many; the prefix has a fixed length of three.
        QTest::newRow("long prefix")
            << QStringList{"--key-prefix", "abcd"} + tls << int(Command::Kind::invalid) << ""
            << "--key-prefix needs three letters or digits";
        QTest::newRow("block without key")
            << QStringList{"block", "--data", "d"} << int(Command::Kind::invalid) << ""
            << "block needs the device key";
        QTest::newRow("unknown option")
            << QStringList{"--verbose", "1"} + tls << int(Command::Kind::invalid) << ""
            << "unknown option --verbose";
    }
    // argv holds the arguments without the program name, unlike the array that main receives.
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, kind);
        QFETCH(QString, listen);
        QFETCH(QString, detail);
        std::vector<std::string> argv;
        for (const QString& arg : args)
            argv.push_back(arg.toStdString());

        const Command command = parseCommandLine(argv);

        // A wrong kind ends the test here, so the switch looks only at the fields that belong to
        // the expected kind.
        QCOMPARE(int(command.kind), kind);
        switch (command.kind) {
        case Command::Kind::serve:
            QCOMPARE(QString::fromStdString(command.options.host + ":" +
                                            std::to_string(command.options.port)),
                     listen);
            QCOMPARE(QString::fromStdString(command.options.publicUrl), detail);
            break;
        case Command::Kind::block:
            QCOMPARE(QString::fromStdString(command.key), detail);
            break;
        case Command::Kind::invalid:
            QCOMPARE(QString::fromStdString(command.error), detail);
            break;
        case Command::Kind::help:
            break;
        }
    }
};

// Runs without a display: QImage needs no GUI application. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUploadServer)
#include "test_upload_server.moc"
