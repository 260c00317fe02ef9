// SPDX-License-Identifier: MIT
// The real tavirune executable as a child process of a test, and the frame pictures it
// should show, read from the program's own frame files.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ProgramFiles.h"
#include "tests/x11/ProgramRun.h"
#include "tests/x11/TestDesk.h"

namespace tavirune::x11test {

// The program running as a child process with its own config folder (none when empty),
// XDG_DATA_HOME beside it, a log of stderr and one of stdout (log + ".out"). A plain start
// has no arguments, as a desktop starts it; `binary` is another copy of the executable (an
// installed one).
class Program {
public:
    Program(const std::string& config_home, const std::string& log, bool with_display = true,
            std::vector<std::string> arguments = {}, const std::string& binary = TAVIRUNE_BINARY);
    // The program in a user's session: exactly these variables, none of the test's own (no
    // XDG_CONFIG_HOME, XDG_DATA_HOME or XCURSOR_PATH unless the session has them).
    Program(const Variables& session, const std::string& log,
            std::vector<std::string> arguments = {});

    // The exit code, or 128 + the signal that ended it; nothing while it still runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        return m_process.wait_exit(limit);
    }
    void signal(int signal_number) { m_process.signal(signal_number); }
    pid_t pid() const { return m_process.pid(); }
    std::string log() const { return m_process.log(); }
    std::string output() const;

private:
    std::string m_log;
    ChildProcess m_process;
};

// The program's settings window, mapped from its icon (no window manager restores it) and
// painted; 0 when it does not show in time.
unsigned long open_settings_window(TestDesk& desk);
// Clicks a catalogue row in the replacement list, found from the selected row's highlight
// (the rows' height is the font's, and the list may be scrolled); false when the highlight
// does not show or the row is not in view.
bool click_replacement_row(TestDesk& desk, unsigned long window, int selected_row, int row);

// A frame picture of the program, top row first.
using Frame = tavirune::test::FramePicture;

// The frames of a catalogue row, from res/frames.
std::vector<Frame> frames_of(int row);

// Whether a 32x32 picture shows the frame: black and white are themselves, transparent is
// transparent, and an inverted pixel is shown as either black or white.
bool shows(const CursorImage& shown, const Frame& frame);

// The frame of these that the picture shows, or -1.
int frame_on_screen(const CursorImage& shown, const std::vector<Frame>& frames);

}  // namespace tavirune::x11test
