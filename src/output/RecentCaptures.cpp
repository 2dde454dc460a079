// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/RecentCaptures.h"

#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Keeps captures as files in one folder, doing the disk writes and deletions on a single worker
// thread. A capture gets its name on the caller's thread, then its encoding, writing and trimming
// run as one queued job; links and clearing go through the same queue, so they take effect in the
// order of the calls. Each finished job posts the changed signal back to the object's thread, and
// log lines travel the same way. The file names carry the order: trimming and listing sort by
// name, and files whose names do not match the pattern are left alone.
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder = ownerOnlyFile | QFileDevice::ExeOwner;

// UTC, so that the names sort by time whatever the time zone did between
// two captures.
QString nameFor(const QDateTime& time) {
    // Each field has a fixed width, so text order is time order: 2026-03-07 09:05:03.007 UTC gives
    // 20260307T090503007.png, the form isEntryName accepts.
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz")) + QStringLiteral(".png");
}

} // namespace

RecentCaptures::RecentCaptures(QString folder, SystemLog& log, RecentCaptureLimits limits,
                               RecentCaptureWrite write, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_log(log), m_limits(limits),
      m_write(write ? std::move(write) : RecentCaptureWrite(writePrivateFileAtomically)) {
    // One thread: the jobs run in the order they were queued, so a link
    // always finds the entry written before it, and a deletion every entry.
    m_worker.setMaxThreadCount(1);
}

// Queued jobs hold `this` and use its members, so they must finish before the members are
// destroyed.
RecentCaptures::~RecentCaptures() {
    m_worker.waitForDone();
}

QString RecentCaptures::standardFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Tavik/recent");
}

bool RecentCaptures::isEntryName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{8}T\\d{9}\\.png$"));
    return pattern.match(name).hasMatch();
}

// The deletion is queued behind writes already waiting, so a capture kept just before switching
// off is written and then removed.
void RecentCaptures::setKeeping(bool keeping) {
    m_keeping = keeping;
    if (!keeping)
        clear();
}

QString RecentCaptures::nextName(const QDateTime& time) {
    // Two captures within a millisecond, or a clock set back, still get names
    // in the order they were kept.
    QDateTime at = time.isValid() ? time : QDateTime::currentDateTimeUtc();
    QString name = nameFor(at);
    // Compared as text: if the last name ends in 007.png and this one would be the same, it moves
    // on to 008.png.
    while (name <= m_lastName) {
        at = at.addMSecs(1);
        name = nameFor(at);
    }
    m_lastName = name;
    return name;
}

QString RecentCaptures::keep(const QImage& pixels, double scale, const QList<Annotation>& marks,
                             const QDateTime& time, QPointF corner) {
    if (!m_keeping || pixels.isNull())
        return {};
    const QString name = nextName(time);
    // Holds the time as given, even when nextName had to move the name forward.
    RecentCaptureInfo info{.time = time.isValid() ? time : QDateTime::currentDateTime(),
                           .scale = scale,
                           .marks = marks,
                           .link = {},
                           .pixelSize = pixels.size(),
                           .corner = corner};
    // The image is shared, not copied: the encoding happens on the worker.
    run([this, name, pixels, info] { writeEntry(name, pixels, info); });
    return name;
}

// Can be called as soon as keep returns, since the entry's write is already ahead of it in the
// queue.
void RecentCaptures::attachLink(const QString& name, const QUrl& link) {
    if (!isEntryName(name) || link.isEmpty())
        return;
    run([this, name, link] { writeLink(name, link); });
}

void RecentCaptures::clear() {
    run([this] { removeAll(); });
}

// The signal follows each job, even one that failed or found nothing to do, so a listener has to
// read the entries again to learn what changed.
void RecentCaptures::run(std::function<void()> job) {
    m_worker.start([this, job = std::move(job)] {
        job();
        QMetaObject::invokeMethod(this, &RecentCaptures::changed, Qt::QueuedConnection);
    });
}

void RecentCaptures::waitForWrites() {
    m_worker.waitForDone();
}

// Called from jobs on the worker; posting the write means m_log is used on this object's thread.
void RecentCaptures::report(const QString& line) {
    QMetaObject::invokeMethod(
        this, [this, line] { m_log.write(line); }, Qt::QueuedConnection);
}

bool RecentCaptures::ensureFolder() const {
    if (!QDir().mkpath(m_folder))
        return false;
    // The captures may show anything that was on the screen.
    return QFile::setPermissions(m_folder, ownerOnlyFolder);
}

// Trims only after a successful write, so a failed one costs no older entry its place.
void RecentCaptures::writeEntry(const QString& name, const QImage& pixels,
                                const RecentCaptureInfo& info) {
    if (!ensureFolder()) {
        report(QStringLiteral("Recent captures: could not keep a capture: cannot make %1")
                   .arg(m_folder));
        return;
    }
    // Empty bytes stand for a failed encoding, and then the writer is not called.
    const QByteArray bytes = encodeRecentCapture(pixels, info);
    const std::optional<QString> failure = bytes.isEmpty()
                                               ? std::optional(QStringLiteral("out of memory"))
                                               : m_write(m_folder + u'/' + name, bytes);
    if (failure) {
        report(QStringLiteral("Recent captures: could not keep a capture: %1").arg(*failure));
        return;
    }
    trim();
}

// Reads the whole file and writes it back whole, because the link sits inside the PNG, ahead of
// the image data.
void RecentCaptures::writeLink(const QString& name, const QUrl& link) {
    QFile file(m_folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return; // never written, or trimmed or cleared meanwhile
    const std::optional<QByteArray> linked = withRecentCaptureLink(file.readAll(), link);
    file.close();
    if (!linked)
        return;
    if (const std::optional<QString> failure = m_write(file.fileName(), *linked))
        report(
            QStringLiteral("Recent captures: could not keep a capture's link: %1").arg(*failure));
}

void RecentCaptures::trim() const {
    QDir dir(m_folder);
    // Newest first.
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::Reversed);
    // With a limit of 500 MB and sizes of 300, 250 and 10 MB, newest first, the second does not
    // fit, so it and the third both go.
    int kept = 0;
    qint64 bytes = 0;
    bool full = false;
    for (const QFileInfo& file : files) {
        // Other files are neither counted against the limits nor deleted.
        if (!isEntryName(file.fileName()))
            continue;
        // Once one entry does not fit, no older one stays, however small.
        full = full || kept >= m_limits.count || bytes + file.size() > m_limits.bytes;
        if (full) {
            QFile::remove(file.filePath());
            continue;
        }
        ++kept;
        bytes += file.size();
    }
}

void RecentCaptures::removeAll() const {
    QDir dir(m_folder);
    for (const QString& name : dir.entryList(QDir::Files))
        if (isEntryName(name))
            QFile::remove(dir.filePath(name));
}

QList<RecentCaptureEntry> RecentCaptures::entries(int most) const {
    QList<RecentCaptureEntry> found;
    QDir dir(m_folder);
    const QStringList names = dir.entryList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString& name : names) {
        // Counts entries that could be read, not names, so a damaged file does not use up a place;
        // a negative `most` means no limit.
        if (most >= 0 && found.size() >= most)
            break;
        if (std::optional<RecentCaptureEntry> e = entry(name))
            found.append(std::move(*e));
    }
    return found;
}

std::optional<RecentCaptureEntry> RecentCaptures::entry(const QString& name) const {
    if (!isEntryName(name))
        return std::nullopt;
    QFile file(m_folder + u'/' + name);
    // The worker may delete a file between the listing and this open; it then counts as no entry.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<RecentCaptureInfo> info = readRecentCaptureInfo(file);
    if (!info)
        return std::nullopt;
    return RecentCaptureEntry{name, file.fileName(), std::move(*info)};
}

QImage RecentCaptures::loadPixels(const RecentCaptureEntry& entry) {
    QImageReader reader(entry.path, "png");
    QImage image = reader.read();
    if (image.isNull() || image.size() != entry.info.pixelSize)
        return {};
    image.setDevicePixelRatio(entry.info.scale);
    return image;
}

std::optional<QString> writePrivateFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!file.setPermissions(ownerOnlyFile) || file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    // The target is replaced only here; until then an earlier file at `path` is untouched.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
