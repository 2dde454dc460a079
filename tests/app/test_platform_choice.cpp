/*
 * Checks how an override text and the presence of X11 together lead to a back end, or to none. The
 * error text must be filled in exactly when nothing is chosen.
 */
#include "platform/PlatformLoader.h"

#include <QTest>

// Lets the optional be a column type of the test table.
Q_DECLARE_METATYPE(std::optional<PlatformKind>)

class TestPlatformChoice final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesTheBackEnd_data() {
        QTest::addColumn<QString>("override");
        QTest::addColumn<bool>("x11Available");
        QTest::addColumn<std::optional<PlatformKind>>("expected");
        using K = std::optional<PlatformKind>;
        QTest::newRow("X11 session") << "" << true << K(PlatformKind::x11);
        QTest::newRow("no X11, no override: none") << "" << false << K();
        QTest::newRow("x11 asked for") << "x11" << true << K(PlatformKind::x11);
        QTest::newRow("x11 asked for without X11") << "x11" << false << K();
        QTest::newRow("fake asked for") << "fake" << true << K(PlatformKind::fake);
        QTest::newRow("fake without X11") << "fake" << false << K(PlatformKind::fake);
        // An unknown name gives no back end even with X11 there, instead of falling back to it.
        QTest::newRow("unknown") << "wayland" << true << K();
    }

    void choosesTheBackEnd() {
        QFETCH(QString, override);
        QFETCH(bool, x11Available);
        QFETCH(std::optional<PlatformKind>, expected);
        QString error;
        QCOMPARE(choosePlatform(override, x11Available, &error), expected);
        QCOMPARE(error.isEmpty(), expected.has_value());
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "test_platform_choice.moc"
