// The tavirune executable: the program on the X11 desktop. main() is the host's start-up; the
// program's own entry point is WinMain (docs/ARCHITECTURE.md).
#include <cstdio>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "platform/x11/ThemeWriter.h"
#include "platform/x11/X11Desktop.h"

// `--export-theme DIR` writes the saved choices as a cursor theme and ends; it needs no
// display. Nothing when the command line asks for something else.
static std::optional<int> run_export_theme(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "--export-theme")
        return std::nullopt;
    if (argc != 3) {
        std::fprintf(stderr, "tavirune: usage: tavirune --export-theme DIR\n");
        return 1;
    }
    return platform::x11::export_theme(argv[2]);
}

// Any other command line is ignored, as the program ignores its own.
int main(int argc, char** argv) {
    if (std::optional<int> exported = run_export_theme(argc, argv))
        return *exported;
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
