// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopNotifications.h"
#include "platform/fake/FakeClock.h"
#include "widgets/ToastCenter.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The desktop's notification service, as a list of what it was asked.
class RecordedNotifications final : public DesktopNotifications {
public:
    // Writes the call down as text, so a test can compare messages, durations and their order in
    // one go. Nothing closes by itself here: a close in the list was asked for by the code under
    // test.
    void show(const QString& message, std::chrono::milliseconds duration) override {
        calls << QStringLiteral("show %1 for %2 ms").arg(message).arg(duration.count());
    }
    void close() override { calls << QStringLiteral("close"); }
    QStringList calls;
};

} // namespace

// Checks how toasts look, where they sit, how long they stay and how they give way to newer ones,
// to screenshots and to the desktop's own notifications. Most tests show a message through
// m_center, advance the fake clock and look at the toasts still listed. Deleted widgets are
// tracked through QPointer, since a toast that has gone may be hidden first and destroyed only
// when deferred deletions are delivered. The last test uses the process-wide list instead, which
// init and cleanup do not reset.
class TestToast final : public QObject {
    Q_OBJECT

    // Each test gets its own clock and list, so no toast or timer leaks across.
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<ToastCenter> m_center;

    // Null both when no toast is up and when there are several, so a check of the result also
    // rules out a second one.
    QWidget* only() {
        const QList<QWidget*> shown = m_center->toasts();
        return shown.size() == 1 ? shown.first() : nullptr;
    }

private Q_SLOTS:
    void init() {
        m_clock = std::make_unique<FakeClock>();
        m_center = std::make_unique<ToastCenter>(*m_clock);
    }

    void cleanup() {
        // The center was built on the clock, so it has to go before it.
        m_center.reset();
        m_clock.reset();
        // Destroys widgets still waiting for deletion; otherwise they could turn up in a later
        // test that counts the top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void sitsCentred80PointsAboveTheBottom_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("short") << QStringLiteral("Saved");
        QTest::newRow("40 characters")
            << QStringLiteral("Uploads are blocked for this computer ok");
        QTest::newRow("link") << QStringLiteral("Link copied  ·  example.com/i/abc.png");
    }

    void sitsCentred80PointsAboveTheBottom() {
        QFETCH(QString, message);
        QScreen* screen = QGuiApplication::primaryScreen();
        m_center->show(message, screen, 1300ms);

        QWidget* toast = only();
        QVERIFY(toast);
        QVERIFY(toast->isVisible());
        auto* label = toast->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), message);

        // the label's fitting size plus 18 points each side and 10 above and below
        const QSize fitting = label->sizeHint();
        // The 36 and 20 are both margins together, 2 x 18 and 2 x 10.
        QCOMPARE(toast->size(), fitting + QSize(36, 20));
        QCOMPARE(label->geometry(), QRect(QPoint(18, 10), fitting));

        const QRect area = screen->availableGeometry();
        const QRect frame = toast->geometry();
        // Positions are whole numbers, so the centres can be half a point apart: a toast 101 wide
        // in an area of 800 would have to start at 349.5.
        QVERIFY2(std::abs((frame.left() + frame.width() / 2.0) -
                          (area.left() + area.width() / 2.0)) <= 0.5,
                 qPrintable(QStringLiteral("%1 in %2").arg(frame.left()).arg(area.width())));
        // Top plus height is used because QRect::bottom() is one less than the real edge. In an
        // area from 0 to 600 the toast ends at 520.
        QCOMPARE(frame.top() + frame.height(), area.top() + area.height() - 80);
    }

    void longerMessagesWidenTheToast() {
        m_center->show(QStringLiteral("Saved"), nullptr, 1300ms);
        const int narrow = only()->width();
        m_center->show(QString(40, QLatin1Char('m')), nullptr, 1300ms);
        // The second message has replaced the first, so only() gives the new toast.
        QVERIFY(only()->width() > narrow);
    }

    void noScreenMeansThePrimaryScreen() {
        m_center->show(QStringLiteral("Image copied"), nullptr, 1300ms);
        QVERIFY(only());
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(only()->geometry()));
    }

    void isClickThroughAndNeverTakesFocus() {
        QWidget behind;
        behind.resize(400, 300);
        behind.show();
        behind.activateWindow();
        // The other window has to be active before the toast comes, or the last check would prove
        // nothing about focus.
        QVERIFY(QTest::qWaitForWindowActive(&behind));

        m_center->show(QStringLiteral("Uploading…"), nullptr, 1300ms);
        QWidget* toast = only();
        QVERIFY(toast);
        const Qt::WindowFlags flags = toast->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTransparentForInput));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(toast->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(toast->focusPolicy(), Qt::NoFocus);
        // Lets an activation still on its way arrive, so the check below would see it.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), &behind);
    }

    void labelIsSemibold14White() {
        // The message contains markup on purpose: as plain text the tags are shown as they are,
        // and the weight comes from the label's font alone.
        m_center->show(QStringLiteral("<b>not bold</b>"), nullptr, 1300ms);
        auto* label = only()->findChild<QLabel*>();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->font().pixelSize(), 14);
        QCOMPARE(label->font().weight(), QFont::DemiBold);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    // The picture is the point: a dark translucent rounded surface.
    void drawsDarkTranslucentRoundedSurface() {
        m_center->show(QStringLiteral("Saved"), nullptr, 1300ms);
        QWidget* toast = only();
        QImage image(toast->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without DrawWindowBackground Qt does not fill the widget's background, so pixels the
        // toast does not paint stay transparent, as the corner checks need.
        toast->render(&image, {}, {}, QWidget::DrawChildren);

        QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // rounded corner
        QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
        // Four points in is well within the side margin of 18, so no letter can touch the sample.
        const QColor edge = image.pixelColor(4, image.height() / 2); // inside, left of the text
        // Strictly below 255, as a fully opaque surface would be wrong too.
        QVERIFY2(edge.alpha() > 180 && edge.alpha() < 255, qPrintable(edge.name(QColor::HexArgb)));
        QVERIFY2(edge.lightness() < 40, qPrintable(edge.name(QColor::HexArgb)));
    }

    void hidesAfterItsDuration_data() {
        QTest::addColumn<int>("durationMs");
        QTest::newRow("usual 1.3 s") << 1300;
        QTest::newRow("permission 5 s") << 5000;
    }

    void hidesAfterItsDuration() {
        QFETCH(int, durationMs);
        m_center->show(QStringLiteral("Saved"), nullptr, std::chrono::milliseconds(durationMs));
        // Tells a destroyed toast from a hidden one, which the checks below need.
        QPointer<QWidget> toast = only();
        QVERIFY(toast);

        // Stops 100 ms short, so a toast that goes too early is caught as well as one that stays
        // too long.
        m_clock->advance(std::chrono::milliseconds(durationMs - 100));
        QVERIFY(toast && toast->isVisible());
        m_clock->advance(100ms);
        // Either state is fine here: the toast may be hidden and still wait for its deletion,
        // which is delivered below.
        QVERIFY(!toast || !toast->isVisible());
        QVERIFY(m_center->toasts().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!toast); // dropped, not kept hidden
    }

    void aNewToastReplacesTheOldOne() {
        m_center->show(QStringLiteral("Uploading…"), nullptr, 1300ms);
        QPointer<QWidget> first = only();
        // The first toast would end at 1300 ms, which is 300 ms into the second one's time; the
        // second ends at 2300 ms.
        m_clock->advance(1000ms);
        m_center->show(QStringLiteral("Link copied  ·  example.com/x"), nullptr, 1300ms);
        QPointer<QWidget> second = only();
        QVERIFY(second && second != first);
        QVERIFY(!first || !first->isVisible());

        // the first one's time passes: the second stays for its full duration
        m_clock->advance(1200ms);
        QVERIFY(second && second->isVisible());
        QCOMPARE(m_center->toasts(), QList<QWidget*>{second.data()});
        // Reaches 2300 ms, the second toast's own end.
        m_clock->advance(100ms);
        QVERIFY(m_center->toasts().isEmpty());
    }

    // A screenshot that would show the toast takes it down for the moment of
    // the shot; it comes back only if its time has not run out meanwhile and
    // no newer toast took its place.
    void stepsAsideForAShot_data() {
        QTest::addColumn<int>("msDuringShot");
        QTest::addColumn<bool>("newerToast");
        QTest::addColumn<bool>("back");
        QTest::newRow("shot within its time") << 500 << false << true;
        // The clock runs on while the toast is hidden, so after 1300 ms nothing is left of its
        // time.
        QTest::newRow("its time runs out during the shot") << 1300 << false << false;
        QTest::newRow("a newer toast meanwhile") << 100 << true << false;
    }

    void stepsAsideForAShot() {
        QFETCH(int, msDuringShot);
        QFETCH(bool, newerToast);
        QFETCH(bool, back);
        m_center->show(QStringLiteral("Image copied"), nullptr, 1300ms);
        QPointer<QWidget> toast = only();

        // True means that something was taken down for the shot.
        QVERIFY(m_center->hideForShot());
        QVERIFY(!toast->isVisible());
        m_clock->advance(std::chrono::milliseconds(msDuringShot));
        if (newerToast)
            m_center->show(QStringLiteral("Saved"), nullptr, 1300ms);
        m_center->showAfterShot();
        QCOMPARE(toast && toast->isVisible(), back);

        // Nothing left to hide for the next shot but what is up then.
        m_center->hideForShot();
        m_center->showAfterShot();
        QCOMPARE(toast && toast->isVisible(), back);
    }

    void nothingToHideWithoutAToast() { QVERIFY(!m_center->hideForShot()); }

    // Where the desktop shows them, toasts are its notifications and no
    // window of Tavik's comes up (it would take the keyboard). A message goes
    // down when its time is up, unless a newer one took its place; a shot
    // takes it down at once, for good.
    void goesToTheDesktopsNotifications() {
        RecordedNotifications notifications;
        m_center->setDesktopNotifications(&notifications);
        m_center->show(QStringLiteral("Uploading…"), nullptr, 1300ms);
        QVERIFY(m_center->toasts().isEmpty());
        // Counts the windows of the whole process, so this relies on earlier tests having left
        // none behind.
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
        m_clock->advance(1000ms);
        m_center->show(QStringLiteral("Link copied"), nullptr, 1300ms);
        // At 1300 ms the first message's time is up, but the second took its place at 1000 ms, so
        // no close may follow.
        m_clock->advance(300ms);
        QCOMPARE(notifications.calls,
                 (QStringList{QStringLiteral("show Uploading… for 1300 ms"),
                              QStringLiteral("show Link copied for 1300 ms")}));
        // The clock reaches 2300 ms, the end of the second message, which now asks for the one
        // close.
        m_clock->advance(1000ms);
        QCOMPARE(notifications.calls.size(), 3);
        QCOMPARE(notifications.calls.last(), QStringLiteral("close"));

        m_center->show(QStringLiteral("Saved"), nullptr, 4000ms);
        QVERIFY(m_center->hideForShot());
        m_center->showAfterShot();
        // The message was closed for the shot. Letting its full time pass shows that it is neither
        // shown again nor closed a second time.
        m_clock->advance(4000ms);
        // Skips the three calls checked above.
        QCOMPARE(notifications.calls.mid(3),
                 (QStringList{QStringLiteral("show Saved for 4000 ms"), QStringLiteral("close")}));
        // Nothing is up any more, so there is nothing to take down.
        QVERIFY(!m_center->hideForShot());
    }

    // Both calls go to the shared list, where the second message replaces the first. That toast
    // outlives the test, as cleanup resets only m_center. Qt Test runs the slots in the order they
    // are declared, so this one has to stay behind the test that expects no top-level widgets.
    void showToastGoesToTheSharedList() {
        showToast(QStringLiteral("Image copied"), nullptr);
        showToast(QStringLiteral("Saved"), nullptr, 4);
        const QList<QWidget*> shown = ToastCenter::shared().toasts();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->findChild<QLabel*>()->text(), QStringLiteral("Saved"));
    }
};

QTEST_MAIN(TestToast)
#include "test_toast.moc"
