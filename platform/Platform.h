// SPDX-License-Identifier: MIT
// Starting and stopping the platform on a host: what a start-up (the X11 program's main, the
// simulated desktop's test and demo runs) does around WinMain.
#pragma once

#include "platform/Host.h"

namespace platform {

// Makes a fresh platform on the host: handles, the program's resources and instance, the
// standard cursors, the window manager. The host must outlive the platform.
void start(Host& host);
// Frees everything the platform holds.
void stop();

// The program's instance, for WinMain's hInstance.
HINSTANCE program_instance();
// Another instance handle: a second copy's hPrevInstance, or another program on the desktop.
HINSTANCE new_instance();

// Serves the Startup group to the program on a desktop without a Program Manager: a "PROGMAN"
// DDE server that turns the group's items into the desktop's autostart entries.
void start_progman_stand_in();

}  // namespace platform
