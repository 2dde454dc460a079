// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/WlrLayerShellOverlay.h"

#include "platform/wayland/wlroots/WaylandGlobals.h"

#include <QList>
#include <QScreen>
#include <QSocketNotifier>

#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// wl_output's name event (version 4) tells which output a QScreen is.
constexpr uint32_t outputNameVersion = 4;
// wl_surface's buffer scale (version 3) draws a 2x picture at 2x.
constexpr uint32_t compositorVersion = 4;

// Allocated on the heap so its address stays put while the list grows. The name stays empty when
// the compositor's wl_output is older than version 4.
struct Output {
    wl_output* output = nullptr;
    QString name;
};

} // namespace

struct WlrLayerShellOverlay::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* shell = nullptr;
    // Owned one by one: each is the data of its wl_output's listener.
    QList<Output*> outputs;

    // Also cleans up after a connect() that gave up halfway, hence the null checks. The proxies go
    // before the display they belong to, and the flush sends their queued destroy requests before
    // the socket closes.
    ~Connection() {
        for (Output* output : std::as_const(outputs)) {
            wl_output_destroy(output->output);
            delete output;
        }
        if (shell)
            zwlr_layer_shell_v1_destroy(shell);
        if (shm)
            wl_shm_destroy(shm);
        if (compositor)
            wl_compositor_destroy(compositor);
        if (registry)
            wl_registry_destroy(registry);
        if (display) {
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
    }

    // Compares with the names that onOutputName stored, so it finds nothing before the second
    // round trip of connect(). The result still belongs to the Connection.
    wl_output* outputNamed(const QString& name) const {
        for (const Output* output : outputs)
            if (output->name == name)
                return output->output;
        return nullptr;
    }
};

namespace {

using Connection = WlrLayerShellOverlay::Connection;

// Makes a QString of its own, since the event's string lasts only as long as this call.
void onOutputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->name = QString::fromUtf8(name);
}
void onOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                      const char*, int32_t) {}
void onOutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void onOutputDone(void*, wl_output*) {}
void onOutputScale(void*, wl_output*, int32_t) {}
void onOutputDescription(void*, wl_output*, const char*) {}
// libwayland picks the handler by event number, so the entries keep the protocol's order. The
// empty handlers have to stay: an event that meets a null entry aborts the process.
const wl_output_listener outputListener{onOutputGeometry, onOutputMode, onOutputDone,
                                        onOutputScale,    onOutputName, onOutputDescription};

// Runs once for each global the registry announces, during the first round trip of connect().
// Binding above the announced version is a protocol error, hence the std::min: an output offered
// at version 3 is bound at 3 and then sends no name.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    auto* c = static_cast<Connection*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        c->compositor = static_cast<wl_compositor*>(wl_registry_bind(
            registry, name, &wl_compositor_interface, std::min(version, compositorVersion)));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        c->shell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto* output = new Output;
        output->output = static_cast<wl_output*>(wl_registry_bind(
            registry, name, &wl_output_interface, std::min(version, outputNameVersion)));
        // Added before any further events are dispatched, so the name that follows the bind is not
        // missed.
        wl_output_add_listener(output->output, &outputListener, output);
        c->outputs.append(output);
    }
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

// One picture: its surface on the overlay layer and the buffer it shows.
class LayerPicture final : public OverlayPicture {
public:
    explicit LayerPicture(Connection& connection) : m_connection(connection) {}

    // The layer surface goes before the wl_surface it gives a role to, and the buffer only after
    // the surface that shows it. Each step checks its member because show() may have failed at any
    // point. The flush makes the picture disappear now rather than with some later request.
    ~LayerPicture() override {
        if (m_layer)
            zwlr_layer_surface_v1_destroy(m_layer);
        if (m_surface)
            wl_surface_destroy(m_surface);
        if (m_buffer)
            wl_buffer_destroy(m_buffer);
        if (m_memory != MAP_FAILED)
            munmap(m_memory, m_size);
        wl_display_flush(m_connection.display);
    }

    // `pixels` in ARGB32_Premultiplied, `scale` of them a point.
    bool show(const QImage& pixels, int scale, QRect rect, const QScreen& screen) {
        // Done first, so a failure to get memory leaves no surface behind.
        if (!makeBuffer(pixels))
            return false;
        Connection& c = m_connection;
        m_surface = wl_compositor_create_surface(c.compositor);
        // An empty input region: every click and wheel event goes through to
        // the window below.
        wl_region* nothing = wl_compositor_create_region(c.compositor);
        // The surface takes a copy of the region, so the region can be destroyed straight away.
        wl_surface_set_input_region(m_surface, nothing);
        wl_region_destroy(nothing);
        // With scale 2, a 600x400 buffer covers 300x200 points, the size asked for below.
        wl_surface_set_buffer_scale(m_surface, scale);
        // No output named as the screen: the compositor's choice, the one
        // with the focus, which holds the area being captured.
        m_layer =
            zwlr_layer_shell_v1_get_layer_surface(c.shell, m_surface, c.outputNamed(screen.name()),
                                                  ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "tavik");
        static const zwlr_layer_surface_v1_listener listener{onConfigure, onClosed};
        zwlr_layer_surface_v1_add_listener(m_layer, &listener, this);
        zwlr_layer_surface_v1_set_size(m_layer, uint32_t(rect.width()), uint32_t(rect.height()));
        // Margins count only from anchored edges, so these two make the top and left margins a
        // position.
        zwlr_layer_surface_v1_set_anchor(m_layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        // Placed from the output's own corner, whatever panels keep room
        // for themselves there.
        zwlr_layer_surface_v1_set_exclusive_zone(m_layer, -1);
        // The margin is relative to the output: with a screen at (1920, 0) and a rect at (2000,
        // 50), it is 80 from the left and 50 from the top.
        const QPoint margin = rect.topLeft() - screen.geometry().topLeft();
        zwlr_layer_surface_v1_set_margin(m_layer, margin.y(), 0, 0, margin.x());
        zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer, 0);
        // The first commit asks for the place; the configure event that
        // answers it lets the picture in, with requests that go out here.
        wl_surface_commit(m_surface);
        // onConfigure runs inside this round trip and sets m_configured. If no configure event
        // came by its end, the call fails and the caller drops the picture. The flush then sends
        // the commit that carries the buffer.
        return wl_display_roundtrip(c.display) >= 0 && m_configured &&
               wl_display_flush(c.display) >= 0;
    }

private:
    // Copies the pixels into an anonymous memory file that the compositor maps too. On failure
    // m_memory is still MAP_FAILED, which tells the destructor there is nothing to unmap.
    bool makeBuffer(const QImage& pixels) {
        const int stride = pixels.width() * 4;
        m_size = size_t(stride) * size_t(pixels.height());
        const int fd = memfd_create("tavik-overlay", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        // A new memory file is empty; it must get its size before the mapping is written to.
        if (ftruncate(fd, off_t(m_size)) != 0 ||
            (m_memory = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) ==
                MAP_FAILED) {
            close(fd);
            return false;
        }
        // Row by row through constScanLine(), so the copy does not depend on how QImage pads its
        // rows.
        for (int y = 0; y < pixels.height(); ++y)
            std::memcpy(static_cast<char*>(m_memory) + size_t(y) * size_t(stride),
                        pixels.constScanLine(y), size_t(stride));
        wl_shm_pool* pool = wl_shm_create_pool(m_connection.shm, fd, int32_t(m_size));
        // Premultiplied ARGB in the machine's byte order, as QImage keeps it.
        m_buffer = wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride,
                                             WL_SHM_FORMAT_ARGB8888);
        // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when
        // the request was made, so neither is needed any more.
        wl_shm_pool_destroy(pool);
        close(fd);
        return true;
    }

    static void onConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t,
                            uint32_t) {
        auto* picture = static_cast<LayerPicture*>(data);
        // The acknowledgement has to come before the commit that answers this configure event.
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        // A layer surface may not have a buffer before its first configure event, so it is
        // attached here and not in show(). Later events only need the acknowledgement and a
        // commit; the content stays.
        if (!picture->m_configured) {
            picture->m_configured = true;
            wl_surface_attach(picture->m_surface, picture->m_buffer, 0, 0);
            // Larger than any surface, so the whole picture counts as changed whatever its size
            // and scale.
            wl_surface_damage(picture->m_surface, 0, 0, INT32_MAX, INT32_MAX);
        }
        wl_surface_commit(picture->m_surface);
    }
    static void onClosed(void*, zwlr_layer_surface_v1*) {}

    // Not owned: the connection must outlive every picture, whose destructor still uses the
    // display.
    Connection& m_connection;
    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layer = nullptr;
    wl_buffer* m_buffer = nullptr;
    void* m_memory = MAP_FAILED;
    size_t m_size = 0;
    bool m_configured = false;
};

} // namespace

std::unique_ptr<WlrLayerShellOverlay> WlrLayerShellOverlay::connect() {
    // Owns whatever has been bound so far, so each early return below releases it.
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (!c->display)
        return nullptr;
    c->registry = wl_display_get_registry(c->display);
    // The listener keeps this raw pointer. It stays valid when the unique_ptr moves into the
    // overlay, as the object itself does not move.
    wl_registry_add_listener(c->registry, &registryListener, c.get());
    // The globals in the first round trip, the outputs' names in the second.
    if (wl_display_roundtrip(c->display) < 0 || wl_display_roundtrip(c->display) < 0)
        return nullptr;
    if (!c->compositor || !c->shm || !c->shell)
        return nullptr;
    return std::unique_ptr<WlrLayerShellOverlay>(new WlrLayerShellOverlay(std::move(c)));
}

// From here Qt's event loop watches the socket, so configure events that come after show() has
// returned are answered as well.
WlrLayerShellOverlay::WlrLayerShellOverlay(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)) {
    m_notifier =
        new QSocketNotifier(wl_display_get_fd(m_connection->display), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this,
                     &WlrLayerShellOverlay::readEvents);
}

// Defined here, where Connection is a complete type, as its unique_ptr needs.
WlrLayerShellOverlay::~WlrLayerShellOverlay() = default;

// Returns null for an empty rect, a null picture, a broken connection or a failed surface. The
// ratio is rounded up with a little slack: 1.25 gives scale 2, while 1.005 still gives 1.
std::unique_ptr<OverlayPicture> WlrLayerShellOverlay::show(const QImage& picture, QRect rect,
                                                           const QScreen& screen) {
    if (rect.isEmpty() || picture.isNull() || wl_display_get_error(m_connection->display) != 0)
        return nullptr;
    // Whole pixels per point for the buffer; a fractional scale is the
    // compositor's to apply.
    const int scale = std::max(1, int(std::ceil(picture.devicePixelRatio() - 0.01)));
    QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The buffer must be exactly the rect times the scale. A 450x300 picture at ratio 1.5 for a
    // 300x200 rect gets scale 2 and is enlarged to 600x400.
    if (pixels.size() != rect.size() * scale)
        pixels =
            pixels.scaled(rect.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto shown = std::make_unique<LayerPicture>(*m_connection);
    if (!shown->show(pixels, scale, rect, screen))
        return nullptr;
    return shown;
}

void WlrLayerShellOverlay::readEvents() {
    // What a configure event answered goes out now. A broken connection
    // stays readable; show() checks its error.
    if (readWaylandEvents(m_connection->display))
        wl_display_flush(m_connection->display);
    else
        m_notifier->setEnabled(false);
}
