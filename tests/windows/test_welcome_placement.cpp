// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WelcomePlacement.h"

#include <QTest>

// Test data columns hold their values through Qt's meta-type system, so the enum must be known to
// it for addColumn and QFETCH.
Q_DECLARE_METATYPE(TrayPlace)

class TestWelcomePlacement final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the tray's state and two rectangles. The icon is judged against the whole
    // screen, while the window is placed inside the available area, which leaves out the panel.
    void followsTheTrayIcon_data() {
        QTest::addColumn<bool>("trayThere");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<std::optional<QRect>>("tray");
        QTest::addColumn<TrayPlace>("place");
        QTest::addColumn<QPoint>("origin"); // of a 460 x 500 window
        QTest::addColumn<QString>("look");

        const QRect screen(0, 0, 1920, 1080);
        const QRect topPanel(0, 28, 1920, 1052);
        const QRect bottomPanel(0, 0, 1920, 1040);
        // These are only the beginnings of the expected lines, since the sentence about the
        // missing main window follows the tray hint.
        const QString top = "Look for the pin in the tray at the top of your screen.";
        const QString bottom = "Look for the pin in the tray at the bottom of your screen.";
        const QString somewhere = "Look for the pin in your system tray.";
        const QString none = "There's no main window: Tavik is always one shortcut away. "
                             "Open Tavik from your applications to change its settings.";
        // Without a corner to point at, the window is centred.
        const QPoint centred((1920 - 460) / 2, (1080 - 500) / 2);
        QTest::newRow("no tray host") << false << screen << screen << std::optional<QRect>()
                                      << TrayPlace::none << centred << none;
        // The missing tray host outweighs the icon's rectangle, which would otherwise give the
        // top-right corner.
        QTest::newRow("no tray host, an icon left from before")
            << false << screen << screen << std::optional(QRect(1800, 2, 24, 24)) << TrayPlace::none
            << centred << none;
        // An empty rectangle counts as an unknown place, just like no rectangle at all in the next
        // row.
        QTest::newRow("not embedded yet") << true << screen << screen << std::optional(QRect())
                                          << TrayPlace::unknown << centred << somewhere;
        // Centred in the available area, not the screen: 28 + 276 = 304 from the top, where the
        // full screen would give 290.
        QTest::newRow("a status-notifier tray")
            << true << screen << topPanel << std::optional<QRect>() << TrayPlace::unknown
            << QPoint(730, 28 + (1052 - 500) / 2) << somewhere;
        // The window keeps 24 pixels from the side and 10 from the panel: x is 1920 - 460 - 24 =
        // 1436 and y is 28 + 10 = 38.
        QTest::newRow("top panel, right")
            << true << screen << topPanel << std::optional(QRect(1800, 2, 24, 24))
            << TrayPlace::topRight << QPoint(1436, 38) << top;
        QTest::newRow("top panel, left")
            << true << screen << topPanel << std::optional(QRect(40, 2, 24, 24))
            << TrayPlace::topLeft << QPoint(24, 38) << top;
        // The icon lies in the panel, below the available area that ends at 1040. The window's
        // bottom edge stays 10 pixels above that, which puts its top at 530.
        QTest::newRow("bottom panel, right")
            << true << screen << bottomPanel << std::optional(QRect(1850, 1048, 24, 24))
            << TrayPlace::bottomRight << QPoint(1436, 1040 - 500 - 10) << bottom;
        QTest::newRow("bottom panel, left")
            << true << screen << bottomPanel << std::optional(QRect(8, 1050, 24, 24))
            << TrayPlace::bottomLeft << QPoint(24, 530) << bottom;
        // The middle line itself counts as the top and the right.
        QTest::newRow("dead centre")
            << true << screen << screen << std::optional(QRect(950, 530, 20, 20))
            << TrayPlace::topRight << QPoint(1436, 10) << top;
        // A second screen to the right of the first, its panel at the bottom.
        const QRect second(1920, 0, 2560, 1440);
        // Positions must be taken relative to this screen. Its middle is at x = 1920 + 1280 =
        // 3200, so an icon at 1930 is on the left, though it is past half the width, 1280. The
        // origin is 1920 + 24 = 1944 and 1400 - 500 - 10 = 890.
        QTest::newRow("second screen, bottom left")
            << true << second << QRect(1920, 0, 2560, 1400)
            << std::optional(QRect(1930, 1410, 24, 24)) << TrayPlace::bottomLeft
            << QPoint(1944, 890) << bottom;
    }

    void followsTheTrayIcon() {
        QFETCH(bool, trayThere);
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(std::optional<QRect>, tray);
        QFETCH(TrayPlace, place);
        QFETCH(QPoint, origin);
        QFETCH(QString, look);
        QCOMPARE(trayPlace(trayThere, screen, tray), place);
        // The size is fixed at the one the expected origins were worked out for. Another size
        // would move the right, bottom and centred cases.
        QCOMPARE(welcomeWindowOrigin(available, QSize(460, 500), place), origin);
        QVERIFY2(welcomeWhereLine(place).startsWith(look), qPrintable(welcomeWhereLine(place)));
        QVERIFY(welcomeWhereLine(place).contains(
            "There's no main window: Tavik is always one shortcut away."));
        // Only a tray is a place to live in.
        QCOMPARE(welcomeTitle(place), place == TrayPlace::none
                                          ? QStringLiteral("Tavik runs in the background")
                                          : QStringLiteral("Tavik lives in your system tray"));
    }
};

// No application object is created, so the functions under test have to work from the given
// rectangles alone, without asking for real screens or widgets.
QTEST_APPLESS_MAIN(TestWelcomePlacement)
#include "test_welcome_placement.moc"
