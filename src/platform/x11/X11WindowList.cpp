// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11WindowList.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace {

struct FreeReply {
    void operator()(void* reply) const { free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// A reply, with any error taken off the connection: a window can go between
// the question and the answer (a menu closing), and an error left there would
// reach Qt's event queue as if Qt had caused it.
template <typename T, typename Cookie>
Reply<T> answer(T* (*replyOf)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                xcb_connection_t* connection, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(replyOf(connection, cookie, &error));
    free(error);
    return reply;
}

// Up to `count` 32-bit values of a property reply, or none when it is not
// there in that form.
std::vector<quint32> cardinals(const xcb_get_property_reply_t* reply, std::size_t count) {
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply));
    const std::size_t length = std::size_t(xcb_get_property_value_length(reply)) / 4;
    return std::vector<quint32>(values, values + std::min(length, count));
}

std::unordered_set<quint32> ownWindowIds() {
    std::unordered_set<quint32> ids;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle())
            ids.insert(quint32(window->winId()));
    }
    return ids;
}

} // namespace

X11WindowList::X11WindowList() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Q_ASSERT_X(x11, "X11WindowList", "needs the xcb platform");
    m_connection = x11->connection();
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

// Once, on the first reading rather than at start: start-up stays as quick
// as it was for everyone who never picks a window.
void X11WindowList::internAtoms() {
    if (m_atomsInterned)
        return;
    const std::pair<const char*, quint32*> atoms[] = {
        {"_NET_CLIENT_LIST_STACKING", &m_clientListStacking},
        {"_NET_SUPPORTING_WM_CHECK", &m_supportingCheck},
        {"_NET_ACTIVE_WINDOW", &m_activeWindow},
        {"_NET_FRAME_EXTENTS", &m_frameExtents},
        {"_GTK_FRAME_EXTENTS", &m_gtkFrameExtents},
        {"_NET_WM_PID", &m_pid},
    };
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto& [name, atom] : atoms)
        cookies.push_back(xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name));
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const auto reply = answer(xcb_intern_atom_reply, m_connection, cookies[i]);
        *atoms[i].second = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    m_atomsInterned = true;
}

std::vector<quint32> X11WindowList::rootWindowProperty(quint32 property, quint32 type,
                                                       quint32 longest) {
    if (property == XCB_ATOM_NONE)
        return {};
    const auto reply =
        answer(xcb_get_property_reply, m_connection,
               xcb_get_property(m_connection, 0, m_root, property, type, 0, longest));
    return cardinals(reply.get(), longest);
}

// Bottom to top, as the server stacks them.
std::vector<quint32> X11WindowList::rootChildren() {
    const auto tree =
        answer(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, m_root));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<quint32>(children, children + xcb_query_tree_children_length(tree.get()));
}

std::vector<X11WindowList::Listed> X11WindowList::read(const std::vector<quint32>& ids,
                                                       bool managed) {
    struct Questions {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t frame;
        xcb_get_property_cookie_t gtkFrame;
        xcb_get_property_cookie_t pid;
    };
    std::vector<Questions> questions;
    questions.reserve(ids.size());
    for (const xcb_window_t id : ids) {
        questions.push_back({
            xcb_get_window_attributes(m_connection, id),
            xcb_get_geometry(m_connection, id),
            xcb_translate_coordinates(m_connection, id, m_root, 0, 0),
            xcb_get_property(m_connection, 0, id, m_frameExtents, XCB_ATOM_CARDINAL, 0, 4),
            xcb_get_property(m_connection, 0, id, m_gtkFrameExtents, XCB_ATOM_CARDINAL, 0, 4),
            xcb_get_property(m_connection, 0, id, m_pid, XCB_ATOM_CARDINAL, 0, 1),
        });
    }
    const std::unordered_set<quint32> own = ownWindowIds();
    const quint32 ownPid = quint32(getpid());
    std::vector<Listed> result;
    result.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Questions& q = questions[i];
        // Every answer is taken, whatever the first ones say: an answer left
        // unread stays queued on Qt's connection.
        const auto attributes = answer(xcb_get_window_attributes_reply, m_connection, q.attributes);
        const auto geometry = answer(xcb_get_geometry_reply, m_connection, q.geometry);
        const auto origin = answer(xcb_translate_coordinates_reply, m_connection, q.origin);
        const auto frame = answer(xcb_get_property_reply, m_connection, q.frame);
        const auto gtkFrame = answer(xcb_get_property_reply, m_connection, q.gtkFrame);
        const auto pid = answer(xcb_get_property_reply, m_connection, q.pid);
        Listed listed{ids[i], std::nullopt};
        result.push_back(listed);
        if (!attributes || !geometry || !origin)
            continue;
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        // Without a window manager, menus and tooltips are the root's
        // children too; a window manager never lists them.
        if (!managed && attributes->override_redirect)
            continue;
        const std::vector<quint32> pidValue = cardinals(pid.get(), 1);
        if (own.count(ids[i]) || (!pidValue.empty() && pidValue.front() == ownPid))
            continue;
        const int border = geometry->border_width;
        QRect rect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                   geometry->height + 2 * border);
        // The frame a window manager draws around the window is part of what
        // the user sees as the window.
        if (const std::vector<quint32> e = cardinals(frame.get(), 4); e.size() == 4)
            rect.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
        // A window that draws its own frame (GTK's client-side decorations)
        // is larger than it looks by its shadow, which it names here.
        if (const std::vector<quint32> e = cardinals(gtkFrame.get(), 4); e.size() == 4)
            rect.adjust(int(e[0]), int(e[2]), -int(e[1]), -int(e[3]));
        if (rect.isEmpty())
            continue;
        result.back().rect = rect;
    }
    return result;
}

std::vector<QRect> X11WindowList::stackedWindows() {
    internAtoms();
    // The window manager's list names the client windows, bottom to top. A
    // list left behind by a window manager that has ended would name windows
    // as they were: the manager's check window says one runs.
    bool managed = !rootWindowProperty(m_supportingCheck, XCB_ATOM_WINDOW, 1).empty();
    std::vector<quint32> bottomToTop;
    if (managed)
        bottomToTop = rootWindowProperty(m_clientListStacking, XCB_ATOM_WINDOW, 65536);
    if (bottomToTop.empty()) {
        managed = false;
        bottomToTop = rootChildren();
    }
    const std::vector<Listed> listed = read(bottomToTop, managed);
    std::vector<QRect> topFirst;
    topFirst.reserve(listed.size());
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        if (it->rect)
            topFirst.push_back(*it->rect);
    }
    return topFirst;
}

std::optional<QRect> X11WindowList::activeWindow() {
    internAtoms();
    const std::vector<quint32> active = rootWindowProperty(m_activeWindow, XCB_ATOM_WINDOW, 1);
    if (active.empty() || active.front() == XCB_WINDOW_NONE)
        return std::nullopt;
    return read(active, true).front().rect;
}
