// Measures, from outside the program, the time from starting it to the first frame of its main
// window on the X server: the window is mapped, both side lines of the field's frame (a black
// column of at least 545 pixels at x = 8 and x = 601 of the window) are on screen, and so are
// the window's background left of the field and the cells inside the frame.
//
// Usage: startup_probe PROGRAM [ARGS...]   (DISPLAY names the X server, e.g. an Xvfb)
// Prints the milliseconds as one number, then ends the program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "view/geometry.h"

namespace {

using hexlife::FieldHeight;
using hexlife::FieldWidth;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t FieldLeft = 8;  // the field's left edge in the window

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::optional<std::uint32_t> WindowPid(xcb_connection_t* x, xcb_window_t w, xcb_atom_t pidAtom) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> pid;
    if (reply != nullptr && xcb_get_property_value_length(reply) == 4) {
        pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return pid;
}

bool Viewable(xcb_connection_t* x, xcb_window_t w) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, w), nullptr);
    const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// The longest run of black pixels in one column of the window (24- or 32-bit visuals).
std::int32_t LongestBlackRun(xcb_connection_t* x, xcb_window_t w, std::int32_t column,
                             std::uint16_t height) {
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(x,
                            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, w,
                                          static_cast<std::int16_t>(column), 0, 1, height, ~0u),
                            nullptr);
    if (reply == nullptr) return 0;
    const std::uint8_t* data = xcb_get_image_data(reply);
    const int length = xcb_get_image_data_length(reply);
    const int bytesPerPixel = height > 0 ? length / height : 0;
    std::int32_t best = 0;
    std::int32_t run = 0;
    for (int k = 0; bytesPerPixel >= 3 && k < height; ++k) {
        const std::uint8_t* p = data + k * bytesPerPixel;
        run = (p[0] == 0 && p[1] == 0 && p[2] == 0) ? run + 1 : 0;
        best = std::max(best, run);
    }
    std::free(reply);
    return best;
}

bool FramePainted(xcb_connection_t* x, xcb_window_t root, xcb_atom_t pidAtom, pid_t pid) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
    if (tree == nullptr) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    bool painted = false;
    for (int k = 0; k < count && !painted; ++k) {
        const xcb_window_t w = children[k];
        const std::optional<std::uint32_t> owner = WindowPid(x, w, pidAtom);
        if (!owner || *owner != static_cast<std::uint32_t>(pid) || !Viewable(x, w)) continue;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(x, xcb_get_geometry(x, w), nullptr);
        if (geometry == nullptr) continue;
        const std::uint16_t height = geometry->height;
        const bool bigEnough = geometry->width >= FieldLeft + FieldWidth && height >= FieldHeight;
        std::free(geometry);
        // A window not yet painted may show anything, black included: the window's background
        // left of the field and the cells just inside the frame must be there too.
        painted = bigEnough && LongestBlackRun(x, w, FieldLeft, height) >= FieldHeight &&
                  LongestBlackRun(x, w, FieldLeft + FieldWidth - 1, height) >= FieldHeight &&
                  LongestBlackRun(x, w, FieldLeft / 2, height) < FieldHeight / 10 &&
                  LongestBlackRun(x, w, FieldLeft + 1, height) < FieldHeight;
    }
    std::free(tree);
    return painted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_probe PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "startup_probe: cannot connect to the X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const xcb_atom_t pidAtom = Atom(x, "_NET_WM_PID");

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        std::_Exit(127);
    }
    bool painted = false;
    while (Clock::now() - start < std::chrono::seconds(10)) {
        if (FramePainted(x, root, pidAtom, pid)) {
            painted = true;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(x);
    if (!painted) {
        std::fprintf(stderr, "startup_probe: no painted main window within 10 s\n");
        return 1;
    }
    std::printf("%.1f\n", ms);
    return 0;
}
