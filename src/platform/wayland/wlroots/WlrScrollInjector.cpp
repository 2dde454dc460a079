// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/WlrScrollInjector.h"

#include "platform/wayland/PointerPosition.h"

#include "platform/wayland/wlroots/WaylandGlobals.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <chrono>

namespace {

// What the registry offers of the two globals needed.
// Wayland event times are milliseconds of the monotonic clock, which
// steady_clock reads on Linux; they wrap.
uint32_t now() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// One wheel click: the distance libinput gives a click of an ordinary mouse
// wheel (15 in wl_pointer's units), and the click itself.
constexpr double clickDistance = 15.0;

} // namespace

struct WlrScrollInjector::Connection {
    wl_display* display = nullptr;
    WaylandGlobals globals;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;

    ~Connection() {
        if (pointer)
            zwlr_virtual_pointer_v1_destroy(pointer);
        if (manager)
            zwlr_virtual_pointer_manager_v1_destroy(manager);
        closeWaylandConnection(display, globals, seat);
    }
};

WlrScrollInjector::WlrScrollInjector(QObject* parent) : ScrollInjector(parent) {}

WlrScrollInjector::~WlrScrollInjector() {
    end();
}

bool WlrScrollInjector::isTrusted() {
    if (!m_trusted) {
        Connection probe;
        probe.display = wl_display_connect(nullptr);
        m_trusted = probe.display &&
                    readWaylandGlobals(probe.display, zwlr_virtual_pointer_manager_v1_interface,
                                       &probe.globals) &&
                    probe.globals.managerName != 0;
    }
    return *m_trusted;
}

bool WlrScrollInjector::begin() {
    if (m_connection)
        return true;
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (!c->display ||
        !readWaylandGlobals(c->display, zwlr_virtual_pointer_manager_v1_interface, &c->globals) ||
        c->globals.managerName == 0)
        return false;
    if (c->globals.seatName != 0)
        c->seat = static_cast<wl_seat*>(
            wl_registry_bind(c->globals.registry, c->globals.seatName, &wl_seat_interface, 1));
    c->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(c->globals.registry, c->globals.managerName,
                         &zwlr_virtual_pointer_manager_v1_interface, 1));
    c->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c->manager, c->seat);
    // The round trip tells whether the compositor took the requests.
    if (wl_display_roundtrip(c->display) < 0)
        return false;
    m_connection = std::move(c);

    m_notifier =
        new QSocketNotifier(wl_display_get_fd(m_connection->display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WlrScrollInjector::readEvents);
    return true;
}

void WlrScrollInjector::scrollDown(QPoint point, int clicks) {
    if (!m_connection || clicks <= 0 || wl_display_get_error(m_connection->display) != 0)
        return;
    const std::optional<AbsolutePointerPosition> position =
        absolutePointerPosition(screenPlaces(), point);
    if (!position)
        return;
    zwlr_virtual_pointer_v1* pointer = m_connection->pointer;
    const uint32_t time = now();
    zwlr_virtual_pointer_v1_motion_absolute(pointer, time, position->x, position->y,
                                            position->xExtent, position->yExtent);
    zwlr_virtual_pointer_v1_frame(pointer);
    // One frame per click, so the page sees as many wheel events as a mouse
    // would send.
    for (int i = 0; i < clicks; ++i) {
        zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                              wl_fixed_from_double(clickDistance), 1);
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    // The screenshot shows the cursor: it waits where it shows least until
    // the next step. The clicks above have reached the page by then, since
    // the compositor takes the requests in order.
    const std::optional<QPoint> waiting = waitingPixel(screenPlaces(), point);
    if (const auto corner =
            waiting ? absolutePointerPosition(screenPlaces(), *waiting) : std::nullopt) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, time, corner->x, corner->y,
                                                corner->xExtent, corner->yExtent);
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    wl_display_flush(m_connection->display);
}

void WlrScrollInjector::end() {
    // Later, since end() may run inside the notifier's own signal.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_connection.reset();
}

void WlrScrollInjector::readEvents() {
    if (!m_connection)
        return;
    // Nothing here listens to events; reading them keeps the socket drained and
    // notices when the compositor has gone or refused a request. A broken
    // connection stays readable; scrollDown() checks its error.
    if (!readWaylandEvents(m_connection->display) && m_notifier)
        m_notifier->setEnabled(false);
}
