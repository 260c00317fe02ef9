// Processes that the X11 tests start (the tavirune executable, real clients, window
// managers) and the program's frames as the tests expect to see them on screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ProgramFiles.h"
#include "tests/x11/TestDesk.h"

namespace tavirune::x11test {

// A child process with stdout and stderr in a log file and some variables of the
// environment set (an empty value unsets one); killed at the end if it still runs.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& log,
                 const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code, or 128 + the signal that ended it; nothing while it still runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    void signal(int signal_number);
    std::string log() const;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_log;
};

// The program running as a child process with its own config folder (none when empty) and
// a log of stderr.
class Program : public ChildProcess {
public:
    Program(const std::string& config_home, const std::string& log, bool with_display = true);
};

using Frame = tavirune::test::FramePicture;

// The frames of a catalogue row, from the program's own cursor files.
std::vector<Frame> frames_of(int row);
// The catalogue row of this name, or -1.
int row_named(const char* name);

// Black and white are themselves, transparent is transparent, and an inverted pixel is
// shown as either black or white.
bool shows(const CursorImage& shown, const Frame& frame);
// Which of the frames is on screen, or -1.
int frame_on_screen(const CursorImage& shown, const std::vector<Frame>& frames);

}  // namespace tavirune::x11test
