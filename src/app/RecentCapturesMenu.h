// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "output/RecentCaptures.h"

#include <QHash>
#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

class Clock;
class QAction;
class QMenu;

// What a click in the recent captures' menu asks for.
struct RecentCapturesMenuActions {
    // Reopen the capture in the editor, its marks editable.
    std::function<void(const RecentCaptureEntry&)> reopen;
    // Put the capture's link on the clipboard as text.
    std::function<void(const QUrl&)> copyLink;
};

// "Recent Captures": the newest ten of the history, each a thumbnail drawn
// with its marks and its time; a click reopens it, and one that was uploaded
// also offers "Copy Link". Follows the history as it changes.
class RecentCapturesMenu final : public QObject {
    Q_OBJECT
public:
    static constexpr int shownEntries = 10;

    RecentCapturesMenu(RecentCaptures& recent, Clock& clock, RecentCapturesMenuActions actions,
                       QObject* parent = nullptr);
    ~RecentCapturesMenu() override;

    QMenu* menu() const { return m_menu.get(); }
    // Reads the history again; the menu does so itself when it changes and
    // each time it opens.
    void refresh();

private:
    QImage thumbnailFor(const RecentCaptureEntry& entry);

    RecentCaptures& m_recent;
    Clock& m_clock;
    RecentCapturesMenuActions m_actions;
    std::unique_ptr<QMenu> m_menu;
    // Decoding a capture is the slow part: each is drawn once.
    QHash<QString, QImage> m_thumbnails;
};
