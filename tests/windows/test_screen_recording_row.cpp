// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeScreenCapture.h"
#include "support/VisibleTexts.h"
#include "windows/ScreenRecordingRow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Nothing opens this address. It only has to come back unchanged from the row.
const QUrl paneUrl(QStringLiteral("settings://screen-recording"));
} // namespace

// The row reads capture.allowed when shown and again at ticks of the fake clock, so a test changes
// the flag, advances the clock and looks at the row.
class TestScreenRecordingRow : public QObject {
    Q_OBJECT
private:
    FakeClock clock;
    FakeScreenCapture capture;
    QList<QUrl> opened;

    std::unique_ptr<ScreenRecordingRow> makeRow() {
        // Instead of opening the address, the row's callback adds it to a list the tests can
        // compare.
        auto row = std::make_unique<ScreenRecordingRow>(capture, clock, paneUrl,
                                                        [this](const QUrl& url) { opened << url; });
        row->show();
        return row;
    }

private Q_SLOTS:
    void init() {
        // The tests share one object, so these are put back before each. The clock is not, so
        // tests count spans of time and not absolute times.
        capture.allowed = true;
        opened.clear();
    }

    void allowedShowsNoButton() {
        auto row = makeRow();
        QCOMPARE(visibleTexts(*row), (QStringList{"Screen Recording permission", "Allowed"}));
        QVERIFY(!row->allowButton()->isVisible());
    }

    void withoutAccessFirstClickOnlyAsksThenOpensThePane() {
        capture.allowed = false;
        auto row = makeRow();
        QVERIFY(row->allowButton()->isVisible());
        QCOMPARE(row->allowButton()->accessibleName(), QStringLiteral("Allow…"));
        QVERIFY(visibleTexts(*row).last().startsWith("Needed to take screenshots."));

        QTest::mouseClick(row->allowButton(), Qt::LeftButton);
        QVERIFY(row->askedOnce());
        QVERIFY(opened.isEmpty());
        // The first click set askedOnce and opened nothing; from the second on, the click leads to
        // the settings pane.
        QTest::mouseClick(row->allowButton(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{paneUrl});
    }

    void grantingTurnsTheRowAllowedAtTheNextTick() {
        capture.allowed = false;
        auto row = makeRow();
        capture.allowed = true;
        // The row looks once a second: at 999 ms it still shows the old state, and 1 ms later it
        // has changed.
        clock.advance(999ms);
        QVERIFY(row->allowButton()->isVisible());
        clock.advance(1ms);
        QVERIFY(!row->allowButton()->isVisible());
        QCOMPARE(visibleTexts(*row).last(), QStringLiteral("Allowed"));
        // And withdrawing it is seen as well: the timer keeps running.
        capture.allowed = false;
        clock.advance(1s);
        QVERIFY(row->allowButton()->isVisible());
    }

    void aHiddenRowStopsRefreshingAndOneChainRunsAfterShowingAgain() {
        auto row = makeRow();
        row->hide();
        capture.allowed = false;
        clock.advance(3s);
        // Three seconds passed while hidden, yet the row keeps the answer it read before.
        QVERIFY(row->hasAccess());
        row->show();
        row->hide();
        row->show();
        clock.advance(1s);
        QVERIFY(!row->hasAccess());
        // Hide/show pairs leave dropped ticks behind, never extra chains.
        QCOMPARE(clock.pendingCount(), 1);
    }

    void twoRowsKeepTheirOwnAskedOnce() {
        capture.allowed = false;
        auto settingsRow = makeRow();
        auto welcomeRow = makeRow();
        QTest::mouseClick(settingsRow->allowButton(), Qt::LeftButton);
        // If the rows shared the flag, this would count as a second click and open the pane.
        QTest::mouseClick(welcomeRow->allowButton(), Qt::LeftButton);
        QVERIFY(opened.isEmpty());
    }
};

QTEST_MAIN(TestScreenRecordingRow)
#include "test_screen_recording_row.moc"
