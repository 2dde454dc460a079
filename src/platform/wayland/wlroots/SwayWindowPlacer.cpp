// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/SwayWindowPlacer.h"

#include "platform/ApplicationId.h"
#include "platform/wayland/wlroots/SwayIpc.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <array>

namespace {
// Milliseconds after show() at which placing is tried; a window mapped later
// than a second stays where sway put it.
constexpr std::array<int, 5> attemptDelays{0, 30, 100, 300, 1000};
} // namespace

SwayWindowPlacer::SwayWindowPlacer(std::unique_ptr<SwayIpcClient> ipc, QObject* parent)
    : QObject(parent), m_ipc(std::move(ipc)) {
    // By app id and title, which sway has when the toast maps; the rule lives
    // as long as sway, and a later run adding it again changes nothing.
    m_ipc->request(sway_ipc::runCommand,
                   QStringLiteral("no_focus [app_id=\"^%1$\" title=\"^%2$\"]")
                       .arg(QLatin1String(applicationId), QLatin1String(toastWindowTitle))
                       .toUtf8());
}

void SwayWindowPlacer::place(QWindow& window, QPoint topLeft, Placed placed) {
    // A title of letters, digits and spaces needs no quoting in sway's
    // criteria, and no other window of this process has it.
    window.setTitle(QStringLiteral("Tavik panel %1").arg(++m_titles));
    tryPlace(&window, topLeft, std::move(placed), 0);
}

void SwayWindowPlacer::tryPlace(QWindow* window, QPoint topLeft, Placed placed, int attempt) {
    const QPointer<QWindow> guarded(window);
    QTimer::singleShot(
        attemptDelays[size_t(attempt)], this, [this, guarded, topLeft, placed, attempt] {
            if (!guarded || !guarded->isVisible())
                return;
            const QString command =
                QStringLiteral("[pid=%1 title=\"^%2$\"] move absolute position %3 %4")
                    .arg(QCoreApplication::applicationPid())
                    .arg(guarded->title())
                    .arg(topLeft.x())
                    .arg(topLeft.y());
            const std::optional<QByteArray> reply =
                m_ipc->request(sway_ipc::runCommand, command.toUtf8());
            const auto results = reply ? sway_ipc::commandResults(*reply) : std::nullopt;
            // sway has moved the window when it answers: its next frame shows it there.
            if (results && !results->isEmpty() && results->first().success) {
                if (placed)
                    placed();
            } else if (attempt + 1 < int(attemptDelays.size())) {
                tryPlace(guarded, topLeft, placed, attempt + 1);
            }
        });
}
