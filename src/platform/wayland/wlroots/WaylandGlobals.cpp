// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/WaylandGlobals.h"

#include <wayland-client.h>

#include <cstring>

namespace {

// Lives on the stack of readWaylandGlobals(), which detaches it from the registry before
// returning.
struct Listing {
    WaylandGlobals* globals;
    const wl_interface* manager;
};

void onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
    auto* listing = static_cast<Listing*>(data);
    // Null once readWaylandGlobals() is done: the registry lives on, and later announcements are
    // ignored.
    if (!listing)
        return;
    // A seatName of 0 means that no seat has been seen, so the first one announced is kept.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && listing->globals->seatName == 0)
        listing->globals->seatName = name;
    else if (std::strcmp(interface, listing->manager->name) == 0)
        listing->globals->managerName = name;
}

// Does nothing, but has to exist: libwayland aborts on an event whose listener entry is null.
void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

} // namespace

bool readWaylandGlobals(wl_display* display, const wl_interface& manager, WaylandGlobals* globals) {
    // The registry announces every global within the round trip; the
    // listing is needed no longer than that.
    Listing listing{globals, &manager};
    globals->registry = wl_display_get_registry(display);
    wl_registry_add_listener(globals->registry, &registryListener, &listing);
    // The listener must be in place before this, since the round trip is what dispatches the
    // announcements to onGlobal().
    const bool ok = wl_display_roundtrip(display) >= 0;
    // Later announcements (a seat plugged in) would reach a listing gone
    // out of scope.
    wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(globals->registry), nullptr);
    return ok;
}

bool readWaylandEvents(wl_display* display) {
    bool failed = false;
    // wl_display_prepare_read() refuses while events are still queued, so they are dispatched
    // until it succeeds. If dispatching fails, the loop ends without a prepared read, and the read
    // below must be skipped.
    while (!failed && wl_display_prepare_read(display) != 0)
        failed = wl_display_dispatch_pending(display) < 0;
    if (!failed)
        failed = wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0;
    return !failed;
}

// The seat and the registry are proxies of the display, so they go before it is disconnected and
// freed.
void closeWaylandConnection(wl_display* display, WaylandGlobals& globals, wl_seat* seat) {
    if (seat)
        wl_seat_destroy(seat);
    if (globals.registry)
        wl_registry_destroy(globals.registry);
    if (display) {
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
}
