// A pointer for the Wayland tests: makes a virtual pointer on the
// compositor's seat and plays the steps given on the command line, one
// pointer frame each, with a round trip after each so that they arrive in
// order and apart.
//   move DX DY   relative motion in layout pixels
//   click        left button down and up
//   scroll       one notch down
//   wait MS      a pause
//   until PATH   a pause until the file PATH exists (10 s at most): the
//                pointer device stays while the test does something else
//   touch PATH   makes the file PATH: the steps before it were sent
// Exit status 0 when every step was sent, 1 when the compositor offers no
// virtual pointer, 2 for a bad step.
#include "virtual-pointer-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

zwlr_virtual_pointer_manager_v1 *g_manager = nullptr;
wl_seat *g_seat = nullptr;

void global(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void globalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener RegistryListener = {global, globalRemove};

constexpr uint32_t LeftButton = 0x110; // BTN_LEFT

} // namespace

int main(int argc, char **argv) {
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual-pointer: no Wayland display\n");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (!g_manager) {
        std::fprintf(stderr, "virtual-pointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
    wl_display_roundtrip(display);
    uint32_t time = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        time += 10;
        if (step == "move" && i + 2 < argc) {
            const double dx = std::atof(argv[i + 1]);
            const double dy = std::atof(argv[i + 2]);
            i += 2;
            zwlr_virtual_pointer_v1_motion(pointer, time, wl_fixed_from_double(dx),
                                           wl_fixed_from_double(dy));
        } else if (step == "click") {
            zwlr_virtual_pointer_v1_button(pointer, time, LeftButton,
                                           WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, time + 5, LeftButton,
                                           WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (step == "scroll") {
            zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
            zwlr_virtual_pointer_v1_axis_discrete(pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                  wl_fixed_from_int(15), 1);
        } else if (step == "wait" && i + 1 < argc) {
            usleep(useconds_t(std::atoi(argv[++i])) * 1000);
            continue;
        } else if (step == "touch" && i + 1 < argc) {
            if (FILE *f = std::fopen(argv[++i], "w"))
                std::fclose(f);
            continue;
        } else if (step == "until" && i + 1 < argc) {
            const char *path = argv[++i];
            for (int tries = 0; tries < 1000 && access(path, F_OK) != 0; ++tries)
                usleep(10000);
            continue;
        } else {
            std::fprintf(stderr, "virtual-pointer: bad step %s\n", step.c_str());
            return 2;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
