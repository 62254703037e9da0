// Where a window manager framed a window, as the X server says: the
// window's place on the root grown by the _NET_FRAME_EXTENTS the manager
// set on it. Qt's own frame margins are a cached answer that can lag a
// move on a busy machine; this one is read at the time of asking.
#pragma once

#include <QMargins>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace xframes {

// None until the window manager has framed the window (or when it is not
// mapped).
inline std::optional<QRect> frameOnRoot(xcb_connection_t* connection, xcb_window_t window)
{
    if (!connection || !window)
        return std::nullopt;
    static const char kExtents[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(kExtents)), kExtents), nullptr);
    const xcb_atom_t extentsAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (extentsAtom == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    xcb_get_property_reply_t* extents = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extentsAtom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> margins;
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents) == 16) {
        quint32 e[4]; // left, right, top, bottom
        std::memcpy(e, xcb_get_property_value(extents), sizeof e);
        margins = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
    }
    std::free(extents);
    if (!viewable || !margins)
        return std::nullopt;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
    xcb_translate_coordinates_reply_t* at = geometry ? xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr) : nullptr;
    std::optional<QRect> frame;
    if (geometry && at)
        frame = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height).marginsAdded(*margins);
    std::free(at);
    std::free(geometry);
    return frame;
}

} // namespace xframes
