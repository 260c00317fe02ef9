// SPDX-License-Identifier: MIT
/* A pointer for a headless KWin: a Wayland client of KWin's fake-input protocol that moves the
   pointer where the tests say. Reads lines from standard input, "to X Y" (absolute, in
   logical pixels); answers "ok" on standard output once KWin has had the move. Prints
   "ready" once it may move the pointer. */
#include <stdio.h>
#include <string.h>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* fake_input;

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                                      version < 4 ? version : 4);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "kwin_fake_pointer: cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (fake_input == NULL) {
        fprintf(stderr, "kwin_fake_pointer: the compositor has no org_kde_kwin_fake_input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "tavirune tests", "moves the pointer");
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "kwin_fake_pointer: the compositor refused fake input\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    char line[256];
    while (fgets(line, sizeof line, stdin) != NULL) {
        double x = 0, y = 0;
        if (sscanf(line, "to %lf %lf", &x, &y) != 2) {
            printf("error unknown command\n");
            fflush(stdout);
            continue;
        }
        org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_double(x),
                                                        wl_fixed_from_double(y));
        if (wl_display_roundtrip(display) < 0) {
            printf("error the compositor went away\n");
            fflush(stdout);
            return 1;
        }
        printf("ok\n");
        fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
