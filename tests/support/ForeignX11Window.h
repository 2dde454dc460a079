// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>

#include <algorithm>

// A window of another client showing `image` as its background: a connection
// of its own, so it is no window of this process, and the server paints the
// background itself, so its pixels are known without any client redrawing.
// Needs a 24-bit true-colour root (xRGB in 32 bits).
class ForeignX11Window final {
public:
    ForeignX11Window(const QImage& image, QPoint at, bool overrideRedirect) : m_size(image.size()) {
        m_c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, screen->root_depth, pixmap, m_root, quint16(image.width()),
                          quint16(image.height()));
        const xcb_gcontext_t gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, gc, pixmap, 0, nullptr);
        // Strips within the core protocol's request size.
        const int rowsPerStrip = std::max(1, 200'000 / (image.width() * 4));
        for (int y = 0; y < image.height(); y += rowsPerStrip) {
            const int rows = std::min(rowsPerStrip, image.height() - y);
            xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, quint16(image.width()),
                          quint16(rows), 0, qint16(y), 0, screen->root_depth,
                          quint32(image.width() * rows * 4), image.constScanLine(y));
        }
        m_window = xcb_generate_id(m_c);
        const quint32 values[] = {pixmap, overrideRedirect ? 1u : 0u};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, qint16(at.x()),
                          qint16(at.y()), quint16(image.width()), quint16(image.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_free_pixmap(m_c, pixmap);
        xcb_free_gc(m_c, gc);
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
    }
    ~ForeignX11Window() { xcb_disconnect(m_c); }

    bool isReparented() const { return parent() != m_root; }

    // Where the window shows now, in root pixels.
    QRect rootRect() const {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, m_window, m_root, 0, 0), nullptr);
        const QRect rect = reply ? QRect(QPoint(reply->dst_x, reply->dst_y), m_size) : QRect();
        free(reply);
        return rect;
    }

private:
    xcb_window_t parent() const {
        xcb_query_tree_reply_t* reply =
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_window), nullptr);
        const xcb_window_t result = reply ? reply->parent : xcb_window_t(XCB_WINDOW_NONE);
        free(reply);
        return result;
    }

    QSize m_size;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
};
