#pragma once

#include "platform/wayland/KWinScript.h"
#include "platform/WindowPlacer.h"

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <map>
#include <memory>

// Places Tavik's floating windows on KDE Plasma, where KWin places every
// window itself (possibly over the area a scrolling capture shoots, its panel
// then in every frame). KWin lets a program do so only through a script it
// runs: one is loaded for each window and unloaded again once it had its
// chance. The window is found by this process's id and its title, which is
// made unique for the purpose.
//
// KWin's coordinates are its logical ones, which are Qt's global points on
// Wayland as long as Qt adds no scale of its own (QT_SCALE_FACTOR): Qt takes
// the screens' logical geometry from the compositor and scales the buffers
// only.
class KWinWindowPlacer final : public QObject, public WindowPlacer {
    Q_OBJECT
public:
    // A window KWin has not yet mapped after this long stays where KWin put
    // it.
    static constexpr std::chrono::milliseconds defaultMappingLimit{2000};

    explicit KWinWindowPlacer(QDBusConnection bus,
                              std::chrono::milliseconds mappingLimit = defaultMappingLimit,
                              QObject* parent = nullptr);

    void place(QWindow& window, QPoint topLeft) override;

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_mappingLimit;
    int m_titles = 0;
    // The scripts still waiting for their window, by its title's number.
    std::map<int, std::unique_ptr<KWinScript>> m_scripts;
};
