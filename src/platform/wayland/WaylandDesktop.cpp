// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandDesktop.h"

#include "platform/wayland/CaptureCommands.h"

#include <QProcessEnvironment>
#include <QStringList>

// Tells which desktop the session runs and words the messages about what doesn't work there. The
// environment overload feeds XDG_CURRENT_DESKTOP and SWAYSOCK into this one; the resulting value
// selects the text for a failed shortcut and, together with the abilities, the notice for the
// session.
WaylandDesktop waylandDesktop(const QString& currentDesktop, bool swaySocketSet) {
    if (swaySocketSet)
        return WaylandDesktop::sway;
    // The variable is a colon-separated list, so "ubuntu:GNOME" gives gnome. A list naming both
    // GNOME and KDE gives gnome too, as it is tested first.
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    // sway named without its socket is not sway to Tavik: its key bindings
    // cannot be reached.
    if (names.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return WaylandDesktop::gnome;
    if (names.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return WaylandDesktop::kde;
    return WaylandDesktop::other;
}

// An empty SWAYSOCK counts as unset.
WaylandDesktop waylandDesktop(const QProcessEnvironment& environment) {
    return waylandDesktop(environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")),
                          !environment.value(QStringLiteral("SWAYSOCK")).isEmpty());
}

QString hotKeyFailureText(WaylandDesktop desktop, HotKeyAction action) {
    switch (desktop) {
    case WaylandDesktop::sway:
        return QStringLiteral("Sway didn't take this shortcut. Click and choose a new one.");
    case WaylandDesktop::gnome:
        return QStringLiteral("GNOME doesn't let apps set global shortcuts. Add them to GNOME's "
                              "own shortcuts below.");
    // KDE Plasma refuses a key through its portal, whose refusal has the
    // usual reason; without the portal it is any other desktop.
    case WaylandDesktop::kde:
    case WaylandDesktop::other:
        break;
    }
    // The word follows the action: for captureWindow the text names "tavik window".
    return QStringLiteral("Tavik can't set global shortcuts on this desktop yet. Bind "
                          "\u201Ctavik %1\u201D to keys in its keyboard settings.")
        .arg(captureCommandWord(action));
}

WaylandNotice waylandNotice(WaylandDesktop desktop, WaylandAbilities abilities) {
    const QString prefix = QStringLiteral("Wayland session: ");
    const QString scrollByHand = QStringLiteral("scroll by hand in a scrolling capture.");
    // GNOME without its shortcuts is handled first, because hotKeysMissing below leaves GNOME out.
    // Once they are added, GNOME goes on to the checks below, where only missing automatic
    // scrolling yields a notice.
    if (desktop == WaylandDesktop::gnome && !abilities.gnomeShortcutsAdded) {
        // Ends in a space, as the hot key sentence follows it; empty when automatic scrolling
        // works.
        const QString scroll = abilities.autoScroll
                                   ? QString()
                                   : QStringLiteral("automatic scrolling doesn't work here yet. "
                                                    "Scroll by hand in a scrolling capture. ");
        return {prefix + scroll +
                    QStringLiteral("For hot keys, click \u201CAdd to GNOME Shortcuts\u201D in "
                                   "Settings."),
                QStringLiteral("Wayland: for hot keys, add them to GNOME Shortcuts in Settings")};
    }
    // sway and GNOME never count as missing hot keys here, whatever abilities.hotKeys says.
    const bool hotKeysMissing =
        !abilities.hotKeys && (desktop == WaylandDesktop::kde || desktop == WaylandDesktop::other);
    if (hotKeysMissing && !abilities.autoScroll)
        return {prefix +
                    QStringLiteral("Tavik's hot keys and automatic scrolling don't work "
                                   "here yet. Bind \u201Ctavik area\u201D to a key in your "
                                   "desktop's settings, and ") +
                    scrollByHand,
                QStringLiteral("Wayland: no hot keys or automatic scrolling yet")};
    // The case with both missing has returned above, so automatic scrolling works here.
    if (hotKeysMissing)
        return {prefix + QStringLiteral("Tavik's hot keys don't work here yet. Bind "
                                        "\u201Ctavik area\u201D to a key in your desktop's "
                                        "settings."),
                QStringLiteral("Wayland: no hot keys yet")};
    // The second text is empty, unlike in the notices above: KDE with hot keys but no automatic
    // scrolling gets just the first.
    if (!abilities.autoScroll)
        return {prefix + QStringLiteral("automatic scrolling doesn't work here yet. Scroll by "
                                        "hand in a scrolling capture."),
                {}};
    return {};
}
