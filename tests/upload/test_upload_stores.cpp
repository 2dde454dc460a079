// SPDX-License-Identifier: GPL-3.0-or-later
// The two seams of the upload service, each back-end held to the same cases,
// and the service over PostgreSQL as several instances at once. PostgreSQL
// comes from tests/upload/with-postgresql; without it those cases skip.
#include "RunningService.h"
#include "UploadTestSupport.h"

#include "FolderObjects.h"
#include "Metadata.h"
#include "Postgres.h"
#include "PostgresMetadata.h"
#include "S3Objects.h"
#include "SqliteMetadata.h"
#include "Store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Device = Metadata::Device;
using Reserved = Metadata::Reserved;

// Draws `bytes` random values from 0 to 255 and writes each as two lowercase digits with the
// leading zero kept, so 7 becomes "07" and the text is twice `bytes` long: randomHex(4) has 8
// characters. A count of zero gives an empty text.
std::string randomHex(int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        // Room for two digits and the terminating null that snprintf writes as well.
        char two[3];
        std::snprintf(two, sizeof two, "%02x", unsigned(QRandomGenerator::global()->bounded(256)));
        text += two;
    }
    return text;
}

// 32 digits. instancesShareLimitsImagesAndBlocks counts on the same length when it cuts an id out
// of a link.
std::string imageId() {
    return randomHex(16);
}

// 64 digits, the length of the --hash value that clusterOptionsAreChecked expects the block
// command to accept.
std::string deviceHash() {
    return randomHex(32);
}

const char* const noPostgres =
    "no PostgreSQL here: run through tests/upload/with-postgresql (postgresql-15)";

// Where one back-end keeps its rows for one test: a folder, or a database of
// its own on the test's PostgreSQL server.
class MetadataPlace final {
public:
    // For PostgreSQL this makes a new, empty database, so a test never meets the rows of another.
    // With no server named in the environment m_database stays empty, which isAvailable() reports
    // and the tests turn into a skip. For SQLite there is nothing to do, as m_dir already exists
    // by then.
    explicit MetadataPlace(const QString& backend) : m_backend(backend) {
        if (m_backend != "postgresql")
            return;
        const QByteArray server = qgetenv("TAVIK_TEST_POSTGRES");
        if (server.isEmpty())
            return;
        // The leading letter matters: the random digits may begin with 0 to 9, and an unquoted SQL
        // name may not. Lowercase digits also keep PostgreSQL's folding of unquoted names from
        // changing it.
        const std::string name = "t" + randomHex(8);
        pg::Connection(server.toStdString()).exec("CREATE DATABASE " + name);
        m_database = server.toStdString();
        m_database.replace(m_database.rfind('/'), std::string::npos, "/" + name);
    }
    // Check this before open(): a PostgreSQL place without a server has only an empty URI to
    // connect with.
    bool isAvailable() const { return m_backend != "postgresql" || !m_database.empty(); }
    const std::string& database() const { return m_database; }
    QString folder() const { return m_dir.path(); }

    // One more instance's view of the same rows.
    std::unique_ptr<Metadata> open() const {
        // Each call builds a separate object, so two views share nothing in memory and can agree
        // only through the stored rows. That is what lets one process stand for several instances.
        if (m_backend == "postgresql")
            return std::make_unique<PostgresMetadata>(m_database, 4);
        // The folder is deleted along with this place, so a view must be destroyed first. Locals
        // declared after the place are, since C++ destroys them in reverse order.
        return std::make_unique<SqliteMetadata>(m_dir.path().toStdString());
    }

private:
    QString m_backend;
    QTemporaryDir m_dir;
    // Empty for SQLite, and for PostgreSQL when no server was given; isAvailable() tells the two
    // apart by m_backend.
    std::string m_database;
};

const char* const noObjectStore =
    "no S3 object store here: run through tests/upload/with-object-store (ceph-mon ceph-osd "
    "radosgw ceph-common)";

// The test's S3 bucket, under a prefix of this test's own; nothing when there is none.
std::optional<S3Objects::Location> s3Location() {
    // Each call draws a new prefix, so two calls never mean the same objects except by chance.
    // Code that wants two instances on one set of images has to call this once and pass the result
    // on, as serviceObjects() does through the options. A call made only to see whether there is a
    // bucket costs nothing but the random digits.
    const QByteArray endpoint = qgetenv("TAVIK_TEST_S3_ENDPOINT");
    if (endpoint.isEmpty())
        return std::nullopt;
    S3Objects::Location location;
    S3Objects::parseUrl(
        "s3://" + qgetenv("TAVIK_TEST_S3_BUCKET").toStdString() + "/" + randomHex(4), location);
    // parseUrl() takes the bucket and the prefix from the URL; the endpoint and the region are no
    // part of it and are filled in here.
    location.endpoint = endpoint.toStdString();
    location.region = "us-east-1";
    return location;
}

// Gives null for "s3" when there is no bucket, so callers skip with SKIP_WITHOUT_OBJECTS first.
// Because s3Location() draws a new prefix, two stores opened here for "s3" do not see each other's
// images; tests that need that use openObjects(options), which goes by the location written in the
// options.
std::unique_ptr<ImageObjects> openObjects(const QString& backend, const QString& folder) {
    if (backend == "folder")
        return std::make_unique<FolderObjects>(folder.toStdString());
    const auto location = s3Location();
    if (!location)
        return nullptr;
    return std::make_unique<S3Objects>(*location, qgetenv("AWS_ACCESS_KEY_ID").toStdString(),
                                       qgetenv("AWS_SECRET_ACCESS_KEY").toStdString(),
                                       25 * 1024 * 1024, folder.toStdString());
}

// Where a running service keeps its images: its --data folder, or the bucket.
void serviceObjects(ServerOptions& options, const QString& backend) {
    // The folder back-end needs no option, since the service is given its folder separately.
    if (backend != "s3")
        return;
    const auto location = s3Location();
    // Needs a bucket: the location is used without a check, so the caller must have skipped
    // already. The prefix ends in a slash by now, and a URL with that ending parses to the same
    // prefix again, as the "nested prefix" row of objectOptionsAreChecked shows. All instances
    // started from these options then share one prefix.
    options.objects = "s3://" + location->bucket + "/" + location->prefix;
    options.s3Endpoint = location->endpoint;
}

// Called from the _data slots, so that a test runs once with each kind of object store and fetches
// the name from the "objects" column.
void objectBackends() {
    QTest::addColumn<QString>("objects");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("s3") << QStringLiteral("s3");
}

// A macro and not a function, because QSKIP returns from the function it stands in: inside a
// helper it would leave the helper alone and the test would carry on without a bucket.
#define SKIP_WITHOUT_OBJECTS(objects)                                                              \
    if (objects == "s3" && !s3Location())                                                          \
        QSKIP(noObjectStore);

const char* const noNginx = "no nginx here: scripts/setup --tests installs it";

bool hasNginx() {
    // With directories given, Qt searches those and not PATH. That finds nginx in /usr/sbin, which
    // an ordinary user's PATH often lacks.
    return !QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"})
                .isEmpty();
}

// The path of a link, whatever address the instances were told to give.
std::string pathOfLink(const std::string& url) {
    const auto at = url.find("/i/");
    return at == std::string::npos ? std::string() : url.substr(at);
}

// The counterpart of objectBackends() for the rows: OPEN_PLACE fetches the "backend" column that
// is added here, so a test using that macro needs a _data slot with this column.
void metadataBackends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// The bytes of every image, stored through another back-end, then held at
// the gate before the upload may commit: an instance that takes its time.
class GatedObjects final : public ImageObjects {
public:
    // Takes over the real back-end and passes everything on to it. Only put() is held at the gate;
    // remove() and open() go straight through, so a sweep or a clean-up cannot get stuck behind
    // it.
    explicit GatedObjects(std::unique_ptr<ImageObjects> objects) : m_objects(std::move(objects)) {}
    bool put(const std::string& id, const std::string& bytes) override {
        // Stored before the lock is taken and before m_reached is set, so whoever returns from
        // waitUntilReached() knows that the bytes are already there while the upload has yet to go
        // on.
        const bool stored = m_objects->put(id, bytes);
        std::unique_lock lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
        // The wait lets go of the mutex while it sleeps, without which openGate() could never take
        // it. The predicate covers both early wake-ups and a gate that was opened before this line
        // was reached.
        m_changed.wait(lock, [this] { return m_open; });
        return stored;
    }
    bool remove(const std::string& id) override { return m_objects->remove(id); }
    Opened open(const std::string& id) override { return m_objects->open(id); }

    void waitUntilReached() {
        std::unique_lock lock(m_mutex);
        // Returns at once if put() got there first: the flag remembers it, where a bare
        // notification would be lost with nobody waiting.
        m_changed.wait(lock, [this] { return m_reached; });
    }
    void openGate() {
        const std::lock_guard lock(m_mutex);
        // Nothing closes the gate again, so any later put() passes without a stop.
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::unique_ptr<ImageObjects> m_objects;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Both flags are read and written under m_mutex alone and go from false to true once, which is
    // why one condition variable can serve both sides.
    bool m_reached = false;
    bool m_open = false;
};

// The state letter of a process in /proc ('T' once it stopped itself).
char processState(qint64 pid) {
    // Gives 0 when the process has no entry or the text is cut short, so a caller can compare with
    // a letter without a separate error case.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The second field is the program's name in parentheses, and the name may itself hold spaces
    // and parentheses. Searching from the end finds the real closing one: in "12 (a) b) T 1" the
    // state is two characters after the last ')'.
    const qsizetype end = text.lastIndexOf(')');
    return end > 0 && end + 2 < text.size() ? text[end + 2] : 0;
}

// Runs `body` on `count` threads at once and waits for them all.
void race(int count, const std::function<void(int)>& body) {
    // A starting line: each thread reports in and then spins until all `count` have, so the bodies
    // begin nearly together and not one after the other as the threads are made. An exception
    // leaving `body` would end the process, and a QCOMPARE inside it would leave only the body, so
    // callers count results and compare them after the race.
    std::atomic<int> ready = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            // `i` is captured by value because the loop goes on changing its own; the rest is
            // captured by reference, which holds since the threads are joined before this function
            // returns.
            ++ready;
            while (ready < count)
                std::this_thread::yield();
            body(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

// Declares `backend` and `place` in the test itself, so neither name may be used there before. The
// place must live as long as the test's views, and the skip must return from the test, which is
// why this is a macro.
#define OPEN_PLACE(place)                                                                          \
    QFETCH(QString, backend);                                                                      \
    const MetadataPlace place(backend);                                                            \
    if (!place.isAvailable())                                                                      \
        QSKIP(noPostgres);

// Qt Test runs each private slot as a test and takes a slot with the same name and "_data" as the
// source of its rows. The tests share the certificate, and otherwise each makes its own database,
// folder or prefix, so one can be run alone. What they do share outside the process are the
// PostgreSQL server and the object store, so a test that stops one has to start it again whatever
// the outcome.
class TestUploadStores final : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. A failed check here keeps them all from running, as no service
    // could be started without the certificate.
    void initTestCase() {
        QVERIFY(m_certificate.isValid());
        // Writing to an instance that was killed must fail, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
    }

    void devicesAreAddedAndBlocked_data() { metadataBackends(); }
    void devicesAreAddedAndBlocked() {
        OPEN_PLACE(place);
        const auto metadata = place.open();
        const std::string device = deviceHash();

        QCOMPARE(metadata->device(device), Device::unknown);
        // blockDevice() tells whether there was such a device, so an operator who mistypes a hash
        // hears of it.
        QVERIFY(!metadata->blockDevice(device));
        metadata->addDevice(device);
        QCOMPARE(metadata->device(device), Device::active);
        QVERIFY(metadata->blockDevice(device));
        QCOMPARE(metadata->device(device), Device::blocked);
        // Another instance sees the block at once.
        QCOMPARE(place.open()->device(device), Device::blocked);
    }

    void reservedImagesAreServedOnlyOnceCommitted_data() { metadataBackends(); }
    void reservedImagesAreServedOnlyOnceCommitted() {
        OPEN_PLACE(place);
        const auto metadata = place.open();
        const std::string device = deviceHash();
        metadata->addDevice(device);
        const std::string id = imageId();

        // After the id and the device come the image's bytes, the device's images per day and the
        // bytes per day of all devices together. A limit of 0 is no limit, as for the bytes here.
        QCOMPARE(metadata->reserveImage(id, device, 100, 5, 0), Reserved::reserved);
        QVERIFY(!metadata->hasImage(id));
        metadata->commitImage(id);
        QVERIFY(metadata->hasImage(id));
        // A committed image is never taken back, whoever asks.
        QVERIFY(!metadata->releaseImage(id));
        QVERIFY(metadata->hasImage(id));
        // Committing an id that holds no reservation has to throw. An upload whose row has gone
        // must not be taken for stored, the case that lateCommitIsNeverSwept plays through.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, metadata->commitImage(imageId()));

        // Works from an image to the device that reserved it: an unknown id blocks nobody and
        // gives false, a known one blocks its device.
        QVERIFY(!metadata->blockImageOwner(imageId()));
        QVERIFY(metadata->blockImageOwner(id));
        QCOMPARE(metadata->device(device), Device::blocked);
    }

    void dailyLimitCountsReservedImages_data() { metadataBackends(); }
    void dailyLimitCountsReservedImages() {
        OPEN_PLACE(place);
        const auto metadata = place.open();
        const std::string device = deviceHash();
        const std::string other = deviceHash();
        const std::string pending = imageId();
        const std::string stored = imageId();

        // Neither device was added beforehand. reserveImage() counts by the hash it is given;
        // whether the device is registered or blocked is a separate question for device().
        QCOMPARE(metadata->reserveImage(pending, device, 10, 2, 0), Reserved::reserved);
        QCOMPARE(metadata->reserveImage(stored, device, 10, 2, 0), Reserved::reserved);
        metadata->commitImage(stored);
        // One pending and one committed image fill the limit of 2, so the third is refused. Were
        // only committed images counted, uploads running side by side could all pass the check
        // before any had finished.
        QCOMPARE(metadata->reserveImage(imageId(), device, 10, 2, 0), Reserved::dailyLimit);
        QCOMPARE(metadata->reserveImage(imageId(), other, 10, 2, 0), Reserved::reserved);
        // A store that failed gives its place back.
        QVERIFY(metadata->releaseImage(pending));
        QVERIFY(!metadata->hasImage(pending));
        QCOMPARE(metadata->reserveImage(imageId(), device, 10, 2, 0), Reserved::reserved);
        QCOMPARE(metadata->reserveImage(imageId(), device, 10, 2, 0), Reserved::dailyLimit);
        // No limit: nothing refused.
        QCOMPARE(metadata->reserveImage(imageId(), device, 10, 0, 0), Reserved::reserved);
    }

    void dailyBytesCoverEveryDevice_data() { metadataBackends(); }
    void dailyBytesCoverEveryDevice() {
        OPEN_PLACE(place);
        const auto metadata = place.open();
        const std::string first = deviceHash();
        const std::string second = deviceHash();
        const std::string firstImage = imageId();

        // The sum runs over both devices: 100 here and 100 from the second device make 200 of the
        // 250 allowed. Another 100 would make 300 and 51 would make 251, so both are refused,
        // though each device has used only one of its two places.
        QCOMPARE(metadata->reserveImage(firstImage, first, 100, 2, 250), Reserved::reserved);
        metadata->commitImage(firstImage);
        QCOMPARE(metadata->reserveImage(imageId(), second, 100, 2, 250), Reserved::reserved);
        QCOMPARE(metadata->reserveImage(imageId(), second, 100, 2, 250), Reserved::dailyBytes);
        QCOMPARE(metadata->reserveImage(imageId(), first, 51, 2, 250), Reserved::dailyBytes);
        // Refused for the bytes, an upload took none of the device's places.
        QCOMPARE(metadata->reserveImage(imageId(), second, 50, 2, 250), Reserved::reserved);
        // With the byte limit switched off, the count is the one limit left to answer, and it
        // shows that the second device is now at 2 of 2.
        QCOMPARE(metadata->reserveImage(imageId(), second, 1, 2, 0), Reserved::dailyLimit);
    }

    // The limit of one device, hit by 8 clients at once through `instances`
    // views of the same rows: exactly the limit is stored, never one more.
    void dailyLimitHoldsUnderRacingInstances_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("instances");
        // The day's bytes instead of the device's count: the limit that
        // makes a raised device counter fall back.
        QTest::addColumn<bool>("byBytes");
        // SQLite races its 8 clients through a single view; the rows with several instances are
        // for PostgreSQL, the back-end a cluster shares.
        QTest::newRow("sqlite") << QStringLiteral("sqlite") << 1 << false;
        QTest::newRow("postgresql, 2 instances") << QStringLiteral("postgresql") << 2 << false;
        QTest::newRow("postgresql, 4 instances") << QStringLiteral("postgresql") << 4 << false;
        QTest::newRow("sqlite, bytes") << QStringLiteral("sqlite") << 1 << true;
        QTest::newRow("postgresql, 4 instances, bytes")
            << QStringLiteral("postgresql") << 4 << true;
    }
    void dailyLimitHoldsUnderRacingInstances() {
        QFETCH(int, instances);
        QFETCH(bool, byBytes);
        OPEN_PLACE(place);
        std::vector<std::unique_ptr<Metadata>> views;
        for (int i = 0; i < instances; ++i)
            views.push_back(place.open());
        const std::string device = deviceHash();
        // 8 clients with 15 attempts each make 120 reservations, so 40 should be stored and 80
        // refused. The attempts are three times the limit, which keeps clients competing when the
        // last places go.
        constexpr int limit = 40;
        constexpr int clients = 8;
        constexpr int attempts = 15;
        std::atomic<int> stored = 0;
        std::atomic<int> refused = 0;

        race(clients, [&](int client) {
            // With 4 instances, clients 0 and 4 share view 0, 1 and 5 share view 1, and so on: the
            // race is run both between threads of one view and between views.
            Metadata& metadata = *views[std::size_t(client % instances)];
            for (int i = 0; i < attempts; ++i) {
                const std::string id = imageId();
                // Each image is 1000 bytes, so a limit of 40 × 1000 bytes lets through the same 40
                // images as the count does, and one expectation serves both kinds of row. The
                // limit that is not under test is 0.
                if (metadata.reserveImage(id, device, 1000, byBytes ? 0 : limit,
                                          byBytes ? limit * 1000 : 0) == Reserved::reserved) {
                    metadata.commitImage(id);
                    ++stored;
                } else {
                    ++refused;
                }
            }
        });

        qInfo("%s: %d stored at a limit of %d, %d refused", qPrintable(backend), stored.load(),
              limit, refused.load());
        // Equality checks both directions. More than 40 would mean that two clients took the same
        // last place; fewer would mean that a refused attempt used up a place for good.
        QCOMPARE(stored.load(), limit);
        QCOMPARE(refused.load(), clients * attempts - limit);
    }

    void addressLimitsAreSharedByInstances() {
        const MetadataPlace place(QStringLiteral("postgresql"));
        if (!place.isAvailable())
            QSKIP(noPostgres);
        const auto first = place.open();
        const auto second = place.open();
        // A true answer means that the back-end keeps the address counts itself, which is what
        // makes them common to all instances.
        QVERIFY(first->countsAddresses());

        std::atomic<int> allowed = 0;
        // 8 clients ask 3 times each, half through either instance: 24 requests for 5 places.
        // Adding the bool counts the ones allowed, and the total has to be 5 over both instances,
        // not 5 for each.
        race(8, [&](int client) {
            Metadata& metadata = client % 2 ? *first : *second;
            for (int i = 0; i < 3; ++i)
                allowed += metadata.allowAddress("uploads", "198.51.100.7", 5);
        });
        QCOMPARE(allowed.load(), 5);
        // Counts are kept by kind and by address together. Another kind for the same address and
        // another address for the same kind both start afresh, while the pair that was used up
        // stays refused.
        QVERIFY(first->allowAddress("registrations", "198.51.100.7", 5));
        QVERIFY(second->allowAddress("uploads", "198.51.100.8", 5));
        QVERIFY(!first->allowAddress("uploads", "198.51.100.7", 5));
        // The SQLite back-end leaves them to each instance's memory.
        QVERIFY(!MetadataPlace(QStringLiteral("sqlite")).open()->countsAddresses());
    }

    void schemaIsMadeOnceByInstancesStartingTogether() {
        const MetadataPlace place(QStringLiteral("postgresql"));
        if (!place.isAvailable())
            QSKIP(noPostgres);
        std::atomic<int> started = 0;
        // The database is empty, so all four find no schema and try to make it at the same moment.
        race(4, [&](int) {
            // Caught inside the thread, since an exception that left it would end the whole
            // program. A failed start shows up as a count below 4, with its reason in the log.
            try {
                place.open();
                ++started;
            } catch (const std::exception& error) {
                qWarning("%s", error.what());
            }
        });
        QCOMPARE(started.load(), 4);
        pg::Connection connection(place.database());
        const pg::Result versions = connection.exec("SELECT version FROM tavik_schema");
        // One row and not four: the instances that came second found the schema made and added
        // nothing of their own.
        QCOMPARE(versions.rows(), 1);
        QCOMPARE(versions.integer(0, 0), PostgresMetadata::schemaVersion());
    }

    void objectsKeepTheirBytes_data() { objectBackends(); }
    void objectsKeepTheirBytes() {
        QFETCH(QString, objects);
        SKIP_WITHOUT_OBJECTS(objects);
        QTemporaryDir dir;
        const auto store = openObjects(objects, dir.path());
        const std::string id = imageId();
        const std::string bytes = makePng({400, 300}, 7).toStdString();

        store->checkReachable();
        // An id that was never stored is reported as missing, an outcome of its own and not an
        // exception.
        QCOMPARE(store->open(id).outcome, ImageObjects::Opened::Outcome::missing);
        QVERIFY(store->put(id, bytes));
        ImageObjects::Opened opened = store->open(id);
        QCOMPARE(opened.outcome, ImageObjects::Opened::Outcome::found);
        QCOMPARE(opened.size, bytes.size());
        std::string read(bytes.size(), '\0');
        // Both back-ends hand out a file descriptor, S3 included, that stands at the first byte
        // and holds the whole image, so a single read has to fill the buffer. The caller owns the
        // descriptor and closes it.
        QCOMPARE(::read(opened.fd, read.data(), read.size()), ssize_t(bytes.size()));
        ::close(opened.fd);
        QVERIFY(read == bytes);
        store->remove(id);
        QCOMPARE(store->open(id).outcome, ImageObjects::Opened::Outcome::missing);
    }

    void objectStoreRefusesWrongKeys() {
        const auto location = s3Location();
        if (!location)
            QSKIP(noObjectStore);
        QTemporaryDir dir;
        // The access key is the right one and only the secret differs, so the store refuses the
        // signature. put() reports that by returning false, not by throwing.
        S3Objects store(*location, qgetenv("AWS_ACCESS_KEY_ID").toStdString(), "not the secret",
                        1024, dir.path().toStdString());
        QVERIFY(!store.put(imageId(), "bytes"));
    }

    void objectOptionsAreChecked_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("prefix");
        // The prefix comes out either empty or ending in exactly one slash: "links" becomes
        // "links/", and "a/b/" stays as it is. An object's name can then be appended directly. For
        // refused URLs the third column is not looked at.
        QTest::newRow("bucket") << "s3://tavik-images" << true << "";
        QTest::newRow("prefix") << "s3://tavik-images/links" << true << "links/";
        QTest::newRow("nested prefix") << "s3://tavik-images/a/b/" << true << "a/b/";
        QTest::newRow("no scheme") << "tavik-images" << false << "";
        // S3 bucket names are lowercase and at least three characters long, which rules out this
        // one and "ab" below.
        QTest::newRow("capitals") << "s3://Tavik" << false << "";
        QTest::newRow("short") << "s3://ab" << false << "";
        QTest::newRow("escaping") << "s3://tavik-images/a%2f" << false << "";
        QTest::newRow("query") << "s3://tavik-images/a?x=1" << false << "";
        QTest::newRow("double slash") << "s3://tavik-images//a" << false << "";
    }
    void objectOptionsAreChecked() {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        QFETCH(QString, prefix);
        S3Objects::Location location;
        QCOMPARE(S3Objects::parseUrl(url.toStdString(), location), valid);
        if (valid)
            QCOMPARE(QString::fromStdString(location.prefix), prefix);
    }

    void clusterOptionsAreChecked_data() {
        QTest::addColumn<QStringList>("args");
        // Otherwise a fragment that has to occur in the message, such as the option to add or use
        // instead, so that the wording around it may change.
        QTest::addColumn<QString>("error"); // empty: accepted
        const QStringList tls{"--cert", "c.pem", "--key", "k.pem"};
        const QString uri = "postgresql://tavik@db.example.org:5432/tavik";
        const QStringList s3{"--objects", "s3://tavik-images/links", "--s3-endpoint",
                             "https://s3.example.org"};
        QTest::newRow("database and folder")
            << tls + QStringList{"--database", uri, "--data", "d"} << "";
        QTest::newRow("database and bucket, no folder")
            << tls + QStringList{"--database", uri} + s3 << "";
        QTest::newRow("database alone keeps images nowhere")
            << tls + QStringList{"--database", uri} << "--data is required";
        QTest::newRow("bucket without database")
            << tls + QStringList{"--data", "d"} + s3 << "--objects needs --database";
        QTest::newRow("bucket without endpoint")
            << tls + QStringList{"--database", uri, "--objects", "s3://tavik-images"}
            << "--objects needs --s3-endpoint";
        // This row and the next put a password in the two places a PostgreSQL URI can carry one,
        // before the host and among the parameters. Both must be refused with a pointer to
        // PGPASSWORD.
        QTest::newRow("password in the URI")
            << tls + QStringList{"--database", "postgresql://tavik:hunter2@db/tavik", "--data", "d"}
            << "PGPASSWORD";
        QTest::newRow("password as a parameter")
            << tls + QStringList{"--database", "postgresql://db/tavik?password=hunter2", "--data",
                                 "d"}
            << "PGPASSWORD";
        QTest::newRow("not a URI")
            << tls + QStringList{"--database", "host=db", "--data", "d"} << "postgresql://";
        QTest::newRow("plain http elsewhere")
            << tls + QStringList{"--database",    uri,
                                 "--objects",     "s3://tavik-images",
                                 "--s3-endpoint", "http://10.0.0.5:7480"}
            << "--s3-endpoint";
        // Blocking asks for neither a certificate nor a data folder: the database and the hash are
        // enough.
        QTest::newRow("block by database")
            << QStringList{"block", "--database", uri, "--hash", QString(64, 'a')} << "";
    }
    void clusterOptionsAreChecked() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        std::vector<std::string> list;
        for (const QString& arg : args)
            list.push_back(arg.toStdString());
        const Command command = parseCommandLine(list);
        if (error.isEmpty()) {
            QCOMPARE(QString::fromStdString(command.error), QString());
            QVERIFY(command.kind != Command::Kind::invalid);
        } else {
            // A refused command line has to be marked invalid as well as explained, since the kind
            // is what says which command to run.
            QCOMPARE(command.kind, Command::Kind::invalid);
            QVERIFY2(QString::fromStdString(command.error).contains(error), command.error.c_str());
            // Whatever it says, it never repeats the password.
            QVERIFY(!QString::fromStdString(command.error).contains("hunter2"));
        }
    }

    void endpointsAreChecked_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://s3.example.org" << true;
        QTest::newRow("https with port") << "https://10.0.0.5:7480" << true;
        QTest::newRow("http on loopback") << "http://127.0.0.1:7480" << true;
        QTest::newRow("http on localhost") << "http://localhost:7480" << true;
        // The brackets belong to the way an IPv6 address is written in a URL, and the host has to
        // be recognised with them.
        QTest::newRow("http on IPv6 loopback") << "http://[::1]:7480" << true;
        QTest::newRow("http elsewhere") << "http://10.0.0.5:7480" << false;
        // Begins with the loopback address but is an ordinary name that can resolve to any
        // machine. The whole host has to match, not its start.
        QTest::newRow("http on a name like loopback") << "http://127.0.0.1.example.org" << false;
        QTest::newRow("user in the authority") << "https://user@s3.example.org" << false;
        QTest::newRow("a path") << "https://s3.example.org/x" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
    }
    void endpointsAreChecked() {
        QFETCH(QString, endpoint);
        QFETCH(bool, allowed);
        QCOMPARE(S3Objects::isAllowedEndpoint(endpoint.toStdString()), allowed);
    }

    // Two instances over one database and one image folder: 8 clients of one
    // device upload through both at once; exactly the limit is stored, every
    // link is served whole by both, and a block from the command line holds
    // on both at once.
    void instancesShareLimitsImagesAndBlocks_data() { objectBackends(); }
    void instancesShareLimitsImagesAndBlocks() {
        QFETCH(QString, objects);
        SKIP_WITHOUT_OBJECTS(objects);
        const MetadataPlace place(QStringLiteral("postgresql"));
        if (!place.isAvailable())
            QSKIP(noPostgres);
        QTemporaryDir images;
        ServerOptions options;
        options.database = place.database();
        serviceObjects(options, objects);
        // 8 clients with 4 uploads each make 32, so 20 are stored and 12 refused.
        options.dailyLimit = 20;
        // All clients come from one address. With a limit on addresses also at work, a 429 could
        // come from either limit and the sums below would prove nothing about the daily one.
        options.addressUploads = 0;
        const RunningService first(m_certificate, images.path(), options);
        const RunningService second(m_certificate, images.path(), options);
        QVERIFY(first.isRunning() && second.isRunning());
        // Registered through the first instance only; the uploads through the second show that it
        // knows the key as well.
        const std::string key = first.registerDevice();
        QVERIFY(!key.empty());

        std::mutex mutex;
        std::vector<std::pair<std::string, QByteArray>> stored;
        std::atomic<int> refused = 0;
        race(8, [&](int client) {
            const RunningService& service = client % 2 ? first : second;
            for (int i = 0; i < 4; ++i) {
                // A different seed for each upload, from 0 to 73, so that an image served under
                // another one's link would not compare equal.
                const QByteArray png = makePng({40, 30}, client * 10 + i);
                const auto upload = service.upload(key, png, {40, 30});
                // Taken after the upload has been answered, so that it guards the list without
                // making the uploads wait for each other.
                const std::lock_guard lock(mutex);
                // An answer that is neither 200 nor 429 is counted nowhere, so the two totals
                // below fail to add up to 32 if there was one.
                if (upload.status == 200)
                    stored.emplace_back(upload.url, png);
                else if (upload.status == 429)
                    ++refused;
            }
        });
        qInfo("2 instances: %d stored at a limit of 20, %d refused", int(stored.size()),
              refused.load());
        QCOMPARE(int(stored.size()), 20);
        QCOMPARE(refused.load(), 12);
        for (const auto& [url, png] : stored) {
            for (const RunningService* service : {&first, &second}) {
                const auto fetched = service->client()->Get(service->pathOf(url));
                QVERIFY(fetched);
                QCOMPARE(fetched->status, 200);
                QVERIFY(fetched->body == png.toStdString());
            }
        }

        // A link ends in the id and ".png"; the 32 characters after the last slash are the id
        // alone.
        const std::string id = stored.front().first.substr(stored.front().first.rfind('/') + 1, 32);
        QProcess block;
        // Runs as a process of its own that knows nothing of the two instances. The block can
        // reach them only through the database.
        block.start(QStringLiteral(TAVIK_UPLOAD_SERVER),
                    {"block", "--database", QString::fromStdString(place.database()), "--image",
                     QString::fromStdString(id)});
        QVERIFY(block.waitForFinished(30'000));
        QCOMPARE(block.exitCode(), 0);
        // The device has also used up its day, 20 of 20, so 403 and not 429 shows that the block
        // is looked at before the limit.
        QCOMPARE(first.upload(key, makePng({40, 30}), {40, 30}).status, 403);
        QCOMPARE(second.upload(key, makePng({40, 30}), {40, 30}).status, 403);
    }

    // Two instances as processes, one killed with SIGKILL while 8 clients
    // upload through both: every upload that was answered 200, by either,
    // is served whole by the one left.
    void killedInstanceLosesNothingAnswered() {
        const MetadataPlace place(QStringLiteral("postgresql"));
        if (!place.isAvailable())
            QSKIP(noPostgres);
        if (!s3Location())
            QSKIP(noObjectStore);
        ServerOptions options;
        serviceObjects(options, QStringLiteral("s3"));
        // Both limits are off, so that an upload that fails here fails because of the kill and not
        // because it was one too many.
        const QStringList cluster{"--database",        QString::fromStdString(place.database()),
                                  "--objects",         QString::fromStdString(options.objects),
                                  "--s3-endpoint",     QString::fromStdString(options.s3Endpoint),
                                  "--address-uploads", "0",
                                  "--daily-limit",     "0"};
        ServerProcess doomed(m_certificate, cluster);
        const ServerProcess survivor(m_certificate, cluster);
        QVERIFY(doomed.isRunning() && survivor.isRunning());
        const auto client = [this](const ServerProcess& server) {
            auto https =
                std::make_unique<httplib::SSLClient>("127.0.0.1", QUrl(server.baseUrl()).port());
            https->set_ca_cert_path(m_certificate.certFile().toStdString());
            https->enable_server_certificate_verification(true);
            return https;
        };
        const auto registered = client(survivor)->Post("/api/register", std::string(), "");
        QVERIFY(registered && registered->status == 200);
        const std::string key = jsonMember(registered->body, "key");

        std::mutex mutex;
        std::vector<std::pair<std::string, std::string>> answered; // path, bytes
        // Set after the kill, so for a moment the odd clients may still turn to the dead process.
        // Those uploads get no answer and count as lost, which the test allows.
        std::atomic<bool> killed = false;
        std::atomic<int> lost = 0;
        std::vector<std::thread> clients;
        for (int clientIndex = 0; clientIndex < 8; ++clientIndex)
            clients.emplace_back([&, clientIndex] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
                for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
                    // Once it is gone its clients turn to the other, as a
                    // load balancer would send them.
                    const ServerProcess& server = clientIndex % 2 && !killed ? doomed : survivor;
                    // Steps of 1000 keep the seeds of two clients apart as long as neither gets to
                    // 1000 uploads.
                    const std::string png = makePng({40, 30}, clientIndex * 1000 + i).toStdString();
                    // A new connection for each upload, so a client that changes over to the
                    // survivor carries nothing over from the killed process.
                    const auto result = client(server)->Post("/api/upload",
                                                             {{"Authorization", "Bearer " + key},
                                                              {"X-Tavik-Width", "40"},
                                                              {"X-Tavik-Height", "30"}},
                                                             png, "image/png");
                    const std::lock_guard lock(mutex);
                    // `result` is empty when the connection broke before an answer came. Such an
                    // upload may or may not have been stored; the promise covers only those
                    // answered 200, so the rest are merely counted.
                    if (result && result->status == 200)
                        answered.emplace_back("/i/" + jsonMember(result->body, "id") + ".png", png);
                    else
                        ++lost;
                }
            });
        // The process is this thread's to end.
        QTest::qWait(1500);
        doomed.killAtOnce();
        killed = true;
        for (std::thread& thread : clients)
            thread.join();

        qInfo("%d uploads answered 200, %d cut off by the kill", int(answered.size()), lost.load());
        // Guards the loop below against passing with little or nothing to check.
        QVERIFY(answered.size() > 8);
        const auto reader = client(survivor);
        for (const auto& [path, png] : answered) {
            const auto fetched = reader->Get(path);
            QVERIFY(fetched);
            QCOMPARE(fetched->status, 200);
            QVERIFY(fetched->body == png);
        }
    }

    // Instances behind nginx, set up from the example an operator copies:
    // 8 clients at once through nginx store exactly the daily limit, and
    // every image is served whole by every instance.
    void clusterBehindNginx_data() {
        QTest::addColumn<int>("instances");
        QTest::newRow("2 instances") << 2;
        QTest::newRow("3 instances") << 3;
    }
    void clusterBehindNginx() {
        QFETCH(int, instances);
        const MetadataPlace place(QStringLiteral("postgresql"));
        if (!place.isAvailable())
            QSKIP(noPostgres);
        if (!s3Location())
            QSKIP(noObjectStore);
        if (!hasNginx())
            QSKIP(noNginx);
        // RunningService wants a folder, but with the bucket set in the options the images go
        // there.
        QTemporaryDir unused;
        ServerOptions options;
        options.database = place.database();
        serviceObjects(options, QStringLiteral("s3"));
        options.dailyLimit = 20;
        options.addressUploads = 0;
        // Every connection reaches the instances from nginx on this machine, so that is the
        // address they are told to accept as their proxy.
        options.trustedProxy = "127.0.0.1";
        // Links are given under this name, which leads nowhere here: ".test" is reserved for such
        // use. The test therefore keeps only the path of each link and asks the instances and
        // nginx for it directly.
        options.publicUrl = "https://img.example.test";
        std::vector<std::unique_ptr<RunningService>> cluster;
        QStringList upstreams;
        for (int i = 0; i < instances; ++i) {
            cluster.push_back(
                std::make_unique<RunningService>(m_certificate, unused.path(), options));
            QVERIFY(cluster.back()->isRunning());
            upstreams << "--upstream" << QStringLiteral("127.0.0.1:%1").arg(cluster.back()->port());
        }
        const ServerProcess nginx(QStringLiteral(TAVIK_NGINX_FRONT), m_certificate, upstreams);
        QVERIFY(nginx.isRunning());
        const auto front = [&] {
            auto https =
                std::make_unique<httplib::SSLClient>("127.0.0.1", QUrl(nginx.baseUrl()).port());
            https->set_ca_cert_path(m_certificate.certFile().toStdString());
            https->enable_server_certificate_verification(true);
            return https;
        };
        const auto registered = front()->Post("/api/register", std::string(), "");
        QVERIFY(registered);
        QCOMPARE(registered->status, 200);
        const std::string key = jsonMember(registered->body, "key");

        std::mutex mutex;
        std::vector<std::pair<std::string, std::string>> stored; // path, bytes
        std::vector<int> others;
        race(8, [&](int client) {
            const auto https = front();
            for (int i = 0; i < 4; ++i) {
                const std::string png = makePng({40, 30}, client * 10 + i).toStdString();
                const auto result = https->Post("/api/upload",
                                                {{"Authorization", "Bearer " + key},
                                                 {"X-Tavik-Width", "40"},
                                                 {"X-Tavik-Height", "30"}},
                                                png, "image/png");
                const std::lock_guard lock(mutex);
                if (result && result->status == 200)
                    stored.emplace_back(pathOfLink(jsonMember(result->body, "url")), png);
                else
                    others.push_back(result ? result->status : -1);
            }
        });
        qInfo("%d instances behind nginx: %d stored at a limit of 20, %d refused", instances,
              int(stored.size()), int(others.size()));
        QCOMPARE(int(stored.size()), 20);
        // 32 uploads less 20 stored leave 12, and each must be a 429. A 502 from nginx, or the -1
        // recorded when no answer came at all, makes the lists differ and shows up in the failure
        // message.
        QCOMPARE(others, std::vector<int>(12, 429));
        for (const auto& [path, png] : stored) {
            for (const auto& instance : cluster) {
                const auto fetched = instance->client()->Get(path);
                QVERIFY(fetched);
                QCOMPARE(fetched->status, 200);
                QVERIFY(fetched->body == png);
            }
            const auto throughNginx = front()->Get(path);
            QVERIFY(throughNginx && throughNginx->body == png);
        }

        // Refused before its body was read, a large upload still hears why,
        // not a 502 from nginx, which was sending the body when the instance
        // answered.
        const std::string large =
            makePng({1500, 1000}, 7).toStdString() + std::string(4 << 20, 'x');
        const auto unknown = front()->Post("/api/upload",
                                           {{"Authorization", "Bearer tvkNoSuchKey"},
                                            {"X-Tavik-Width", "1500"},
                                            {"X-Tavik-Height", "1000"}},
                                           large, "image/png");
        QVERIFY(unknown);
        QCOMPARE(unknown->status, 401);
    }

    // An instance killed after an upload's bytes were stored and before its
    // image was committed: the place it took counts until a sweep gives it
    // back, once however many instances sweep together, and the bytes go.
    void strandedUploadIsSweptOnce() {
        const MetadataPlace place(QStringLiteral("postgresql"));
        if (!place.isAvailable())
            QSKIP(noPostgres);
        if (!s3Location())
            QSKIP(noObjectStore);
        ServerOptions options;
        options.database = place.database();
        serviceObjects(options, QStringLiteral("s3"));
        options.dailyLimit = 2;
        options.addressUploads = 0;
        // Has to be set before the process starts, since a child inherits the environment as it is
        // at that moment, and is removed straight after so that the survivor does not stop as
        // well.
        qputenv("TAVIK_UPLOAD_TEST_STOP_AFTER_PUT", "1");
        ServerProcess doomed(m_certificate,
                             {"--database", QString::fromStdString(options.database), "--objects",
                              QString::fromStdString(options.objects), "--s3-endpoint",
                              QString::fromStdString(options.s3Endpoint), "--daily-limit", "2",
                              "--address-uploads", "0"});
        qunsetenv("TAVIK_UPLOAD_TEST_STOP_AFTER_PUT");
        QVERIFY(doomed.isRunning());
        QTemporaryDir unused;
        const RunningService survivor(m_certificate, unused.path(), options);
        QVERIFY(survivor.isRunning());
        const std::string key = survivor.registerDevice();

        // The request cannot finish while the process stands still, so it needs a thread of its
        // own. It ends when the kill breaks the connection, and its result says nothing of use.
        std::thread cutOff([&] {
            httplib::SSLClient https("127.0.0.1", QUrl(doomed.baseUrl()).port());
            https.enable_server_certificate_verification(false);
            https.Post("/api/upload",
                       {{"Authorization", "Bearer " + key},
                        {"X-Tavik-Width", "40"},
                        {"X-Tavik-Height", "30"}},
                       makePng({40, 30}).toStdString(), "image/png");
        });
        // Waits up to about 10 seconds, 1000 times 10 ms, for the process to stop itself, the sign
        // that the bytes are stored and the commit is still to come.
        for (int i = 0; i < 1000 && processState(doomed.pid()) != 'T'; ++i)
            QTest::qWait(10);
        // Read before the kill but compared only after the join: a failed check returns from the
        // test at once, and destroying a thread that was not joined would end the program.
        const char state = processState(doomed.pid());
        doomed.killAtOnce();
        cutOff.join();
        QCOMPARE(state, 'T');

        // Asks the database directly. The one uncommitted row is what the killed process left
        // behind, and its id leads to the bytes in the bucket.
        const pg::Result stranded =
            pg::Connection(options.database).exec("SELECT id FROM images WHERE NOT committed");
        QCOMPARE(stranded.rows(), 1);
        const std::string id = stranded.text(0, 0);
        // Opened from the same options as the instances and so at the same prefix; the helper
        // above that takes a back-end's name would look under a new one.
        const auto bucket = openObjects(options);
        QVERIFY(ImageObjects::readAll(bucket->open(id)).has_value());
        // The limit is 2 and the stranded image holds one place, so one upload fits and the next
        // is refused.
        QCOMPARE(survivor.upload(key, makePng({40, 30}, 1), {40, 30}).status, 200);
        QCOMPARE(survivor.upload(key, makePng({40, 30}, 2), {40, 30}).status, 429);

        std::vector<std::unique_ptr<Store>> sweepers;
        for (int i = 0; i < 2; ++i)
            sweepers.push_back(std::make_unique<Store>(place.open(), openObjects(options)));
        std::atomic<int> swept = 0;
        // An age of zero makes any uncommitted row old enough. The two sweepers have connections
        // of their own and find the same row together; the sum of what they report has to be 1.
        race(2, [&](int i) { swept += sweepers[std::size_t(i)]->sweepStranded({}); });
        QCOMPARE(swept.load(), 1);
        QCOMPARE(sweepers.front()->sweepStranded({}), 0);
        const auto gone = bucket->open(id);
        QCOMPARE(gone.outcome, ImageObjects::Opened::Outcome::missing);
        // The stranded place has come back exactly once: one more upload fits, and the one after
        // it is refused. Had both sweepers given it back, that last one would be stored too.
        QCOMPARE(survivor.upload(key, makePng({40, 30}, 3), {40, 30}).status, 200);
        QCOMPARE(survivor.upload(key, makePng({40, 30}, 4), {40, 30}).status, 429);
    }

    // An upload still storing its bytes when a sweep runs: one younger than
    // the sweep's age is left alone and commits late, whole; one the sweep
    // takes for cut off can no longer commit, is not answered as stored, and
    // leaves neither bytes nor a place taken.
    void lateCommitIsNeverSwept_data() {
        QTest::addColumn<int>("sweepAge");
        QTest::addColumn<bool>("stored");
        QTest::newRow("younger than the sweep's age") << 3600 << true;
        QTest::newRow("older than the sweep's age") << 0 << false;
    }
    void lateCommitIsNeverSwept() {
        QFETCH(int, sweepAge);
        QFETCH(bool, stored);
        const MetadataPlace place(QStringLiteral("postgresql"));
        if (!place.isAvailable())
            QSKIP(noPostgres);
        QTemporaryDir folder;
        auto gated = std::make_unique<GatedObjects>(
            std::make_unique<FolderObjects>(folder.path().toStdString()));
        // Taken before the pointer is moved into the store. It stays valid because the store then
        // owns the object and outlives its use here.
        GatedObjects& gate = *gated;
        Store uploading(place.open(), std::move(gated));
        // A second instance over the same rows and the same folder, without the gate, so that the
        // sweep runs freely while the upload is held.
        Store sweeping(place.open(), std::make_unique<FolderObjects>(folder.path().toStdString()));
        const std::string key = uploading.registerDevice("tvk");
        const std::string png = makePng({40, 30}).toStdString();

        Store::AddResult result;
        // The thread writes `result`, which is read only after the join, so it needs no lock. A
        // commit that throws is noted as failed here, as an exception may not leave the thread.
        std::thread upload([&] {
            try {
                result = uploading.addImage(key, png, 1);
            } catch (const std::exception&) {
                result.outcome = Store::Added::failed;
            }
        });
        // From here on the row is reserved and the bytes are stored, but nothing is committed. The
        // sweep has to run before the gate opens, or it would find a finished image. No check
        // stands between here and the join, since a failed one would return with the thread still
        // waiting.
        gate.waitUntilReached();
        const int swept = sweeping.sweepStranded(std::chrono::seconds(sweepAge));
        gate.openGate();
        upload.join();

        // With an age of 3600 seconds the upload is too young and nothing is swept; with 0 it is
        // swept at once. The upload's own outcome has to agree with that.
        QCOMPARE(swept, stored ? 0 : 1);
        QCOMPARE(result.outcome == Store::Added::stored, stored);
        if (stored)
            QVERIFY(sweeping.image(result.id) == png);
        QCOMPARE(int(QDir(folder.filePath("images")).entryList(QDir::Files).size()),
                 stored ? 1 : 0);
        // The limit is 1, so this tells whether the place is still taken: by the image when it was
        // stored, by nothing when it was swept, and then a new upload fits.
        QCOMPARE(sweeping.addImage(key, png, 1).outcome,
                 stored ? Store::Added::dailyLimit : Store::Added::stored);
    }

    // A one-machine service copied into the cluster, then copied again after
    // an interruption that lost one image's row and object: the second run
    // copies that one alone, every image is served whole, the block holds,
    // and the folder is left as it was.
    void migrateCopiesAOneMachineServiceOnce() {
        const MetadataPlace place(QStringLiteral("postgresql"));
        if (!place.isAvailable())
            QSKIP(noPostgres);
        if (!s3Location())
            QSKIP(noObjectStore);
        QTemporaryDir folder;
        std::vector<std::pair<std::string, std::string>> images; // id, bytes
        std::vector<std::string> keys;
        {
            // The store is closed at the end of this block, before the command line tool opens the
            // same folder. Three devices with two images each give the six images that the output
            // is checked for, and the last device is blocked.
            Store store(folder.path().toStdString());
            for (int device = 0; device < 3; ++device) {
                const std::string key = keys.emplace_back(store.registerDevice("tvk"));
                for (int i = 0; i < 2; ++i) {
                    const std::string png = makePng({40, 30}, device * 2 + i).toStdString();
                    images.emplace_back(store.addImage(key, png, 0).id, png);
                }
            }
            QVERIFY(store.block(keys.back()));
        }
        const auto folderListing = [&folder] {
            return QDir(folder.filePath("images")).entryList(QDir::Files, QDir::Name);
        };
        // Names only, taken before the first run and compared after the second, so that a copied
        // image missing from the folder, or a new file in it, is noticed.
        const QStringList before = folderListing();
        ServerOptions options;
        options.database = place.database();
        serviceObjects(options, QStringLiteral("s3"));
        // Gives the exit code and the output together, so that one comparison shows both when it
        // fails. The final line break is trimmed.
        const auto migrate = [&] {
            QProcess process;
            process.start(QStringLiteral(TAVIK_UPLOAD_SERVER),
                          {"migrate", "--data", folder.path(), "--database",
                           QString::fromStdString(options.database), "--objects",
                           QString::fromStdString(options.objects), "--s3-endpoint",
                           QString::fromStdString(options.s3Endpoint)});
            process.waitForFinished(60'000);
            return std::make_pair(process.exitCode(),
                                  QString::fromUtf8(process.readAllStandardOutput()).trimmed());
        };

        QCOMPARE(migrate(),
                 std::make_pair(
                     0, QStringLiteral("3 devices, 6 images copied, 0 already there, 0 failed")));
        const std::string lost = images.front().first;
        // Deletes the row and, in the same statement, lowers the device's count for that day by
        // one, using the hash and day that the DELETE returns. Without the second half the next
        // run would add the image to a count that still held it.
        pg::Connection(options.database)
            .exec("WITH gone AS (DELETE FROM images WHERE id = $1 RETURNING key_hash, day)"
                  " UPDATE device_days c SET images = c.images - 1 FROM gone"
                  " WHERE c.key_hash = gone.key_hash AND c.day = gone.day",
                  {lost});
        QCOMPARE(migrate(),
                 std::make_pair(
                     0, QStringLiteral("3 devices, 1 images copied, 5 already there, 0 failed")));
        QCOMPARE(folderListing(), before);

        QTemporaryDir unused;
        options.addressUploads = 0;
        const RunningService service(m_certificate, unused.path(), options);
        QVERIFY(service.isRunning());
        for (const auto& [id, png] : images) {
            const auto fetched = service.client()->Get("/i/" + id + ".png");
            QVERIFY(fetched);
            QCOMPARE(fetched->status, 200);
            QVERIFY(fetched->body == png);
        }
        // The keys handed out on the one machine go on working: the blocked device is recognised
        // and refused, and the first one may upload.
        QCOMPARE(service.upload(keys.back(), makePng({40, 30}), {40, 30}).status, 403);
        QCOMPARE(service.upload(keys.front(), makePng({40, 30}), {40, 30}).status, 200);
        // Today's copied images count towards today's limit: 2 copied, 1 new.
        options.dailyLimit = 3;
        const RunningService limited(m_certificate, unused.path(), options);
        QCOMPARE(limited.upload(keys.front(), makePng({40, 30}), {40, 30}).status, 429);
    }

    // PostgreSQL or the object store stopped under a running instance:
    // uploads, images and the health check are answered 503 soon, and it
    // serves again by itself once the store is back.
    void outageIsAnswered503AndPasses_data() {
        QTest::addColumn<QString>("objects");
        QTest::addColumn<QByteArray>("stopped");
        // Each row names the environment variable that holds a command; called with "stop" or
        // "start", it controls the server in question. The database row keeps images in a folder,
        // so that only one store is missing at a time.
        QTest::newRow("database") << QStringLiteral("folder")
                                  << QByteArray("TAVIK_TEST_POSTGRES_CTL");
        QTest::newRow("object store") << QStringLiteral("s3") << QByteArray("TAVIK_TEST_S3_CTL");
    }
    void outageIsAnswered503AndPasses() {
        QFETCH(QString, objects);
        QFETCH(QByteArray, stopped);
        SKIP_WITHOUT_OBJECTS(objects);
        const MetadataPlace place(QStringLiteral("postgresql"));
        const QByteArray ctl = qgetenv(stopped.constData());
        if (!place.isAvailable() || ctl.isEmpty())
            QSKIP(noPostgres);
        QTemporaryDir images;
        ServerOptions options;
        options.database = place.database();
        serviceObjects(options, objects);
        const RunningService service(m_certificate, images.path(), options);
        QVERIFY(service.isRunning());
        const std::string key = service.registerDevice();
        const QByteArray png = makePng({40, 30});
        const auto before = service.upload(key, png, {40, 30});
        QCOMPARE(before.status, 200);

        QCOMPARE(QProcess::execute(QString::fromLocal8Bit(ctl), {"stop"}), 0);
        QElapsedTimer answered;
        answered.start();
        // All three requests are made, and the store is started again, before anything is checked.
        // A failed check would return at once and leave the store down for the tests that follow.
        const auto during = service.upload(key, png, {40, 30});
        const qint64 waited = answered.elapsed();
        const auto health = service.client()->Get("/healthz");
        const auto image = service.client()->Get(service.pathOf(before.url));
        QCOMPARE(QProcess::execute(QString::fromLocal8Bit(ctl), {"start"}), 0);

        qInfo("upload answered %d after %lld ms with the %s down", during.status, waited,
              QTest::currentDataTag());
        QCOMPARE(during.status, 503);
        // A request has to give up by itself in under 10 seconds, and not hang until the store
        // returns.
        QVERIFY(waited < 10'000);
        QVERIFY(health && image);
        QCOMPARE(health->status, 503);
        QCOMPARE(image->status, 503);
        int after = 0;
        // Up to 50 attempts with 200 ms between them, as the store may need a moment to accept
        // connections. The service is not restarted, so a 200 means that it found its own way
        // back.
        for (int i = 0; i < 50 && after != 200; ++i) {
            after = service.upload(key, png, {40, 30}).status;
            if (after != 200)
                QTest::qWait(200);
        }
        QCOMPARE(after, 200);
        const auto healthy = service.client()->Get("/healthz");
        QVERIFY(healthy);
        QCOMPARE(healthy->status, 200);
    }

    // PostgreSQL or the object store stopped, then started again, while 4
    // clients upload through two instances: whatever was answered 200 is
    // served whole afterwards, every other answer is a 503 given within a
    // bounded wait, and uploads are stored again once the store is back,
    // with no instance restarted.
    void outageUnderLoadLosesNothingAnswered_data() { outageIsAnswered503AndPasses_data(); }
    void outageUnderLoadLosesNothingAnswered() {
        QFETCH(QString, objects);
        QFETCH(QByteArray, stopped);
        SKIP_WITHOUT_OBJECTS(objects);
        const MetadataPlace place(QStringLiteral("postgresql"));
        const QByteArray ctl = qgetenv(stopped.constData());
        if (!place.isAvailable() || ctl.isEmpty())
            QSKIP(noPostgres);
        QTemporaryDir images;
        ServerOptions options;
        options.database = place.database();
        serviceObjects(options, objects);
        options.dailyLimit = 0;
        options.addressUploads = 0;
        const RunningService first(m_certificate, images.path(), options);
        const RunningService second(m_certificate, images.path(), options);
        QVERIFY(first.isRunning() && second.isRunning());
        const std::string key = first.registerDevice();

        // The values 0, 1 and 2 are also the first index into `counts` below, so their order and
        // number must match that array.
        enum Phase { before, down, back };
        std::atomic<int> phase = before;
        struct Answer {
            int status;
            int phase;
            qint64 took;
            std::string path;
            std::string png;
        };
        std::mutex mutex;
        std::vector<Answer> answers;
        std::atomic<bool> done = false;
        std::vector<std::thread> clients;
        for (int client = 0; client < 4; ++client)
            clients.emplace_back([&, client] {
                const RunningService& service = client % 2 ? first : second;
                for (int i = 0; !done; ++i) {
                    const QByteArray png = makePng({40, 30}, client * 100'000 + i);
                    // Noted before the upload starts. One that began while the store was up and
                    // was caught by the stop is therefore counted under the phase in which it was
                    // sent.
                    const int startedIn = phase;
                    QElapsedTimer timer;
                    timer.start();
                    const auto upload = service.upload(key, png, {40, 30});
                    {
                        const std::lock_guard lock(mutex);
                        answers.push_back({upload.status, startedIn, timer.elapsed(),
                                           pathOfLink(upload.url), png.toStdString()});
                    }
                    // A screenshot now and then, not a flood: each answer is checked below.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        QTest::qWait(1000);
        // Set before the command runs, and `back` only after the start command has returned.
        // Uploads counted as "down" may thus still succeed at the edges, which is why the test
        // asks for some 503 answers in that phase and not for nothing else.
        phase = down;
        const int stoppedOk = QProcess::execute(QString::fromLocal8Bit(ctl), {"stop"});
        QTest::qWait(2000);
        const int startedOk = QProcess::execute(QString::fromLocal8Bit(ctl), {"start"});
        phase = back;
        QTest::qWait(3000);
        // The clients look at this between uploads, so each finishes the one it has under way and
        // none is cut off.
        done = true;
        for (std::thread& thread : clients)
            thread.join();
        // Compared only now that the store has been started and the threads joined, so that a
        // failure leaves neither behind.
        QCOMPARE(stoppedOk, 0);
        QCOMPARE(startedOk, 0);

        int counts[3][2] = {};
        qint64 worst = 0;
        for (const Answer& answer : answers) {
            QVERIFY2(answer.status == 200 || answer.status == 503,
                     qPrintable(QString::number(answer.status)));
            // The second index is 0 for stored and 1 for a 503; the check above has ruled out any
            // other status.
            ++counts[answer.phase][answer.status == 200 ? 0 : 1];
            worst = std::max(worst, answer.took);
        }
        qInfo("%s stopped under load: stored/503 before %d/%d, while down %d/%d, after %d/%d;"
              " slowest answer %lld ms",
              QTest::currentDataTag(), counts[before][0], counts[before][1], counts[down][0],
              counts[down][1], counts[back][0], counts[back][1], worst);
        // Proves that the outage was really felt. Without any 503 the clients would have missed it
        // and the rest would show nothing; the next check proves the recovery.
        QVERIFY(counts[down][1] > 0);
        QVERIFY(counts[back][0] > 0);
        QVERIFY(worst < 20'000);
        // Reads through the first instance whatever was stored through either, so the second one's
        // images must be visible there too.
        const auto reader = first.client();
        for (const Answer& answer : answers) {
            if (answer.status != 200)
                continue;
            const auto fetched = reader->Get(answer.path);
            QVERIFY(fetched);
            QCOMPARE(fetched->status, 200);
            QVERIFY(fetched->body == answer.png);
        }
    }

private:
    // Made once for all tests: the services present it, and the clients that verify take it as the
    // authority they trust.
    TestCertificate m_certificate;
};

// Runs the tests on a QCoreApplication, so no display is needed. The include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUploadStores)
#include "test_upload_stores.moc"
