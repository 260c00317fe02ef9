// The tavirune executable: the program on the X11 desktop. main() is the host's start-up; the
// program's own entry point is WinMain (docs/ARCHITECTURE.md).
#include <cstdio>

#include "platform/Platform.h"
#include "platform/x11/X11Desktop.h"

// The command line is ignored, as the program ignores its own.
int main() {
    std::string error;
    std::unique_ptr<platform::x11::X11Desktop> desktop = platform::x11::X11Desktop::open(&error);
    if (!desktop) {
        std::fprintf(stderr, "tavirune: %s\n", error.c_str());
        return 2;
    }
    // A later copy only brings the first one forward: it changes no cursor and makes no
    // window or file of its own.
    bool first = desktop->first_copy();
    if (first)
        desktop->start_first_copy();

    platform::start(*desktop);
    platform::start_progman_stand_in();
    HINSTANCE hPrevInstance = first ? 0 : platform::new_instance();
    char szCmdLine[] = "";
    // Started the way the Startup group starts it: minimised and not activated, so that it
    // sits as an icon (an iconified window on the task list) while the cursors animate.
    int result =
        WinMain(platform::program_instance(), hPrevInstance, szCmdLine, SW_SHOWMINNOACTIVE);
    platform::stop();

    bool lost = desktop->connection_lost();
    desktop->finish();
    return lost ? 1 : result;
}
