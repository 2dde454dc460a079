// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RecentCapturesMenu.h"

#include "output/RecentCapturePreview.h"
#include "platform/Clock.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace {
// Large enough to tell captures apart, small enough for ten in a menu.
constexpr QSize thumbnailBox(96, 54);
} // namespace

// `recent` and `clock` are kept as references, so both have to outlive this object.
RecentCapturesMenu::RecentCapturesMenu(RecentCaptures& recent, Clock& clock,
                                       RecentCapturesMenuActions actions, QObject* parent)
    : QObject(parent), m_recent(recent), m_clock(clock), m_actions(std::move(actions)),
      m_menu(std::make_unique<QMenu>(QStringLiteral("Recent Captures"))) {
    m_menu->setAccessibleName(QStringLiteral("Recent Captures"));
    connect(&m_recent, &RecentCaptures::changed, this, &RecentCapturesMenu::refresh);
    // "Yesterday" becomes true without any change in the history.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &RecentCapturesMenu::refresh);
    // Fills the menu at once, before either signal has fired.
    refresh();
}

// Defined here because the header only forward-declares QMenu, and the unique_ptr needs the
// complete type to delete it.
RecentCapturesMenu::~RecentCapturesMenu() = default;

// Looks the picture up by entry name and draws it on a miss. The result is stored even when it is
// null, so an entry that gives no picture is not decoded again while it stays listed.
QImage RecentCapturesMenu::thumbnailFor(const RecentCaptureEntry& entry) {
    const auto found = m_thumbnails.constFind(entry.name);
    if (found != m_thumbnails.cend())
        return *found;
    // The application's ratio is the highest of its screens; 1 is used when there is no
    // application object.
    const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
    const QImage thumbnail = recentCaptureThumbnail(RecentCaptures::loadPixels(entry),
                                                    entry.info.marks, thumbnailBox, ratio);
    m_thumbnails.insert(entry.name, thumbnail);
    return thumbnail;
}

void RecentCapturesMenu::refresh() {
    const QList<RecentCaptureEntry> entries = m_recent.entries(shownEntries);
    // Gathers the thumbnails used in this pass, to replace the cache at the end.
    QHash<QString, QImage> stillShown;
    // Deletes the actions the menu owns, and their connections with them, so no click handler of
    // an earlier pass remains.
    m_menu->clear();
    // Read once, so that all entries are dated against the same moment.
    const QDateTime now = m_clock.now();
    for (const RecentCaptureEntry& entry : entries) {
        // A link arrives after the thumbnail was drawn; the pixels and marks
        // of an entry never change.
        const QImage thumbnail = thumbnailFor(entry);
        stillShown.insert(entry.name, thumbnail);
        const QString when = recentCaptureTimeText(entry.info.time, now);
        const QSize size = entry.info.pixelSize;
        QAction* open = m_menu->addAction(when);
        // Without a picture the item stays, with its text alone.
        if (!thumbnail.isNull())
            open->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
        const QString description =
            QStringLiteral("Capture of %1, %2 × %3 pixels%4: open in the editor")
                .arg(when)
                .arg(size.width())
                .arg(size.height())
                .arg(entry.info.marks.isEmpty() ? QString() : QStringLiteral(", with marks"));
        open->setToolTip(description);
        open->setStatusTip(description);
        // The entry is captured by value: the list it comes from is gone by the time of a click.
        connect(open, &QAction::triggered, this, [this, entry] {
            if (m_actions.reopen)
                m_actions.reopen(entry);
        });
        if (!entry.info.link.isEmpty()) {
            // Names the capture, so that a screen reader's list of items
            // tells the links apart.
            QAction* copy = m_menu->addAction(QStringLiteral("Copy Link (%1)").arg(when));
            copy->setToolTip(entry.info.link.toDisplayString());
            copy->setStatusTip(entry.info.link.toDisplayString());
            connect(copy, &QAction::triggered, this, [this, link = entry.info.link] {
                if (m_actions.copyLink)
                    m_actions.copyLink(link);
            });
        }
    }
    // Drops the pictures of entries no longer listed. With ten shown, an eleventh capture pushes
    // the oldest out of the list and its thumbnail out of the cache, which so never keeps more
    // than `shownEntries` after a refresh.
    m_thumbnails = std::move(stillShown);
    if (entries.isEmpty()) {
        QAction* none =
            m_menu->addAction(m_recent.isKeeping() ? QStringLiteral("No Recent Captures")
                                                   : QStringLiteral("Recent Captures Are Off"));
        // Disabled, since the line only informs and has nothing to trigger.
        none->setEnabled(false);
    }
}
