// SPDX-License-Identifier: MIT
// The wakeup benchmark's floor: an X client that only wakes 20 times a second, a poll on its
// connection with a deadline 50 ms on and nothing else, until SIGTERM. What a program that
// keeps a 20 Hz timer on an X display costs at the least.
//
//   tavirune_bare_loop
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdint>
#include <cstdio>

#include <X11/Xlib.h>

namespace {

volatile sig_atomic_t g_ending = 0;

void on_term(int) {
    g_ending = 1;
}

uint64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace

int main(int, char** argv) {
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = on_term;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    uint64_t deadline = now_ms() + 50;
    while (!g_ending) {
        uint64_t now = now_ms();
        if (now >= deadline) {
            deadline += 50;
            continue;
        }
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(deadline - now));
    }
    XCloseDisplay(dpy);
    return 0;
}
