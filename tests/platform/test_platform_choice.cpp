// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlatformLoader.h"

#include <QTest>

// Runs choosePlatform over combinations of an override text, a Wayland session and an available
// X11, and compares the back end it picks. The rows fix the precedence: an override decides first,
// then a Wayland session, then X11. An empty result means no back end, and it has to come with an
// error text.
Q_DECLARE_METATYPE(std::optional<PlatformKind>)

class TestPlatformChoice final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesTheBackEnd_data() {
        QTest::addColumn<QString>("override");
        QTest::addColumn<bool>("waylandSession");
        QTest::addColumn<bool>("x11Available");
        QTest::addColumn<std::optional<PlatformKind>>("expected");
        using K = std::optional<PlatformKind>;
        QTest::newRow("X11 session") << "" << false << true << K(PlatformKind::x11);
        QTest::newRow("no X11, no override: none") << "" << false << false << K();
        QTest::newRow("x11 asked for") << "x11" << false << true << K(PlatformKind::x11);
        // An override is not replaced by another back end when it cannot be met.
        QTest::newRow("x11 asked for without X11") << "x11" << false << false << K();
        QTest::newRow("fake asked for") << "fake" << false << true << K(PlatformKind::fake);
        QTest::newRow("fake without X11") << "fake" << false << false << K(PlatformKind::fake);
        // XWayland makes X11 available too, but the session's own back end wins.
        QTest::newRow("Wayland session with XWayland")
            << "" << true << true << K(PlatformKind::wayland);
        QTest::newRow("Wayland session without X11")
            << "" << true << false << K(PlatformKind::wayland);
        QTest::newRow("wayland asked for in X11")
            << "wayland" << false << true << K(PlatformKind::wayland);
        QTest::newRow("x11 asked for in Wayland") << "x11" << true << true << K(PlatformKind::x11);
        QTest::newRow("fake asked for in Wayland")
            << "fake" << true << true << K(PlatformKind::fake);
        // A name that is not known gives no back end, although both the session and X11 could have
        // supplied one.
        QTest::newRow("unknown") << "quartz" << true << true << K();
    }

    void choosesTheBackEnd() {
        QFETCH(QString, override);
        QFETCH(bool, waylandSession);
        QFETCH(bool, x11Available);
        QFETCH(std::optional<PlatformKind>, expected);
        QString error;
        QCOMPARE(choosePlatform(override, waylandSession, x11Available, &error), expected);
        // The error is set exactly when nothing was chosen, so a caller can show it whenever the
        // result is empty.
        QCOMPARE(error.isEmpty(), expected.has_value());
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "test_platform_choice.moc"
