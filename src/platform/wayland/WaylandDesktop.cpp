#include "platform/wayland/WaylandDesktop.h"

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
