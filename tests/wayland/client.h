/* What the end-to-end tests' small Wayland clients share: connecting, binding the compositor's
 * globals they need, and the time stamp of an input event. */
#ifndef HEXLIFE_TESTS_WAYLAND_CLIENT_H
#define HEXLIFE_TESTS_WAYLAND_CLIENT_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

/* A global to bind: its interface, and where the bound proxy goes (left NULL when the
 * compositor has none). */
struct Wanted {
    const struct wl_interface* interface;
    void** proxy;
};

struct WantedList {
    struct Wanted* items;
    int count;
};

static void BindWanted(void* data, struct wl_registry* registry, uint32_t name,
                       const char* interface, uint32_t version) {
    const struct WantedList* wanted = data;
    (void)version;
    for (int k = 0; k < wanted->count; ++k) {
        struct Wanted* item = &wanted->items[k];
        if (*item->proxy == NULL && strcmp(interface, item->interface->name) == 0)
            *item->proxy = wl_registry_bind(registry, name, item->interface, 1);
    }
}

static void IgnoreRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

/* Connects to the compositor WAYLAND_DISPLAY names and binds version 1 of each wanted global;
 * NULL, with a message, when there is no compositor. */
static struct wl_display* ConnectAndBind(const char* program, struct Wanted* items, int count) {
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "%s: no Wayland display\n", program);
        return NULL;
    }
    struct WantedList wanted = {items, count};
    static const struct wl_registry_listener listener = {BindWanted, IgnoreRemove};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &wanted);
    wl_display_roundtrip(display);
    /* The bound globals outlive the registry; no later event reaches the list on the stack. */
    wl_registry_destroy(registry);
    return display;
}

static uint32_t Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

#endif
