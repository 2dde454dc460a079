// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wayland/kde/KWinScript.h"
#include "platform/WindowPlacer.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <chrono>
#include <map>
#include <memory>

// Places Tavik's floating windows on KDE Plasma, where KWin places every
// window itself (possibly over the area a scrolling capture shoots, its panel
// then in every frame). KWin lets a program do so only through a script it
// runs: one is loaded for each window and unloaded again once it had its
// chance. The window is found by this process's id and its title, which is
// made unique for the purpose. The script tells over D-Bus where KWin put the
// window, to an object of this placer's on the same bus.
//
// KWin's coordinates are its logical ones, which are Qt's global points on
// Wayland as long as Qt adds no scale of its own (QT_SCALE_FACTOR): Qt takes
// the screens' logical geometry from the compositor and scales the buffers
// only.
class KWinWindowPlacer final : public QDBusVirtualObject, public WindowPlacer {
    Q_OBJECT
public:
    // A window KWin has not yet mapped after this long stays where KWin put
    // it.
    static constexpr std::chrono::milliseconds defaultMappingLimit{2000};

    explicit KWinWindowPlacer(QDBusConnection bus,
                              std::chrono::milliseconds mappingLimit = defaultMappingLimit,
                              QObject* parent = nullptr);
    ~KWinWindowPlacer() override;

    void place(QWindow& window, QPoint topLeft, Placed placed = {}) override;
    // Where on this placer's bus the scripts report; empty when it could not
    // be taken.
    QString reportPath() const { return m_reportPath; }

    // The scripts' reports.
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Waiting {
        std::unique_ptr<KWinScript> script;
        QPoint topLeft;
        Placed placed;
    };

    QDBusConnection m_bus;
    std::chrono::milliseconds m_mappingLimit;
    QString m_reportPath;
    int m_titles = 0;
    // The windows still waiting to be placed, by their title's number.
    std::map<int, Waiting> m_waiting;
};
