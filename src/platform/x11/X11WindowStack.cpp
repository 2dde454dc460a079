// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11WindowStack.h"

#include <QPainter>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// Copies a Z-pixmap reply of `target`'s size into that part of `image`.
void copyOpaqueInto(const uchar* source, QImage& image, const QRect& target) {
    const auto* src = reinterpret_cast<const quint32*>(source);
    for (int y = target.top(); y <= target.bottom(); ++y) {
        auto* dst = reinterpret_cast<quint32*>(image.scanLine(y)) + target.left();
        for (int x = 0; x < target.width(); ++x)
            dst[x] = src[x] | 0xff000000u;
        src += target.width();
    }
}

} // namespace

X11WindowStack::X11WindowStack(xcb_connection_t* connection, quint32 root, int screenNumber)
    : m_connection(connection), m_root(root), m_screenNumber(screenNumber) {
    m_hasComposite = checkComposite();
}

X11WindowStack::~X11WindowStack() {
    unredirect();
}

bool X11WindowStack::windowsKeepTheirContents() {
    return m_redirected || compositingManagerRuns();
}

bool X11WindowStack::checkComposite() const {
    const xcb_query_extension_reply_t* ext =
        xcb_get_extension_data(m_connection, &xcb_composite_id);
    if (!ext || !ext->present)
        return false;
    xcb_composite_query_version_reply_t* version = xcb_composite_query_version_reply(
        m_connection, xcb_composite_query_version(m_connection, 0, 2), nullptr);
    free(version);
    return version != nullptr;
}

xcb_atom_t X11WindowStack::atom(const char* name) const {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// Automatic redirection: the server keeps every top-level window's
// contents in a pixmap of its own, obscured parts included, and copies
// them to the screen itself, so nothing changes on screen. It costs the
// server a pixmap the size of each mapped top-level window, and each
// window repaints once when it starts and once when it ends. Several
// clients may ask for it; where a compositing manager has already
// redirected the windows for itself (picom, say), this adds nothing.
void X11WindowStack::redirect() {
    if (!m_hasComposite || m_redirected)
        return;
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_composite_redirect_subwindows_checked(m_connection, m_root,
                                                                XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    m_redirected = !error;
    free(error);
}

void X11WindowStack::unredirect() {
    if (!m_redirected)
        return;
    xcb_composite_unredirect_subwindows(m_connection, m_root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(m_connection);
    m_redirected = false;
}

// A compositing manager owns this selection; it keeps the windows
// redirected, so their contents can be read apart from the screen.
bool X11WindowStack::compositingManagerRuns() {
    if (m_managerSelection == XCB_ATOM_NONE)
        m_managerSelection = atom(qPrintable(QStringLiteral("_NET_WM_CM_S%1").arg(m_screenNumber)));
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_managerSelection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
}

// The root's children as they are stacked now, bottom to top, mapped
// InputOutput windows only, each also as `stacked` sees it.
std::vector<X11WindowStack::TopLevel>
X11WindowStack::stackedTopLevels(std::vector<StackedWindow>& stacked) {
    std::vector<TopLevel> result;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
    if (!tree)
        return result;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // All questions first, then the answers: one round trip, not one
    // per window.
    std::vector<xcb_get_window_attributes_cookie_t> attributes(count);
    std::vector<xcb_get_geometry_cookie_t> geometries(count);
    for (int i = 0; i < count; ++i) {
        attributes[i] = xcb_get_window_attributes(m_connection, children[i]);
        geometries[i] = xcb_get_geometry(m_connection, children[i]);
    }
    for (int i = 0; i < count; ++i) {
        // A window may go between the questions (a menu closing); its
        // error is taken here, or it would pile up among the events no one
        // reads on this m_connection.
        xcb_generic_error_t* gone = nullptr;
        xcb_get_window_attributes_reply_t* attr =
            xcb_get_window_attributes_reply(m_connection, attributes[i], &gone);
        free(gone);
        gone = nullptr;
        xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(m_connection, geometries[i], &gone);
        free(gone);
        if (attr && geo && attr->map_state == XCB_MAP_STATE_VIEWABLE &&
            attr->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            const int border = geo->border_width;
            result.push_back({children[i], geo->depth, QPoint(geo->x + border, geo->y + border)});
            stacked.push_back(
                {QRect(geo->x, geo->y, geo->width + 2 * border, geo->height + 2 * border), false,
                 QRegion()});
        }
        free(attr);
        free(geo);
    }
    free(tree);
    return result;
}

// The root's child that holds `window`: the window itself unless a
// window manager has put it into a frame of its own.
xcb_window_t X11WindowStack::topLevelOf(xcb_window_t window) {
    for (int depth = 0; depth < 8; ++depth) {
        xcb_generic_error_t* gone = nullptr;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), &gone);
        free(gone);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == m_root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
    return XCB_WINDOW_NONE;
}

// Reads the root pixels `region` of `drawable`, whose origin lies at
// `origin` in root pixels, into `image`, which shows `area`.
bool X11WindowStack::readInto(quint32 drawable, QPoint origin, const QRegion& region,
                              const QRect& area, QImage& image) {
    std::vector<std::pair<QRect, xcb_get_image_cookie_t>> pending;
    for (const QRect& part : region) {
        const QPoint at = part.topLeft() - origin;
        pending.emplace_back(part,
                             xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable,
                                           qint16(at.x()), qint16(at.y()), quint16(part.width()),
                                           quint16(part.height()), ~0u));
    }
    bool ok = true;
    for (const auto& [part, cookie] : pending) {
        xcb_generic_error_t* error = nullptr;
        xcb_get_image_reply_t* reply = xcb_get_image_reply(m_connection, cookie, &error);
        free(error);
        if (reply && std::size_t(xcb_get_image_data_length(reply)) >=
                         std::size_t(part.width()) * part.height() * 4)
            copyOpaqueInto(xcb_get_image_data(reply), image, part.translated(-area.topLeft()));
        else
            ok = false;
        free(reply);
    }
    return ok;
}

// The pixmap a desktop background setter leaves on the root window, if any.
quint32 X11WindowStack::rootBackground() {
    if (m_rootPixmapAtom == XCB_ATOM_NONE)
        m_rootPixmapAtom = atom("_XROOTPMAP_ID");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, m_rootPixmapAtom, XCB_ATOM_PIXMAP, 0, 1),
        nullptr);
    xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        pixmap = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply));
    free(reply);
    return pixmap;
}

// Replaces in `image` (the root pixels `area`) what the windows `own`
// show with what lies under them. Each top-level window's own contents
// are read, which holds the parts another window hides only while the
// windows are redirected (by this m_connection or by a compositing
// manager).
void X11WindowStack::leaveOut(const QRect& area, QImage& image, const std::vector<OwnWindow>& own) {
    std::vector<StackedWindow> stacked;
    const std::vector<TopLevel> windows = stackedTopLevels(stacked);
    std::unordered_set<xcb_window_t> listed;
    for (const TopLevel& window : windows)
        listed.insert(window.id);
    std::unordered_map<xcb_window_t, QRegion> ownTop; // with its mask
    for (const OwnWindow& window : own) {
        if (listed.count(window.id))
            ownTop[window.id] = window.mask;
        else // in a window manager's frame, which draws around it
            ownTop[topLevelOf(window.id)] = QRegion();
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto found = ownTop.find(windows[i].id);
        stacked[i].own = found != ownTop.end();
        if (stacked[i].own)
            stacked[i].shape = found->second.translated(windows[i].origin);
    }
    const OwnWindowCover cover = coverOwnWindows(stacked, area);
    for (const OwnWindowCover::Fill& fill : cover.fills) {
        const TopLevel& window = windows[fill.window];
        // Only 32-bit pixels can be copied as they are.
        if (window.depth == 24 || window.depth == 32)
            readInto(window.id, window.origin, fill.region, area, image);
    }
    if (cover.background.isEmpty())
        return;
    const xcb_pixmap_t background = rootBackground();
    if (background == XCB_PIXMAP_NONE ||
        !readInto(background, QPoint(0, 0), cover.background, area, image)) {
        // The server's plain root background.
        QPainter painter(&image);
        for (const QRect& part : cover.background)
            painter.fillRect(part.translated(-area.topLeft()), Qt::black);
    }
}
