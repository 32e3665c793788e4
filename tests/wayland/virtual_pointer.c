/* A pointer for the end-to-end tests on a wlroots compositor: the compositor's own
 * virtual-pointer protocol moves it and presses its buttons, so what the program gets is real
 * input from the compositor, with the compositor's focus and popup handling.
 *
 *   virtual_pointer WIDTH HEIGHT   (the size of the compositor's output layout)
 *
 * Reads one command a line from standard input and answers "ok" once the compositor has handled
 * it: "move X Y" (absolute, in layout pixels), "down B" and "up B" (B: 1 left, 2 middle,
 * 3 right, numbered as X does). */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "client.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct zwlr_virtual_pointer_manager_v1* manager;

static const uint32_t buttons[] = {BTN_LEFT, BTN_MIDDLE, BTN_RIGHT};

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: virtual_pointer WIDTH HEIGHT\n");
        return 2;
    }
    const uint32_t width = (uint32_t)strtoul(argv[1], NULL, 10);
    const uint32_t height = (uint32_t)strtoul(argv[2], NULL, 10);
    struct Wanted wanted[] = {{&zwlr_virtual_pointer_manager_v1_interface, (void**)&manager}};
    struct wl_display* display = ConnectAndBind("virtual_pointer", wanted, 1);
    if (display == NULL) return 1;
    if (manager == NULL) {
        fprintf(stderr, "virtual_pointer: the compositor has no virtual-pointer protocol\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);

    char line[128];
    while (fgets(line, sizeof line, stdin) != NULL) {
        unsigned x, y, b;
        if (sscanf(line, "move %u %u", &x, &y) == 2 && x < width && y < height) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, width, height);
        } else if (sscanf(line, "down %u", &b) == 1 && b >= 1 && b <= 3) {
            zwlr_virtual_pointer_v1_button(pointer, Now(), buttons[b - 1],
                                           WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (sscanf(line, "up %u", &b) == 1 && b >= 1 && b <= 3) {
            zwlr_virtual_pointer_v1_button(pointer, Now(), buttons[b - 1],
                                           WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            fprintf(stderr, "virtual_pointer: bad command: %s", line);
            return 2;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "virtual_pointer: the compositor closed the connection\n");
            return 1;
        }
        printf("ok\n");
        fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
