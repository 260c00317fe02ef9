// Starting and stopping the platform on a host.
#pragma once

#include "platform/Host.h"

namespace platform {

// Makes a fresh platform on the host: handles, the program's resources and instance, the
// standard cursors, the window manager. The host must outlive the platform.
void start(Host& host);
// Frees everything the platform holds.
void stop();

}  // namespace platform
