// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/WlrClipboardWriter.h"

#include "platform/wayland/wlroots/WaylandGlobals.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// What one selection serves: the same bytes under each of its types.
struct Source {
    // Made in offer() and handed to the listener as its data; onCancelled() frees it together with
    // the struct.
    zwlr_data_control_source_v1* source = nullptr;
    QByteArray data;
};

// A reader that has taken nothing for this long is given up: each paste
// holds a thread, and a stalled reader would keep it for good.
constexpr int stalledReaderMs = 10'000;

// Writes on a thread of its own: the reader takes its time, and a PNG of a
// tall capture is larger than a pipe holds.
void onSend(void* data, zwlr_data_control_source_v1*, const char*, int32_t fd) {
    // The thread gets its own reference to the bytes, because onCancelled() may delete the Source
    // while a paste is still being written. The thread also owns fd and closes it on every way out
    // of the loop.
    const QByteArray bytes = static_cast<Source*>(data)->data;
    std::thread([bytes, fd] {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        qsizetype written = 0;
        while (written < bytes.size()) {
            pollfd ready{fd, POLLOUT, 0};
            // The wait starts afresh on each turn, so a slow reader that keeps taking bytes is
            // never cut off, however long the whole transfer lasts.
            const int polled = ::poll(&ready, 1, stalledReaderMs);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                break; // stalled
            // A write may take only part: after 65,536 of 100,000 bytes, the next one starts at
            // offset 65,536 with 34,464 to go.
            const ssize_t n =
                ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            // A full pipe is not an error on a non-blocking descriptor; the loop goes back to
            // poll() and waits for room.
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break; // the reader went away
            written += n;
        }
        ::close(fd);
    }).detach();
}

// The compositor asks nothing more of a cancelled source, so both it and its data can go. Threads
// already writing hold their own bytes.
void onCancelled(void* data, zwlr_data_control_source_v1* source) {
    zwlr_data_control_source_v1_destroy(source);
    delete static_cast<Source*>(data);
}

const zwlr_data_control_source_v1_listener sourceListener{onSend, onCancelled};

// Other programs' offers are of no interest: let go of each at once.
void onDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1_destroy(offer);
}
// The offer named here was already destroyed in onDataOffer(), so it must not be used.
void onSelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
// The data is the address of Connection::finished, which offer() checks before each copy.
void onFinished(void* data, zwlr_data_control_device_v1*) {
    *static_cast<bool*>(data) = true;
}
const zwlr_data_control_device_v1_listener deviceListener{onDataOffer, onSelection, onFinished};

} // namespace

struct WlrClipboardWriter::Connection {
    wl_display* display = nullptr;
    WaylandGlobals globals;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    bool finished = false;
    QSocketNotifier* notifier = nullptr; // owned by the writer

    // Each pointer is checked, so connect() can return at any step and leave a half-built
    // connection to this destructor. The protocol's objects go first, because the call at the end
    // disconnects the display they belong to.
    ~Connection() {
        if (device)
            zwlr_data_control_device_v1_destroy(device);
        if (manager)
            zwlr_data_control_manager_v1_destroy(manager);
        closeWaylandConnection(display, globals, seat);
    }
};

std::unique_ptr<WlrClipboardWriter> WlrClipboardWriter::connect() {
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (!c->display)
        return nullptr;
    // A name still 0 after the listing means that the compositor did not announce that global.
    if (!readWaylandGlobals(c->display, zwlr_data_control_manager_v1_interface, &c->globals) ||
        c->globals.managerName == 0 || c->globals.seatName == 0)
        return nullptr;
    // Version 1 is the lowest there is, so any compositor that announces the global can serve it.
    c->seat = static_cast<wl_seat*>(
        wl_registry_bind(c->globals.registry, c->globals.seatName, &wl_seat_interface, 1));
    c->manager = static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(
        c->globals.registry, c->globals.managerName, &zwlr_data_control_manager_v1_interface, 1));
    c->device = zwlr_data_control_manager_v1_get_data_device(c->manager, c->seat);
    // The listener keeps a pointer into the Connection. That stays valid when the unique_ptr is
    // moved into the writer, since the object itself does not move.
    zwlr_data_control_device_v1_add_listener(c->device, &deviceListener, &c->finished);
    // Sends the requests above and waits until the compositor has handled them, so a device it
    // finishes at once is noticed before a writer exists.
    if (wl_display_roundtrip(c->display) < 0 || c->finished)
        return nullptr;
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<WlrClipboardWriter>(new WlrClipboardWriter(std::move(c)));
}

WlrClipboardWriter::WlrClipboardWriter(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)) {
    // From here on the Qt event loop drives the connection: the notifier calls readEvents()
    // whenever the socket has data.
    m_connection->notifier =
        new QSocketNotifier(wl_display_get_fd(m_connection->display), QSocketNotifier::Read, this);
    QObject::connect(m_connection->notifier, &QSocketNotifier::activated, this,
                     &WlrClipboardWriter::readEvents);
}

WlrClipboardWriter::~WlrClipboardWriter() = default;

// The callback runs before this returns, and tells whether the image was offered, not whether any
// program has read it.
void WlrClipboardWriter::writeImage(const QByteArray& png, ClipboardLanded landed) {
    const bool offered = offer({QByteArrayLiteral("image/png")}, png);
    if (landed)
        landed(offered);
}

void WlrClipboardWriter::writeText(const QString& text, ClipboardLanded landed) {
    // Programs ask for text under different names, so the same UTF-8 bytes are offered under all
    // five; onSend() does not look at which one was asked for.
    const bool offered = offer({QByteArrayLiteral("text/plain;charset=utf-8"),
                                QByteArrayLiteral("text/plain"), QByteArrayLiteral("UTF8_STRING"),
                                QByteArrayLiteral("STRING"), QByteArrayLiteral("TEXT")},
                               text.toUtf8());
    if (landed)
        landed(offered);
}

bool WlrClipboardWriter::offer(const QList<QByteArray>& mimeTypes, const QByteArray& data) {
    Connection& c = *m_connection;
    // finished means that the compositor has retired the device; a display error means that the
    // whole connection is lost. Requests would have no effect in either case.
    if (c.finished || wl_display_get_error(c.display) != 0) {
        qWarning("Tavik: the compositor's clipboard connection has gone; nothing was copied");
        return false;
    }
    // Freed when cancelled: when the next selection, ours or another
    // program's, replaces it.
    auto* source = new Source{zwlr_data_control_manager_v1_create_data_source(c.manager), data};
    zwlr_data_control_source_v1_add_listener(source->source, &sourceListener, source);
    // All types have to be offered before the source becomes the selection; the protocol treats a
    // later offer as an error.
    for (const QByteArray& type : mimeTypes)
        zwlr_data_control_source_v1_offer(source->source, type.constData());
    zwlr_data_control_device_v1_set_selection(c.device, source->source);
    // Requests only collect in a buffer until flushed, and nothing else here would send them until
    // the next event came in.
    wl_display_flush(c.display);
    return true;
}

void WlrClipboardWriter::readEvents() {
    wl_display* display = m_connection->display;
    // A nonzero result means that events are already queued: they are dispatched below without
    // reading, and the notifier fires again for what is still in the socket.
    if (wl_display_prepare_read(display) == 0) {
        if (wl_display_read_events(display) < 0) {
            // A failed connection keeps its socket readable, so the notifier would fire without
            // end. Later copies find the error in offer().
            m_connection->notifier->setEnabled(false);
            return;
        }
    }
    wl_display_dispatch_pending(display);
    // The handlers just dispatched may have made requests of their own, such as destroying an
    // offer or a cancelled source; this sends them.
    wl_display_flush(display);
}
