// Where a window manager framed a window, as the X server says: the
// window's place on the root grown by the _NET_FRAME_EXTENTS the manager
// set on it. Qt's own frame margins are a cached answer that can lag a
// move on a busy machine; this one is read at the time of asking.
#pragma once

#include <QDeadlineTimer>
#include <QMargins>
#include <QRect>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace xframes {

// The window's own place on the root (its frame left out), as the server
// has it now; none when it cannot be asked.
inline std::optional<QRect> placeOnRoot(xcb_connection_t* connection, xcb_window_t window)
{
    if (!connection || !window)
        return std::nullopt;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
    xcb_translate_coordinates_reply_t* at = geometry ? xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr) : nullptr;
    std::optional<QRect> place;
    if (geometry && at)
        place = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    std::free(at);
    std::free(geometry);
    return place;
}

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
    const std::optional<QRect> place = placeOnRoot(connection, window);
    return place ? std::optional<QRect>(place->marginsAdded(*margins)) : std::nullopt;
}

// Waits until the window manager has handled everything asked of it
// about the window so far: a map, a move or a resize the program asked
// for, and what the manager does in answer (placing and drawing the
// frame). `program`, when given, is the connection the requests were made
// on: they reach the server first. Then, on a connection of its own, the
// manager is asked to set the window's _NET_WM_STATE again, adding
// nothing, and its answer, the property written, is awaited: the manager
// handles its events in order, and the server the manager's requests.
// False when no answer came within the time.
inline bool managerCaughtUp(xcb_connection_t* program, xcb_window_t window, int timeoutMs = 10000)
{
    if (!window)
        return false;
    if (program)
        std::free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    const auto end = [own](bool answered) {
        xcb_disconnect(own);
        return answered;
    };
    if (xcb_connection_has_error(own))
        return end(false);
    static const char kState[] = "_NET_WM_STATE";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(own, xcb_intern_atom(own, 0, uint16_t(std::strlen(kState)), kState), nullptr);
    const xcb_atom_t state = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(own, xcb_get_geometry(own, window), nullptr);
    const xcb_window_t root = geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(geometry);
    if (state == XCB_ATOM_NONE || root == XCB_WINDOW_NONE)
        return end(false);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(own, window, XCB_CW_EVENT_MASK, &mask);
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = window;
    ask.type = state;
    ask.data.data32[0] = 1; // add, and no state named
    ask.data.data32[3] = 2; // as a pager or a test tool asks
    xcb_send_event(own, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(own);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(own)) {
            const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            const bool answer = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && changed->window == window
                                && changed->atom == state;
            std::free(event);
            if (answer)
                return end(true);
        }
        if (xcb_connection_has_error(own) || deadline.hasExpired())
            return end(false);
        pollfd readable{xcb_get_file_descriptor(own), POLLIN, 0};
        ::poll(&readable, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
}

} // namespace xframes
