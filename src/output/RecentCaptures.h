// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"
#include "output/RecentCaptureFile.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <optional>

class SystemLog;

// The setting that turns the history on and off (on when missing).
inline constexpr char keepRecentCapturesKey[] = "recent.keep";

// How much history is kept: the newest `count` captures, fewer when they
// would take more than `bytes` together; the oldest go first.
struct RecentCaptureLimits {
    int count = 30;
    qint64 bytes = 500LL * 1024 * 1024;
};

// Puts `bytes` in place of `path` at once or not at all, readable by the
// user alone, or says why it could not. Called on the store's worker thread.
using RecentCaptureWrite =
    std::function<std::optional<QString>(const QString& path, const QByteArray& bytes)>;

// One capture in the history, as listed: its file and what it says of itself.
struct RecentCaptureEntry {
    // The file's name, which sorts by time; it names the entry too.
    QString name;
    QString path;
    RecentCaptureInfo info;
};

// The history of recent captures, so that no capture is ever lost: every
// one copied, saved, uploaded, or cancelled with marks on it is kept as one
// file in `folder`. There is no index a crash could corrupt: the history is
// the folder's files, each written whole or not at all, and a file that is
// not a whole capture is passed over. The writing happens on a worker thread
// of its own: whoever keeps a capture never waits for the disk, and a capture
// that cannot be written (a full disk) is dropped with one line in the log.
// Lives on the main thread; waits for the writes still queued when it goes.
class RecentCaptures final : public QObject {
    Q_OBJECT
public:
    RecentCaptures(QString folder, SystemLog& log, RecentCaptureLimits limits = {},
                   RecentCaptureWrite write = {}, QObject* parent = nullptr);
    ~RecentCaptures() override;

    // $XDG_CACHE_HOME/Tavik/recent: a history can be rebuilt by no one, but
    // losing it loses nothing the user put anywhere.
    static QString standardFolder();
    QString folder() const { return m_folder; }

    // Off, nothing is kept and what was kept is deleted.
    bool isKeeping() const { return m_keeping; }
    void setKeeping(bool keeping);

    // Keeps `pixels` (unmarked, at `scale` pixels per point) with `marks` in
    // the capture's own points, taken at `corner` of its screen. Returns at
    // once with the entry's name, which a link that comes later is attached
    // by; empty when nothing is kept.
    QString keep(const QImage& pixels, double scale, const QList<Annotation>& marks,
                 const QDateTime& time, QPointF corner = {});
    // The upload of entry `name` finished with `link`. An entry that was not
    // written, or is gone, is left alone.
    void attachLink(const QString& name, const QUrl& link);
    // Deletes every entry, including those still being written.
    void clear();

    // The entries on disk, newest first, at most `most` of them. Reads each
    // file's head only, on the calling thread.
    QList<RecentCaptureEntry> entries(int most = -1) const;
    std::optional<RecentCaptureEntry> entry(const QString& name) const;
    // The entry's pixels, their devicePixelRatio its scale; null when the file
    // cannot be decoded.
    static QImage loadPixels(const RecentCaptureEntry& entry);

    // Returns once every queued write, link and deletion is done.
    void waitForWrites();

    // Whether `name` is the name of an entry's file (and not a half-written
    // file's, or anything else in the folder).
    static bool isEntryName(const QString& name);

Q_SIGNALS:
    // An entry was written, given its link, or entries were deleted.
    void changed();

private:
    QString nextName(const QDateTime& time);
    void run(std::function<void()> job);
    // Worker thread only.
    bool ensureFolder() const;
    void writeEntry(const QString& name, const QImage& pixels, const RecentCaptureInfo& info);
    void writeLink(const QString& name, const QUrl& link);
    void trim() const;
    void removeAll() const;
    void report(const QString& line);

    QString m_folder;
    SystemLog& m_log;
    RecentCaptureLimits m_limits;
    RecentCaptureWrite m_write;
    bool m_keeping = true;
    QString m_lastName;
    QThreadPool m_worker;
};

// The default writer: QSaveFile, the file 0600 before any byte is in it.
std::optional<QString> writePrivateFileAtomically(const QString& path, const QByteArray& bytes);
