// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "app/RecentCapturesMenu.h"
#include "app/TrayMenu.h"
#include "output/RecentCapturePreview.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// A quarter to three in the afternoon, local time, so that the day
// boundaries in the table do not depend on the machine's time zone.
const QDateTime now(QDate(2026, 12, 18), QTime(14, 47), Qt::LocalTime);

QImage picture(QColor color) {
    QImage image(QSize(80, 40), QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A stroke 6 wide along the left edge at x = 5 covers about x 2 to 8, so the pixel at (5, 10) that
// thumbnailsShowTheMarks reads lies on the outline, clear of the top and bottom edges at y 5 and
// 15.
Annotation redRectangle() {
    Annotation mark;
    mark.tool = Tool::rectangle;
    mark.color = Qt::red;
    mark.width = 6;
    mark.points = {{5, 5}, {35, 15}};
    return mark;
}

// Separators are left out, so indexes into the result count only the entries that carry text.
QList<QAction*> items(QMenu* menu) {
    QList<QAction*> found;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            found << action;
    return found;
}

} // namespace

class TestRecentCapturesMenu final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Members are destroyed in reverse order, so the menu goes before the clock and the history it
    // was built on, and the history before its log.
    std::unique_ptr<FakeSystemLog> m_log;
    std::unique_ptr<RecentCaptures> m_recent;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<RecentCapturesMenu> m_menu;
    QList<RecentCaptureEntry> m_reopened;
    QList<QUrl> m_copied;

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_log = std::make_unique<FakeSystemLog>();
        m_recent =
            std::make_unique<RecentCaptures>(m_dir->filePath(QStringLiteral("recent")), *m_log);
        m_clock = std::make_unique<FakeClock>(now);
        m_reopened.clear();
        m_copied.clear();
        m_menu = std::make_unique<RecentCapturesMenu>(
            *m_recent, *m_clock,
            RecentCapturesMenuActions{
                [this](const RecentCaptureEntry& entry) { m_reopened << entry; },
                [this](const QUrl& link) { m_copied << link; }});
    }
    // The menu was built on the history, and the history on the folder, so they are taken down in
    // that order. The log and clock stay until the next init() replaces them, when nothing uses
    // them any more.
    void cleanup() {
        m_menu.reset();
        m_recent.reset();
        m_dir.reset();
    }

    void timesReadAsAUserCountsDays_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << QDateTime(now.date(), QTime(14, 32)) << "14:32";
        QTest::newRow("just after midnight") << QDateTime(now.date(), QTime(0, 5)) << "00:05";
        // 23:59 is less than 15 hours before now, yet it belongs to yesterday: calendar days
        // count, not spans of 24 hours.
        QTest::newRow("yesterday")
            << QDateTime(now.date().addDays(-1), QTime(23, 59)) << "Yesterday 23:59";
        QTest::newRow("this year") << QDateTime(QDate(2026, 3, 7), QTime(9, 5)) << "7 Mar 09:05";
        // The year is written only when it differs from that of now; compare 7 Mar above.
        QTest::newRow("last year")
            << QDateTime(QDate(2025, 12, 17), QTime(14, 32)) << "17 Dec 2025 14:32";
    }
    void timesReadAsAUserCountsDays() {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(recentCaptureTimeText(time, now), text);
    }

    // Without a history the menu says so, greyed out, rather than being empty.
    void anEmptyHistorySaysSo() {
        const QList<QAction*> shown = items(m_menu->menu());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->text(), QStringLiteral("No Recent Captures"));
        QVERIFY(!shown.first()->isEnabled());
    }

    // The newest ten, newest first, each with its thumbnail and time; an
    // uploaded one also offers its link; every item has a name a screen
    // reader reads out.
    void showsTheNewestTenWithThumbnailsAndLinks() {
        QStringList names;
        // Captures are kept one minute apart, from 13:47 for i = 0 to 13:58 for i = 11, and
        // prepending puts the newest name at index 0. Ten of the twelve fit, 13:58 down to 13:49.
        for (int i = 0; i < 12; ++i)
            names.prepend(m_recent->keep(picture(QColor::fromHsv(i * 30, 200, 200)), 1,
                                         {redRectangle()}, now.addSecs(-3600 + i * 60)));
        m_recent->attachLink(names[0], QUrl(QStringLiteral("https://img.example/i/new.png")));
        // This one, from 13:47, lies outside the newest ten, so its link must not add an entry.
        // That leaves ten captures and one link, 11 items.
        m_recent->attachLink(names[11], QUrl(QStringLiteral("https://img.example/i/old.png")));
        m_recent->waitForWrites();
        // The menu may catch up only once the event loop runs, so the count is polled.
        QTRY_VERIFY(items(m_menu->menu()).size() == 11);

        const QList<QAction*> shown = items(m_menu->menu());
        QCOMPARE(shown[0]->text(), QStringLiteral("13:58"));
        QCOMPARE(shown[1]->text(), QStringLiteral("Copy Link (13:58)"));
        QCOMPARE(shown[2]->text(), QStringLiteral("13:57"));
        QCOMPARE(shown[10]->text(), QStringLiteral("13:49"));
        for (QAction* item : shown)
            if (!item->text().startsWith(QStringLiteral("Copy Link")))
                QVERIFY(!item->icon().isNull());

        // Asks through the accessibility interface, as a screen reader does. The 11 children match
        // the entries counted above.
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(m_menu->menu());
        QVERIFY(menu);
        QCOMPARE(menu->text(QAccessible::Name), QStringLiteral("Recent Captures"));
        QCOMPARE(menu->childCount(), 11);
        for (int i = 0; i < menu->childCount(); ++i)
            QVERIFY2(!menu->child(i)->text(QAccessible::Name).isEmpty(),
                     qPrintable(QString::number(i)));

        // The link took index 1, so index 2 is the second newest capture, names[1].
        shown[2]->trigger();
        QCOMPARE(m_reopened.size(), 1);
        QCOMPARE(m_reopened.first().name, names[1]);
        QCOMPARE(m_reopened.first().info.marks, QList<Annotation>{redRectangle()});
        shown[1]->trigger();
        QCOMPARE(m_copied, QList<QUrl>{QUrl(QStringLiteral("https://img.example/i/new.png"))});
    }

    // The thumbnail is the capture as it was delivered: its marks are drawn on it.
    void thumbnailsShowTheMarks() {
        const QImage pixels = picture(Qt::white);
        const QImage plain = recentCaptureThumbnail(pixels, {}, QSize(80, 40));
        const QImage marked = recentCaptureThumbnail(pixels, {redRectangle()}, QSize(80, 40));
        QCOMPARE(marked.size(), QSize(80, 40));
        QCOMPARE(plain.pixelColor(5, 10), QColor(Qt::white));
        QCOMPARE(marked.pixelColor(5, 10), QColor(Qt::red));
        // Fitted within the box, keeping the capture's proportions.
        QCOMPARE(recentCaptureThumbnail(pixels, {}, QSize(96, 54)).size(), QSize(80, 40));
        // The width limits here: 80 to 40 is a half, so a height of 40 becomes 20. The box of 96
        // by 54 above had room for 96 by 48, but a small capture is not enlarged.
        QCOMPARE(recentCaptureThumbnail(pixels, {}, QSize(40, 54)).size(), QSize(40, 20));
    }

    // In the tray menu it sits below the captures, a group of its own.
    void theTrayMenuShowsItBelowTheCaptures() {
        AppFixture app;
        TrayMenu tray(app.shortcuts, app.controller, AppHooks{});
        tray.showRecentCaptures(m_menu->menu());
        QStringList titles;
        // A tab in an action's text sets off the shortcut, which is cut away here so that only the
        // title is compared.
        for (const QAction* item : tray.menu()->actions())
            titles << (item->isSeparator() ? QStringLiteral("---")
                                           : item->text().section(u'\t', 0, 0));
        QCOMPARE(titles.mid(0, 9),
                 (QStringList{"Capture Area", "Capture Full Screen", "Scrolling Capture",
                              "Capture Window", "Close All Pins", "---", "Recent Captures", "---",
                              "Getting Started…"}));
        // Index 6 follows five entries and a separator. The tray holds the very menu passed in,
        // not a copy of its entries.
        QCOMPARE(tray.menu()->actions()[6]->menu(), m_menu->menu());
    }
};

QTEST_MAIN(TestRecentCapturesMenu)
#include "test_recent_captures_menu.moc"
