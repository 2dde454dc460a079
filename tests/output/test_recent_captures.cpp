// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/RecentCaptures.h"
#include "platform/fake/FakeSystemLog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime start(QDate(2026, 12, 18), QTime(14, 32, 5), Qt::UTC);

// A picture with detail, so that each one has its own bytes and size.
QImage picture(QSize size, int seed) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * seed) & 255, (y * 7 + seed) & 255, (x ^ y) & 255));
    return image;
}

QImage atScale(QImage image, double scale) {
    image.setDevicePixelRatio(scale);
    return image;
}

Annotation arrow() {
    Annotation a;
    a.tool = Tool::arrow;
    a.points = {{2, 3}, {30, 20}};
    return a;
}

QStringList entryNames(const RecentCaptures& store) {
    QStringList names;
    for (const RecentCaptureEntry& entry : store.entries())
        names << entry.name;
    return names;
}

} // namespace

class TestRecentCaptures final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->filePath(QStringLiteral("cache/Tavik/recent"));
    }
    void cleanup() { m_dir.reset(); }

    // What is kept comes back as it was given: the unmarked pixels at their
    // scale, the marks, the time; the newest is listed first.
    void keptCapturesComeBackNewestFirst() {
        FakeSystemLog log;
        RecentCaptures store(m_folder, log);
        QSignalSpy changed(&store, &RecentCaptures::changed);
        const QImage first = picture(QSize(90, 60), 3);
        const QImage second = picture(QSize(40, 50), 5);
        const QString firstName = store.keep(first, 2, {arrow()}, start);
        const QString secondName = store.keep(second, 1.5, {}, start.addSecs(60));
        QVERIFY(RecentCaptures::isEntryName(firstName));
        QVERIFY(firstName < secondName);
        store.waitForWrites();

        const QList<RecentCaptureEntry> entries = store.entries();
        QCOMPARE(entryNames(store), (QStringList{secondName, firstName}));
        const RecentCaptureEntry& kept = entries[1];
        QCOMPARE(kept.info.time, start);
        QCOMPARE(kept.info.scale, 2.0);
        QCOMPARE(kept.info.marks, QList<Annotation>{arrow()});
        QCOMPARE(kept.info.pixelSize, first.size());
        QVERIFY(kept.info.link.isEmpty());
        const QImage pixels = RecentCaptures::loadPixels(kept);
        QCOMPARE(pixels.devicePixelRatio(), 2.0);
        QCOMPARE(pixels.convertToFormat(QImage::Format_RGB32), atScale(first, 2));
        QCOMPARE(store.entries(1).size(), 1);
        QTRY_VERIFY(changed.size() >= 2);
        QVERIFY(log.lines.isEmpty());
    }

    // Two captures in the same millisecond both stay, in the order kept.
    void capturesAtTheSameMomentKeepTheirOrder() {
        FakeSystemLog log;
        RecentCaptures store(m_folder, log);
        QStringList names;
        for (int i = 0; i < 3; ++i)
            names.prepend(store.keep(picture(QSize(8, 8), i), 1, {}, start));
        store.waitForWrites();
        QCOMPARE(entryNames(store), names);
    }

    // The newest stay; beyond the count or the bytes the oldest go first,
    // whichever limit comes first.
    void theOldestGoFirst_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("captures");
        QTest::addColumn<qint64>("bytesFor"); // room for this many captures' bytes
        QTest::addColumn<int>("left");
        QTest::newRow("under both limits") << 5 << 3 << qint64(10) << 3;
        QTest::newRow("bounded by count") << 3 << 7 << qint64(10) << 3;
        QTest::newRow("bounded by size") << 10 << 7 << qint64(4) << 4;
        QTest::newRow("size is the smaller") << 5 << 7 << qint64(2) << 2;
        QTest::newRow("count is the smaller") << 2 << 7 << qint64(5) << 2;
    }
    void theOldestGoFirst() {
        QFETCH(int, count);
        QFETCH(int, captures);
        QFETCH(qint64, bytesFor);
        QFETCH(int, left);
        // Every capture the same size, so that the byte limit is a count too.
        const QImage image = picture(QSize(64, 64), 9);
        FakeSystemLog probeLog;
        const QString probeFolder = m_dir->filePath(QStringLiteral("probe"));
        RecentCaptures probe(probeFolder, probeLog);
        probe.keep(image, 1, {arrow()}, start);
        probe.waitForWrites();
        const qint64 oneFile = QFileInfo(probe.entries().value(0).path).size();
        QVERIFY(oneFile > 0);

        FakeSystemLog log;
        RecentCaptures store(m_folder, log, RecentCaptureLimits{count, oneFile * bytesFor + 1});
        QStringList names;
        for (int i = 0; i < captures; ++i)
            names.prepend(store.keep(image, 1, {arrow()}, start.addSecs(i)));
        store.waitForWrites();
        QCOMPARE(entryNames(store), names.mid(0, left));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), left);
    }

    // A file left by a write that never finished, another program's PNG, a
    // damaged or cut-short entry: each is passed over, and the whole ones
    // are still listed.
    void whatIsNotAWholeEntryIsPassedOver_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("damage"); // 0 as named, 1 cut short, 2 a byte changed, 3 foreign
        QTest::newRow("temporary file of a killed write") << "20261218T143300000.png.Xa81bQ" << 1;
        QTest::newRow("cut short") << "20261218T143300000.png" << 1;
        QTest::newRow("a byte of the marks changed") << "20261218T143300000.png" << 2;
        QTest::newRow("another program's PNG") << "20261218T143300000.png" << 3;
        QTest::newRow("not a PNG at all") << "20261218T143300000.png" << 4;
        QTest::newRow("a name that is not an entry's") << "holiday.png" << 0;
    }
    void whatIsNotAWholeEntryIsPassedOver() {
        QFETCH(QString, name);
        QFETCH(int, damage);
        FakeSystemLog log;
        RecentCaptures store(m_folder, log);
        const QString good = store.keep(picture(QSize(30, 20), 1), 1, {arrow()}, start);
        store.waitForWrites();
        QFile source(m_folder + u'/' + good);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        switch (damage) {
        case 1:
            bytes.truncate(bytes.size() - 20);
            break;
        case 2:
            bytes[bytes.indexOf("arrow") + 1] = 'X';
            break;
        case 3: {
            QBuffer buffer(&bytes);
            bytes.clear();
            buffer.open(QIODevice::WriteOnly);
            QImage other = picture(QSize(10, 10), 2);
            other.setText(QStringLiteral("Tavik.marks"), QStringLiteral("[]"));
            other.save(&buffer, "PNG");
            break;
        }
        case 4:
            bytes = QByteArray(500, '\xff');
            break;
        default:
            break;
        }
        QFile planted(m_folder + u'/' + name);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write(bytes);
        planted.close();

        QCOMPARE(entryNames(store), QStringList{good});
        QCOMPARE(store.entry(name), std::nullopt);
        // Keeping more trims among entries only: nothing planted is counted or lost.
        store.keep(picture(QSize(30, 20), 4), 1, {}, start.addSecs(1));
        store.waitForWrites();
        QCOMPARE(store.entries().size(), 2);
        QVERIFY(QFile::exists(m_folder + u'/' + name));
    }

    // The captures may show anything that was on the screen.
    void filesAreTheUsersAlone() {
        FakeSystemLog log;
        RecentCaptures store(m_folder, log);
        const QString name = store.keep(picture(QSize(10, 10), 1), 1, {}, start);
        store.waitForWrites();
        store.attachLink(name, QUrl(QStringLiteral("https://img.example/i/a.png")));
        store.waitForWrites();
        // Owner, group and others, without the bits Qt repeats for the current user.
        const auto mode = [](const QString& path) {
            return int(QFile::permissions(path)) & 0x7077;
        };
        QCOMPARE(mode(m_folder),
                 int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QCOMPARE(mode(m_folder + u'/' + name),
                 int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    // A full disk drops the capture with one line in the log, and the next
    // capture is kept as usual once there is room again.
    void aFailedWriteDropsTheEntryWithOneLogLine() {
        FakeSystemLog log;
        bool diskFull = true;
        RecentCaptures store(
            m_folder, log, {}, [&diskFull](const QString& path, const QByteArray& bytes) {
                if (diskFull)
                    return std::optional(QStringLiteral("No space left on device"));
                return writePrivateFileAtomically(path, bytes);
            });
        const QString lost = store.keep(picture(QSize(10, 10), 1), 1, {arrow()}, start);
        QVERIFY(!lost.isEmpty());
        store.waitForWrites();
        QTRY_COMPARE(log.lines.size(), 1);
        QVERIFY(log.lines.first().contains(QStringLiteral("No space left on device")));
        QVERIFY(store.entries().isEmpty());
        // A link for the lost entry finds nothing and says nothing.
        store.attachLink(lost, QUrl(QStringLiteral("https://img.example/i/a.png")));
        store.waitForWrites();

        diskFull = false;
        store.keep(picture(QSize(10, 10), 2), 1, {}, start.addSecs(1));
        store.waitForWrites();
        QCOMPARE(store.entries().size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(log.lines.size(), 1);
    }

    // The link arrives when the upload finishes, after the entry was kept,
    // and reaches that entry alone; a second link replaces the first.
    void aLinkThatComesLaterReachesItsEntry() {
        FakeSystemLog log;
        RecentCaptures store(m_folder, log);
        const QString uploaded = store.keep(picture(QSize(20, 20), 1), 2, {arrow()}, start);
        const QString other = store.keep(picture(QSize(20, 20), 2), 1, {}, start.addSecs(1));
        // Queued behind the writes, as when the upload is quicker than the disk.
        store.attachLink(uploaded, QUrl(QStringLiteral("https://img.example/i/first.png")));
        store.attachLink(uploaded, QUrl(QStringLiteral("https://img.example/i/abc.png")));
        store.waitForWrites();
        const std::optional<RecentCaptureEntry> entry = store.entry(uploaded);
        QVERIFY(entry);
        QCOMPARE(entry->info.link, QUrl(QStringLiteral("https://img.example/i/abc.png")));
        QCOMPARE(entry->info.marks, QList<Annotation>{arrow()});
        QCOMPARE(entry->info.scale, 2.0);
        QCOMPARE(RecentCaptures::loadPixels(*entry).convertToFormat(QImage::Format_RGB32),
                 atScale(picture(QSize(20, 20), 1), 2));
        QVERIFY(store.entry(other)->info.link.isEmpty());
    }

    // Turned off, nothing is kept and the folder's entries are gone at once,
    // those still being written too.
    void turningKeepingOffClearsTheHistory() {
        FakeSystemLog log;
        RecentCaptures store(m_folder, log);
        store.keep(picture(QSize(10, 10), 1), 1, {}, start);
        store.waitForWrites();
        QFile other(m_folder + QStringLiteral("/notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        store.keep(picture(QSize(10, 10), 2), 1, {}, start.addSecs(1));
        store.setKeeping(false);
        QVERIFY(store.keep(picture(QSize(10, 10), 3), 1, {}, start.addSecs(2)).isEmpty());
        store.waitForWrites();
        QVERIFY(store.entries().isEmpty());
        QVERIFY(other.exists());
        store.setKeeping(true);
        store.keep(picture(QSize(10, 10), 4), 1, {}, start.addSecs(3));
        store.waitForWrites();
        QCOMPARE(store.entries().size(), 1);
    }

    // A store made again over the same folder (the program restarted) lists
    // what the last one kept.
    void anotherStoreOverTheFolderListsTheSame() {
        QString name;
        {
            FakeSystemLog log;
            RecentCaptures store(m_folder, log);
            name = store.keep(picture(QSize(10, 10), 1), 1, {arrow()}, start);
        }
        FakeSystemLog log;
        RecentCaptures again(m_folder, log);
        QCOMPARE(entryNames(again), QStringList{name});
    }
};

QTEST_GUILESS_MAIN(TestRecentCaptures)
#include "test_recent_captures.moc"
