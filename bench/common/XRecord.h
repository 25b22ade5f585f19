// The start of a recording of other clients' X requests through the RECORD
// extension, shared by the benchmark's request counters: the two connections
// RECORD needs (the data comes on a connection of its own) and a context
// recording the given requests of every client that connects from now on.
// Each failure is told in one line on the standard error, named after the
// tool.
#pragma once

#include <xcb/record.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tavrin::bench {

struct XRecording {
    xcb_connection_t *control = nullptr;
    xcb_connection_t *data = nullptr;
    xcb_record_context_t context = 0;
};

// The two connections, once the server is known to have RECORD; false
// after its line when either is not to be had.
inline bool openXRecording(const char *tool, XRecording &r) {
    r.control = xcb_connect(nullptr, nullptr);
    r.data = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(r.control) || xcb_connection_has_error(r.data)) {
        std::fprintf(stderr, "%s: cannot open the display\n", tool);
        return false;
    }
    const xcb_query_extension_reply_t *record = xcb_get_extension_data(r.control, &xcb_record_id);
    if (!record || !record->present) {
        std::fprintf(stderr, "%s: the X server has no RECORD extension\n", tool);
        return false;
    }
    return true;
}

// A context recording `ranges` of the clients that connect from now on;
// false after its line when the server refuses it.
inline bool recordFutureClients(const char *tool, XRecording &r, const xcb_record_range_t *ranges,
                                std::uint32_t count) {
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_FUTURE_CLIENTS;
    r.context = xcb_generate_id(r.control);
    xcb_generic_error_t *error =
        xcb_request_check(r.control, xcb_record_create_context_checked(r.control, r.context, 0, 1,
                                                                       count, &clients, ranges));
    if (error) {
        std::fprintf(stderr, "%s: RECORD refused the context (error %u)\n", tool,
                     error->error_code);
        std::free(error);
        return false;
    }
    return true;
}

} // namespace tavrin::bench
