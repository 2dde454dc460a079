#include "windows/WelcomePlacement.h"

#include <QTest>

Q_DECLARE_METATYPE(TrayCorner)

class TestWelcomePlacement final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheTrayIcon_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<std::optional<QRect>>("tray");
        QTest::addColumn<TrayCorner>("corner");
        QTest::addColumn<QPoint>("origin"); // of a 460 x 500 window
        QTest::addColumn<QString>("look");

        const QRect screen(0, 0, 1920, 1080);
        const QRect topPanel(0, 28, 1920, 1052);
        const QRect bottomPanel(0, 0, 1920, 1040);
        const QString top = "at the top of your screen.";
        const QString bottom = "at the bottom of your screen.";
        QTest::newRow("no tray host") << screen << screen << std::optional<QRect>()
                                      << TrayCorner::topRight << QPoint(1920 - 460 - 24, 10) << top;
        QTest::newRow("not embedded yet") << screen << screen << std::optional(QRect())
                                          << TrayCorner::topRight << QPoint(1436, 10) << top;
        QTest::newRow("top panel, right")
            << screen << topPanel << std::optional(QRect(1800, 2, 24, 24)) << TrayCorner::topRight
            << QPoint(1436, 38) << top;
        QTest::newRow("top panel, left")
            << screen << topPanel << std::optional(QRect(40, 2, 24, 24)) << TrayCorner::topLeft
            << QPoint(24, 38) << top;
        QTest::newRow("bottom panel, right")
            << screen << bottomPanel << std::optional(QRect(1850, 1048, 24, 24))
            << TrayCorner::bottomRight << QPoint(1436, 1040 - 500 - 10) << bottom;
        QTest::newRow("bottom panel, left")
            << screen << bottomPanel << std::optional(QRect(8, 1050, 24, 24))
            << TrayCorner::bottomLeft << QPoint(24, 530) << bottom;
        // The middle line itself counts as the top and the right.
        QTest::newRow("dead centre") << screen << screen << std::optional(QRect(950, 530, 20, 20))
                                     << TrayCorner::topRight << QPoint(1436, 10) << top;
        // A second screen to the right of the first, its panel at the bottom.
        const QRect second(1920, 0, 2560, 1440);
        QTest::newRow("second screen, bottom left")
            << second << QRect(1920, 0, 2560, 1400) << std::optional(QRect(1930, 1410, 24, 24))
            << TrayCorner::bottomLeft << QPoint(1944, 890) << bottom;
    }

    void followsTheTrayIcon() {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(std::optional<QRect>, tray);
        QFETCH(TrayCorner, corner);
        QFETCH(QPoint, origin);
        QFETCH(QString, look);
        QCOMPARE(trayCorner(screen, tray), corner);
        QCOMPARE(welcomeWindowOrigin(available, QSize(460, 500), corner), origin);
        QVERIFY(welcomeLookForThePin(corner).startsWith("Look for the pin in the tray " + look));
        QVERIFY(welcomeLookForThePin(corner).endsWith(
            " There's no main window: Tavik is always one shortcut away."));
    }
};

QTEST_APPLESS_MAIN(TestWelcomePlacement)
#include "test_welcome_placement.moc"
