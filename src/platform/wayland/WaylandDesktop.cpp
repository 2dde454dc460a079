#include "platform/wayland/WaylandDesktop.h"

#include "platform/wayland/CaptureCommands.h"

#include <QStringList>

WaylandDesktop waylandDesktop(const QString& currentDesktop, bool swaySocketSet) {
    if (swaySocketSet)
        return WaylandDesktop::sway;
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name.compare(QLatin1String("sway"), Qt::CaseInsensitive) == 0)
            return WaylandDesktop::sway;
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return WaylandDesktop::gnome;
    }
    return WaylandDesktop::other;
}

QString hotKeyFailureText(WaylandDesktop desktop, HotKeyAction action) {
    switch (desktop) {
    case WaylandDesktop::sway:
        return QStringLiteral("Sway didn't take this shortcut. Click and choose a new one.");
    case WaylandDesktop::gnome:
        return QStringLiteral("GNOME doesn't let apps set global shortcuts. Add them to GNOME's "
                              "own shortcuts below.");
    case WaylandDesktop::other:
        break;
    }
    return QStringLiteral("Tavik can't set global shortcuts on this desktop yet. Bind "
                          "\u201Ctavik %1\u201D to keys in its keyboard settings.")
        .arg(captureCommandWord(action));
}
