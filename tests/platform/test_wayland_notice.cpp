// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandDesktop.h"
#include "windows/GnomeShortcutsRow.h"

#include <QProcessEnvironment>
#include <QTest>

// addColumn and QFETCH look types up in Qt's metatype system, which is what this declaration
// serves. It has to stand at global scope, ahead of the first use as a column.
Q_DECLARE_METATYPE(WaylandDesktop)
Q_DECLARE_METATYPE(WaylandAbilities)

class TestWaylandNotice final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Going by the rows, the three abilities are, in order: hot keys work, scrolling can be
    // automatic, and the shortcuts have been added to GNOME. The last three columns say which
    // parts of the notice must then appear.
    void toldWhatThisDesktopLacks_data() {
        QTest::addColumn<WaylandDesktop>("desktop");
        QTest::addColumn<WaylandAbilities>("abilities");
        QTest::addColumn<bool>("scrollByHand");
        QTest::addColumn<bool>("hotKeysMissing");
        QTest::addColumn<bool>("pointsToGnomeShortcuts");

        // sway: its own bindings and the wlroots virtual pointer.
        QTest::newRow("sway") << WaylandDesktop::sway << WaylandAbilities{true, true, false}
                              << false << false << false;
        QTest::newRow("sway without the virtual pointer")
            << WaylandDesktop::sway << WaylandAbilities{true, false, false} << true << false
            << false;
        // Hot keys don't work here either, yet hotKeysMissing is false: on GNOME the hint at the
        // Settings button takes the place of the advice to bind a command.
        QTest::newRow("GNOME, not added")
            << WaylandDesktop::gnome << WaylandAbilities{false, false, false} << true << false
            << true;
        // The third flag silences the shortcuts hint, so only the scrolling part is left.
        QTest::newRow("GNOME, added")
            << WaylandDesktop::gnome << WaylandAbilities{false, false, true} << true << false
            << false;
        // KDE Plasma: the shortcuts portal, no virtual pointer; without the
        // portal it is told what any other desktop is.
        QTest::newRow("shortcuts portal")
            << WaylandDesktop::kde << WaylandAbilities{true, false, false} << true << false
            << false;
        // The same abilities as in "GNOME, not added"; only the desktop differs, and with it the
        // advice.
        QTest::newRow("KDE, no shortcuts portal")
            << WaylandDesktop::kde << WaylandAbilities{false, false, false} << true << true
            << false;
        QTest::newRow("other, nothing")
            << WaylandDesktop::other << WaylandAbilities{false, false, false} << true << true
            << false;
        QTest::newRow("other, scrolling only")
            << WaylandDesktop::other << WaylandAbilities{false, true, false} << false << true
            << false;
    }
    void toldWhatThisDesktopLacks() {
        QFETCH(WaylandDesktop, desktop);
        QFETCH(WaylandAbilities, abilities);
        QFETCH(bool, scrollByHand);
        QFETCH(bool, hotKeysMissing);
        QFETCH(bool, pointsToGnomeShortcuts);

        const WaylandNotice notice = waylandNotice(desktop, abilities);
        QCOMPARE(notice.text.contains(QStringLiteral("automatic scrolling")), scrollByHand);
        // Both phrases must come and go together: what is lacking, and what to do instead. Case is
        // ignored so that the second may open a sentence.
        QCOMPARE(notice.text.contains(QStringLiteral("scroll by hand"), Qt::CaseInsensitive),
                 scrollByHand);
        // Both kinds of shortcut advice mention hot keys, hence the "or"; the two checks after
        // this one tell them apart.
        QCOMPARE(notice.text.contains(QStringLiteral("hot keys")),
                 hotKeysMissing || pointsToGnomeShortcuts);
        // The curly quotes are part of the match, so straight quotes around the command would
        // fail.
        QCOMPARE(notice.text.contains(QStringLiteral("\u201Ctavik area\u201D")), hotKeysMissing);
        // The button as Settings labels it, so the user can find it.
        QCOMPARE(notice.text.contains(
                     QStringLiteral("\u201C%1\u201D in Settings").arg(GnomeShortcutsRow::addText)),
                 pointsToGnomeShortcuts);
        // Nothing missing, nothing said.
        QCOMPARE(notice.text.isEmpty(),
                 !scrollByHand && !hotKeysMissing && !pointsToGnomeShortcuts);
        // A standing line only for what the user can act on.
        QCOMPARE(!notice.menuLine.isEmpty(), hotKeysMissing || pointsToGnomeShortcuts);
        // This bounds the line's length in UTF-16 units; an empty line passes as well.
        QVERIFY(notice.menuLine.size() <= 64);
    }

    void failureTextPerDesktop_data() {
        QTest::addColumn<WaylandDesktop>("desktop");
        QTest::addColumn<QString>("expected");
        // Shared by the KDE and "other" rows. The command it names belongs to captureScrolling,
        // the action the test passes in; the sway and GNOME texts name no command.
        const QString bindItYourself =
            QStringLiteral("Tavik can't set global shortcuts on this desktop yet. Bind \u201Ctavik "
                           "scrolling\u201D to keys in its keyboard settings.");
        QTest::newRow("sway") << WaylandDesktop::sway
                              << QStringLiteral("Sway didn't take this shortcut. Click and "
                                                "choose a new one.");
        QTest::newRow("GNOME") << WaylandDesktop::gnome
                               << QStringLiteral("GNOME doesn't let apps set global shortcuts. "
                                                 "Add them to GNOME's own shortcuts below.");
        // Only without the shortcuts portal, whose refusals have the usual
        // reason.
        QTest::newRow("KDE Plasma") << WaylandDesktop::kde << bindItYourself;
        QTest::newRow("other") << WaylandDesktop::other << bindItYourself;
    }
    void failureTextPerDesktop() {
        QFETCH(WaylandDesktop, desktop);
        QFETCH(QString, expected);
        // The whole text is compared, so a change of wording has to be made in the rows too.
        QCOMPARE(hotKeyFailureText(desktop, HotKeyAction::captureScrolling), expected);
    }

    void desktopFromTheEnvironment_data() {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<QString>("swaySocket");
        QTest::addColumn<WaylandDesktop>("expected");

        // XDG_CURRENT_DESKTOP is a list separated by colons, and the name that counts here is the
        // second entry.
        QTest::newRow("GNOME") << "ubuntu:GNOME" << QString() << WaylandDesktop::gnome;
        // The current desktop says nothing here, so the socket alone has to identify sway.
        QTest::newRow("sway socket") << ""
                                     << "/run/user/1000/sway-ipc.sock" << WaylandDesktop::sway;
        // Set but empty, as a shell leaves it after `SWAYSOCK=`: no socket.
        QTest::newRow("empty sway socket") << "KDE"
                                           << "" << WaylandDesktop::kde;
        QTest::newRow("KDE among others") << "plasma:KDE" << QString() << WaylandDesktop::kde;
    }
    void desktopFromTheEnvironment() {
        QFETCH(QString, currentDesktop);
        QFETCH(QString, swaySocket);
        QFETCH(WaylandDesktop, expected);
        // Starts out empty, so the variables of the session running the test can't affect the
        // result.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), currentDesktop);
        // isNull, not isEmpty: a null string leaves the variable unset, while an empty one is
        // still inserted. Testing for empty would turn the "empty sway socket" row into one
        // without the variable.
        if (!swaySocket.isNull())
            environment.insert(QStringLiteral("SWAYSOCK"), swaySocket);
        QCOMPARE(waylandDesktop(environment), expected);
    }
};

QTEST_GUILESS_MAIN(TestWaylandNotice)
#include "test_wayland_notice.moc"
