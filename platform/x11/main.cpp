// SPDX-License-Identifier: MIT
// The tavirune executable: the program on the X11 desktop, and the few options of its command
// line (see tavirune(1)). main() is the host's start-up; the program's own entry point is
// WinMain (docs/ARCHITECTURE.md).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/x11/CommandLine.h"
#include "platform/cursortheme/DesktopTheme.h"
#include "platform/cursortheme/ExportTheme.h"
#include "platform/posix/Process.h"
#include "platform/posix/WindowsDirectory.h"
#include "platform/x11/X11Desktop.h"

namespace {

using platform::x11::CommandOption;
using platform::x11::X11Desktop;

// Exit codes besides the program's own 0, as the manual page lists them.
constexpr int kExitConnectionLost = 1;
constexpr int kExitUsage = 2;  // a command line that cannot be read
constexpr int kExitOtherCopyRuns = 4;
// The desktop's cursor theme setting could not be put back; its record stays for the next
// start and --restore.
constexpr int kExitThemeSettingKept = 5;
// No X display to run on: DISPLAY unset, or the display cannot be opened.
constexpr int kExitNoDisplay = 6;
// What an option prints is its answer: output that could not be written (a full disk, a
// closed standard output) fails the option, as a theme that --export-theme could not write.
constexpr int kExitOutputNotWritten = 1;

int print_help(const std::string&);
int print_version(const std::string&);
int restore_cursors(const std::string&);

const CommandOption kOptions[] = {
    {"--help", nullptr, "show this help and exit", print_help},
    {"--version", nullptr, "show the version and exit", print_version},
    {"--restore", nullptr, "put back what a killed run left, and exit", restore_cursors},
    // Needs no display: the saved choices as a cursor theme in DIR; 0, or 1 with the reason.
    {"--export-theme", "DIR", "save the choices as a cursor theme in DIR and exit",
     platform::cursortheme::export_theme},
};

int print_help(const std::string&) {
    std::fputs(platform::x11::usage_text(kOptions).c_str(), stdout);
    return 0;
}

int print_version(const std::string&) {
    std::printf("tavirune %s\n", TAVIRUNE_VERSION);
    return 0;
}

std::unique_ptr<X11Desktop> open_desktop() {
    std::string error;
    std::unique_ptr<X11Desktop> desktop = X11Desktop::open(&error);
    if (!desktop)
        std::fprintf(stderr, "tavirune: %s\n", error.c_str());
    return desktop;
}

// What a run that was killed left on the desktop is put back: the desktop's cursor theme
// setting (theme mode, no display needed) and the X cursors. A running copy's cursors are its
// own: it puts them back when it ends.
int restore_cursors(const std::string&) {
    using platform::cursortheme::Recovery;
    Recovery theme = Recovery::kNothing;
    if (std::optional<std::string> settings = platform::posix::windows_directory())
        theme = platform::cursortheme::recover_theme(*settings);
    int theme_code = theme == Recovery::kFailed      ? kExitThemeSettingKept
                     : theme == Recovery::kOtherCopy ? kExitOtherCopyRuns
                                                     : 0;
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || display[0] == '\0') && theme != Recovery::kNothing)
        return theme_code;
    std::unique_ptr<X11Desktop> desktop = open_desktop();
    if (!desktop)
        return kExitNoDisplay;
    if (!desktop->first_copy()) {
        std::fprintf(stderr,
                     "tavirune: another copy is running and keeps its cursors until it ends\n");
        return kExitOtherCopyRuns;
    }
    desktop->restore_cursors();
    bool lost = desktop->connection_lost();
    desktop->finish();
    return lost ? kExitConnectionLost : theme_code;
}

int run_program() {
    std::unique_ptr<X11Desktop> desktop = open_desktop();
    if (!desktop)
        return kExitNoDisplay;
    // A later copy only brings the first one forward: it changes no cursor and makes no
    // window or file of its own.
    bool first = desktop->first_copy();
    if (first)
        desktop->start_first_copy();

    platform::start(*desktop);
    platform::start_progman_stand_in();
    HINSTANCE hPrevInstance = first ? 0 : platform::new_instance();
    // The program itself is given no command line.
    char szCmdLine[] = "";
    // Started the way the Startup group starts it: minimised and not activated, so that it
    // sits as an icon (an iconified window on the task list) while the cursors animate.
    int result =
        WinMain(platform::program_instance(), hPrevInstance, szCmdLine, SW_SHOWMINNOACTIVE);
    platform::stop();

    bool lost = desktop->connection_lost();
    desktop->finish();
    if (lost)
        return kExitConnectionLost;
    return result == 0 && desktop->theme_setting_kept() ? kExitThemeSettingKept : result;
}

// The option's exit code, once everything it printed has reached the standard output.
int with_output_written(int code) {
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    int error = errno;
    if (flushed && !std::ferror(stdout))
        return code;
    if (flushed || error == 0)
        std::fprintf(stderr, "tavirune: cannot write the output\n");
    else
        std::fprintf(stderr, "tavirune: cannot write the output: %s\n", std::strerror(error));
    return code == 0 ? kExitOutputNotWritten : code;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything makes a descriptor: a closed standard stream must not lend its number to
    // a pipe that a desktop tool is then given as its own.
    platform::posix::open_standard_streams();
    platform::x11::CommandChoice choice = platform::x11::parse_command_line(kOptions, argc, argv);
    if (!choice.error.empty()) {
        std::fprintf(stderr, "tavirune: %s\n%s", choice.error.c_str(),
                     platform::x11::usage_text(kOptions).c_str());
        return kExitUsage;
    }
    if (choice.option != nullptr)
        return with_output_written(choice.option->run(choice.argument));
    return run_program();
}
