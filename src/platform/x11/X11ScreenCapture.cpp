// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11ScreenCapture.h"

#include "platform/CaptureTrace.h"
#include "platform/LargeImage.h"
#include "platform/ShownInCaptures.h"
#include "platform/x11/ScreenMatching.h"
#include "platform/x11/X11WindowStack.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <variant>

namespace {

QString coreErrorName(int code) {
    static const char* const names[] = {
        nullptr,     "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
    if (code > 0 && code < int(std::size(names)))
        return QString::fromLatin1(names[code]);
    return QStringLiteral("X error");
}

ScreenCaptureError xError(const xcb_generic_error_t* error, const char* request) {
    return {ScreenCaptureError::Kind::other,
            QStringLiteral("%1 failed: %2 (X error %3)")
                .arg(QLatin1String(request), coreErrorName(error->error_code))
                .arg(error->error_code),
            error->error_code};
}

ScreenCaptureError failure(const QString& text, int code = 0) {
    return {ScreenCaptureError::Kind::other, text, code};
}

// X pads nothing into the top byte of a 24-bit pixel that Qt could rely on;
// RGB32 wants it opaque. Copies `rows` rows into the image from `firstRow` on.
void copyOpaque(const uchar* source, QImage& image, int firstRow, int rows) {
    const auto* src = reinterpret_cast<const quint32*>(source);
    const int width = image.width();
    for (int y = firstRow; y < firstRow + rows; ++y) {
        auto* dst = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            dst[x] = src[x] | 0xff000000u;
        src += width;
    }
}

ScreenCaptureError replyError(xcb_generic_error_t* error, const char* request) {
    if (!error)
        return failure(QStringLiteral("The connection to the X server was lost."));
    ScreenCaptureError result = xError(error, request);
    free(error);
    return result;
}

} // namespace

struct X11ScreenCapture::Connection {
    xcb_connection_t* connection = nullptr;
    bool ownConnection = false;
    xcb_screen_t* screen = nullptr;
    bool pixelFormatSupported = false;
    bool hasRandr15 = false;
    int screenNumber = 0;
    std::unique_ptr<X11WindowStack> windows;

    xcb_shm_seg_t segment = 0;
    void* segmentMemory = nullptr;
    std::size_t segmentSize = 0;

    // A connection of its own: on Qt's, the event reader thread takes turns
    // with this one at reading every reply, which makes a whole-screen read
    // several times slower. Qt's serves where a second one is refused.
    Connection() {
        connection = xcb_connect(nullptr, &screenNumber);
        ownConnection = !xcb_connection_has_error(connection);
        if (!ownConnection) {
            xcb_disconnect(connection);
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            Q_ASSERT_X(x11, "X11ScreenCapture", "needs the xcb platform");
            connection = x11->connection();
            screenNumber = 0;
        }
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && roots.rem > 1; ++i)
            xcb_screen_next(&roots);
        screen = roots.data;
        pixelFormatSupported = checkPixelFormat();
        hasRandr15 = checkRandr();
        windows = std::make_unique<X11WindowStack>(connection, screen->root, screenNumber);
    }

    ~Connection() {
        windows.reset();
        detachSegment();
        if (ownConnection)
            xcb_disconnect(connection);
    }

    // Images are copied as 32-bit little-endian xRGB, the layout of every
    // true-colour X server on these machines; anything else is refused.
    bool checkPixelFormat() const {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            return false;
        if (screen->root_depth != 24 && screen->root_depth != 32)
            return false;
        bool bits32 = false;
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
            if (it.data->depth == screen->root_depth)
                bits32 = it.data->bits_per_pixel == 32;
        }
        if (!bits32)
            return false;
        for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                 xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == screen->root_visual)
                    return visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0xff00 &&
                           visual.data->blue_mask == 0xff;
            }
        }
        return false;
    }

    bool checkRandr() const {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_randr_id);
        if (!ext || !ext->present)
            return false;
        xcb_randr_query_version_reply_t* version = xcb_randr_query_version_reply(
            connection, xcb_randr_query_version(connection, 1, 5), nullptr);
        if (!version)
            return false;
        const bool ok = version->major_version > 1 ||
                        (version->major_version == 1 && version->minor_version >= 5);
        free(version);
        return ok;
    }

    void attachSegment(std::size_t size) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_shm_id);
        if (!ext || !ext->present || size == 0)
            return;
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0)
            return;
        void* memory = shmat(id, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(connection);
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_shm_attach_checked(connection, seg, id, 0));
        // Marked for removal now, so the segment goes with the last detach
        // even if this process dies.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            // A server on another machine cannot see this memory.
            free(error);
            shmdt(memory);
            return;
        }
        segment = seg;
        segmentMemory = memory;
        segmentSize = size;
    }

    void detachSegment() {
        if (!segmentMemory)
            return;
        xcb_shm_detach(connection, segment);
        xcb_flush(connection);
        shmdt(segmentMemory);
        segmentMemory = nullptr;
        segmentSize = 0;
    }

    // A segment as large as the root window, so that any part of it fits.
    void ensureSegment() {
        const std::size_t rootBytes =
            std::size_t(screen->width_in_pixels) * screen->height_in_pixels * 4;
        if (segmentMemory && segmentSize >= rootBytes)
            return;
        detachSegment(); // the root window grew (a monitor was added)
        attachSegment(rootBytes);
    }

    ScreenCaptureResult capture(const QRect& rect, bool sharedMemory) {
        if (!pixelFormatSupported)
            return ScreenCaptureResult::failure(failure(
                QStringLiteral("The X display uses a pixel format Tavik cannot read (depth %1).")
                    .arg(screen->root_depth)));
        QImage image = allocateLargeImage(rect.size(), QImage::Format_RGB32);
        if (image.isNull())
            return ScreenCaptureResult::failure(failure(QStringLiteral("Out of memory.")));
        if (sharedMemory)
            ensureSegment();
        std::optional<ScreenCaptureError> error =
            segmentMemory && sharedMemory ? captureShared(rect, image) : captureStrips(rect, image);
        if (error)
            return ScreenCaptureResult::failure(*error);
        return {image, std::nullopt};
    }

    std::optional<ScreenCaptureError> captureShared(const QRect& rect, QImage& image) {
        xcb_generic_error_t* error = nullptr;
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
            connection,
            xcb_shm_get_image(connection, screen->root, qint16(rect.x()), qint16(rect.y()),
                              quint16(rect.width()), quint16(rect.height()), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
            &error);
        if (!reply)
            return replyError(error, "ShmGetImage");
        free(reply);
        copyOpaque(static_cast<const uchar*>(segmentMemory), image, 0, image.height());
        return std::nullopt;
    }

    // A capture on its own is read in strips of about a megabyte, a few
    // requests ahead. Each reply lands in a buffer the allocator hands back
    // warm from the strip before, and goes straight into the image. One
    // GetImage of the whole area would need a fresh reply buffer of its size,
    // and a fresh shared segment makes the server fault in as much memory:
    // either costs several times the strips on a 4K screen.
    std::optional<ScreenCaptureError> captureStrips(const QRect& rect, QImage& image) {
        const int rowsPerStrip = std::max(1, (1 << 20) / (rect.width() * 4));
        const int strips = (rect.height() + rowsPerStrip - 1) / rowsPerStrip;
        constexpr int requestsAhead = 4;
        std::deque<xcb_get_image_cookie_t> pending;
        int sent = 0;
        const auto rowsOf = [&](int strip) {
            return std::min(rowsPerStrip, rect.height() - strip * rowsPerStrip);
        };
        const auto send = [&] {
            pending.push_back(xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                            qint16(rect.x()),
                                            qint16(rect.y() + sent * rowsPerStrip),
                                            quint16(rect.width()), quint16(rowsOf(sent)), ~0u));
            ++sent;
        };
        const auto discardPending = [&] {
            for (const xcb_get_image_cookie_t cookie : pending)
                xcb_discard_reply(connection, cookie.sequence);
        };
        while (sent < std::min(requestsAhead, strips))
            send();
        for (int strip = 0; strip < strips; ++strip) {
            if (sent < strips)
                send();
            xcb_generic_error_t* error = nullptr;
            xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, pending.front(), &error);
            pending.pop_front();
            if (!reply) {
                discardPending();
                return replyError(error, "GetImage");
            }
            const int rows = rowsOf(strip);
            if (std::size_t(xcb_get_image_data_length(reply)) <
                std::size_t(rect.width()) * rows * 4) {
                free(reply);
                discardPending();
                return failure(QStringLiteral("GetImage returned less data than asked for."));
            }
            copyOpaque(xcb_get_image_data(reply), image, strip * rowsPerStrip, rows);
            free(reply);
        }
        return std::nullopt;
    }

    QString atomName(xcb_atom_t atom) const {
        xcb_get_atom_name_reply_t* reply =
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
        if (!reply)
            return {};
        const QString name =
            QString::fromUtf8(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        free(reply);
        return name;
    }

    QRect rootRect() const {
        return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }
};

namespace {

const QScreen* screenShowing(const CaptureDisplay& display) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<ScreenFacts> facts;
    for (const QScreen* screen : screens)
        facts.append({screen->name(), screen->geometry(), screen->devicePixelRatio()});
    const int index = screenShowingDisplay(display, facts);
    return index < 0 ? nullptr : screens[index];
}

// The display with that id as the server lists it now, or why there is none.
std::variant<CaptureDisplay, ScreenCaptureError> listedDisplay(const ScreenCaptureDisplays& listed,
                                                               quint32 displayId) {
    if (listed.error)
        return *listed.error;
    const auto display = std::find_if(listed.displays.begin(), listed.displays.end(),
                                      [&](const CaptureDisplay& d) { return d.id == displayId; });
    if (display == listed.displays.end())
        return failure(QStringLiteral("The display to capture is no longer connected."));
    return *display;
}

} // namespace

X11ScreenCapture::X11ScreenCapture(Transport transport, std::chrono::milliseconds linger,
                                   QObject* parent)
    : ScreenCapture(parent), m_x(std::make_unique<Connection>()), m_transport(transport) {
    m_releaseSegment.setSingleShot(true);
    m_releaseSegment.setInterval(linger);
    connect(&m_releaseSegment, &QTimer::timeout, this, [this] { m_x->detachSegment(); });
    if (m_transport == Transport::sharedMemory)
        m_x->ensureSegment();
}

X11ScreenCapture::~X11ScreenCapture() {
    endCaptureSeries();
}

void X11ScreenCapture::beginCaptureSeries() {
    if (m_inSeries)
        return;
    m_inSeries = true;
    m_releaseSegment.stop();
    // Set up now, not in the first frame: the first use of a fresh segment
    // is the slow one.
    if (m_transport != Transport::getImage)
        m_x->ensureSegment();
    m_x->windows->redirect();
}

void X11ScreenCapture::endCaptureSeries() {
    if (!m_inSeries)
        return;
    m_inSeries = false;
    m_x->windows->unredirect();
    if (m_transport == Transport::automatic)
        m_x->detachSegment();
}

bool X11ScreenCapture::usesSharedMemory() const {
    return m_x->segmentMemory != nullptr;
}

ScreenCaptureDisplays X11ScreenCapture::currentDisplays() const {
    ScreenCaptureDisplays result;
    if (m_x->hasRandr15) {
        xcb_generic_error_t* error = nullptr;
        xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(
            m_x->connection, xcb_randr_get_monitors(m_x->connection, m_x->screen->root, 1), &error);
        if (!reply) {
            result.error = xError(error, "RRGetMonitors");
            free(error);
            return result;
        }
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            CaptureDisplay display;
            // The name atom is unique among the monitors of a session.
            display.id = it.data->name;
            display.name = m_x->atomName(it.data->name);
            display.pixelGeometry = QRect(it.data->x, it.data->y, it.data->width, it.data->height)
                                        .intersected(m_x->rootRect());
            if (!display.pixelGeometry.isEmpty())
                result.displays.push_back(display);
        }
        free(reply);
    }
    if (result.displays.empty()) {
        // No RandR 1.5 (or no monitor defined): the root window is the display.
        CaptureDisplay display;
        display.id = 0;
        display.pixelGeometry = m_x->rootRect();
        result.displays.push_back(display);
    }
    for (CaptureDisplay& display : result.displays) {
        const QScreen* screen = screenShowing(display);
        const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
        // Rounded as Qt rounds a screen's geometry: 2560 pixels at 1.5 are
        // 1707 points, not 1706.
        display.pointSize = (QSizeF(display.pixelGeometry.size()) / scale).toSize();
        if (display.name.isEmpty() && screen)
            display.name = screen->name();
    }
    return result;
}

QCoro::Task<ScreenCaptureDisplays> X11ScreenCapture::displays() {
    co_return currentDisplays();
}

std::optional<quint32> X11ScreenCapture::displayIdFor(const QScreen& screen) const {
    const ScreenCaptureDisplays listed = currentDisplays();
    for (const CaptureDisplay& display : listed.displays) {
        if (screenShowing(display) == &screen)
            return display.id;
    }
    return std::nullopt;
}

ScreenCaptureResult X11ScreenCapture::captureRootRect(const QRect& rootRect) {
    const QRect rect = rootRect.intersected(m_x->rootRect());
    if (rect.isEmpty())
        return ScreenCaptureResult::failure(
            failure(QStringLiteral("The area to capture lies outside the screen.")));
    const bool shared = nextCaptureShares();
    if (m_transport == Transport::automatic && !m_inSeries)
        m_releaseSegment.start();
    return m_x->capture(rect, shared);
}

bool X11ScreenCapture::nextCaptureShares() const {
    switch (m_transport) {
    case Transport::sharedMemory:
        return true;
    case Transport::getImage:
        return false;
    case Transport::automatic:
        break;
    }
    if (m_inSeries)
        return true;
    // The release timer runs from the last capture for the linger time.
    return m_x->segmentMemory || m_releaseSegment.isActive();
}

QCoro::Task<ScreenCaptureResult> X11ScreenCapture::captureDisplay(quint32 displayId,
                                                                  QSize pixelSize) {
    const auto found = listedDisplay(currentDisplays(), displayId);
    if (const auto* error = std::get_if<ScreenCaptureError>(&found))
        co_return ScreenCaptureResult::failure(*error);
    traceCaptureStep("grab started");
    ScreenCaptureResult result = captureRootRect(std::get<CaptureDisplay>(found).pixelGeometry);
    traceCaptureStep("grab done");
    if (result.ok() && !pixelSize.isEmpty() && pixelSize != result.image.size()) {
        result.image =
            result.image.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        traceCaptureStep("grab scaled");
    }
    co_return result;
}

QCoro::Task<ScreenCaptureResult> X11ScreenCapture::captureRect(quint32 displayId, QRect pixelRect) {
    const auto found = listedDisplay(currentDisplays(), displayId);
    if (const auto* error = std::get_if<ScreenCaptureError>(&found))
        co_return ScreenCaptureResult::failure(*error);
    const QRect geometry = std::get<CaptureDisplay>(found).pixelGeometry;
    const QRect onDisplay = pixelRect.intersected(QRect(QPoint(0, 0), geometry.size()));
    co_return captureRootRectBelowOwnWindows(onDisplay.translated(geometry.topLeft()));
}

ScreenCaptureResult X11ScreenCapture::captureRootRectBelowOwnWindows(const QRect& rootRect) {
    ScreenCaptureResult result = captureRootRect(rootRect);
    if (result.ok())
        leaveOutOwnWindows(rootRect.intersected(m_x->rootRect()), result.image);
    return result;
}

// Taking the panels off the screen for the instant of a capture (unmapping
// them, or an empty shape) would make them flicker at the capture rate, and
// without a compositor the screen under them is only right once the windows
// below have repainted, which nothing can wait for. Reading the windows
// below from their own contents leaves the screen alone: it costs nothing
// while no own window is over the area, and a few small reads when one is.
void X11ScreenCapture::leaveOutOwnWindows(const QRect& rootRect, QImage& image) {
    std::vector<OwnWindow> own;
    bool over = false;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // A pin is what the user sees: it stays in the picture like the
        // windows of other programs.
        if (!window->isVisible() || !window->handle() || isShownInCaptures(*window))
            continue;
        // Qt's points to root pixels: each screen keeps its top-left corner
        // in pixels and scales from there; a part pixel counts as covered.
        const QScreen* screen = window->screen();
        const QPointF corner = screen ? QPointF(screen->geometry().topLeft()) : QPointF();
        const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
        const QRect frame = window->frameGeometry();
        const QRect pixels = QRectF((QPointF(frame.topLeft()) - corner) * scale + corner,
                                    QSizeF(frame.size()) * scale)
                                 .toAlignedRect();
        // The frame around the area is cut to a ring: only what a window
        // draws counts, or every frame would take the careful way.
        QRegion mask;
        if (frame == window->geometry()) {
            for (const QRect& part : window->mask())
                mask += QRectF(QPointF(part.topLeft()) * scale, QSizeF(part.size()) * scale)
                            .toAlignedRect();
        }
        own.push_back({quint32(window->winId()), mask});
        over = over || (mask.isEmpty() ? pixels.intersects(rootRect)
                                       : mask.translated(pixels.topLeft()).intersects(rootRect));
    }
    if (!over)
        return;
    // Without redirection a window's hidden part is kept nowhere (Xvfb reads
    // it back black): nothing better than the screen can be had.
    if (!m_x->windows->windowsKeepTheirContents())
        return;
    m_x->windows->leaveOut(rootRect, image, own);
}

bool X11ScreenCapture::isAvailable() {
    return qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr;
}
