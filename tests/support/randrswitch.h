#pragma once

// Changing an X server's screen layout through RandR, as a display settings tool would.

#include "platform/xcbreply.h"

#include <QString>

#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/randr.h>
#include <xcb/xcb.h>

/**
 * Switches the first CRTC of the first screen off and on again over a connection of its
 * own: the server announces screen, CRTC and output changes. False when it could not.
 */
inline bool switchCrtcOffAndOn(const QString &display)
{
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), nullptr);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
    if (xcb_connection_has_error(c))
        return false;
    if (!owned(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr)))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto resources
        = owned(xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources || resources->num_crtcs == 0)
        return false;
    const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(resources.get())[0];
    const auto info = owned(xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, crtc, resources->config_timestamp), nullptr));
    if (!info || info->num_outputs == 0)
        return false;
    std::vector<xcb_randr_output_t> outputs(xcb_randr_get_crtc_info_outputs(info.get()),
                                            xcb_randr_get_crtc_info_outputs(info.get()) + info->num_outputs);
    for (const bool on : {false, true}) {
        const auto set = owned(xcb_randr_set_crtc_config_reply(
            c,
            xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, resources->config_timestamp, info->x, info->y,
                                      on ? info->mode : XCB_NONE, info->rotation, on ? uint32_t(outputs.size()) : 0,
                                      on ? outputs.data() : nullptr),
            nullptr));
        if (!set || set->status != XCB_RANDR_SET_CONFIG_SUCCESS)
            return false;
    }
    return true;
}
