// SPDX-License-Identifier: MIT
// Starting and stopping the platform on a host.
#include "platform/Platform.h"

#include "platform/HandleSpace.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/Kernel.h"
#include "platform/progman/ProgmanStandIn.h"
#include "platform/resource_table.h"
#include "platform/user/Cursors.h"
#include "platform/user/User.h"

namespace platform {

namespace {
Host* g_host = nullptr;
}

Host& host() {
    return *g_host;
}

void set_host(Host* h) {
    g_host = h;
}

void start(Host& h) {
    set_host(&h);
    // Objects of an earlier platform must not keep handle values the new one hands out.
    gdi::shutdown();
    HandleSpace::the().reset();
    kernel::start(&program_resources());
    user::start_cursors();
    user::start_user();
}

void stop() {
    user::stop_user();
    user::stop_cursors();
    kernel::stop();
    gdi::shutdown();
}

HINSTANCE program_instance() {
    return kernel::program_instance();
}

HINSTANCE new_instance() {
    return kernel::new_instance();
}

void start_progman_stand_in() {
    progman::register_stand_in();
}

}  // namespace platform
