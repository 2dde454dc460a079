// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;

// The two globals a helper connection of the Wayland back-end needs: the
// first seat (the default one; a desktop with several is rare) and the
// manager of one protocol.
struct WaylandGlobals {
    wl_registry* registry = nullptr;
    uint32_t seatName = 0;
    uint32_t managerName = 0;
};

// Lists the registry's globals into `globals`, whose registry is kept for
// binding and destroyed by the caller; false when the connection failed on
// the way. A missing manager leaves its name 0.
bool readWaylandGlobals(wl_display* display, const wl_interface& manager, WaylandGlobals* globals);

// Reads and dispatches the events a helper connection's socket has, without
// waiting for more (its socket notifier said there are some); false once the
// connection has failed, which keeps its socket readable.
bool readWaylandEvents(wl_display* display);

// Lets go of what a helper connection holds besides its protocol's objects
// (destroyed first by the caller): the seat, the registry and the display,
// flushed so the last requests reach the compositor. Null ones are skipped.
void closeWaylandConnection(wl_display* display, WaylandGlobals& globals, wl_seat* seat);
