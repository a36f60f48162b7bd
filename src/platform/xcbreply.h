#pragma once

// Replies of xcb (the X protocol library), owned. Header-only: whoever includes it links xcb.

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

/** A reply (or an error) of xcb's, freed with it. */
template<typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
XcbReply<T> owned(T *reply)
{
    return XcbReply<T>(reply, &std::free);
}

/**
 * The reply to a request; none when the server answered with an error. The error is taken
 * here: left to xcb it would reach the connection's event queue as a fault of its own.
 */
template<typename T, typename Cookie>
XcbReply<T> replyTo(xcb_connection_t *connection, T *(*reply)(xcb_connection_t *, Cookie, xcb_generic_error_t **), Cookie cookie)
{
    xcb_generic_error_t *error = nullptr;
    XcbReply<T> answer = owned(reply(connection, cookie, &error));
    std::free(error);
    return answer;
}
