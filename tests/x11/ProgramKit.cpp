// The real tavirune executable as a child process of a test, and the frame pictures it
// should show, read from the program's own frame files.
#include "tests/x11/ProgramKit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/catalogue.h"

namespace tavirune::x11test {

Program::Program(const std::string& config_home, const std::string& log, bool with_display,
                 std::vector<std::string> arguments, const std::string& binary) {
    m_log = log;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("tavirune"));
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        int out = open((log + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
            dup2(out, STDOUT_FILENO);
        if (config_home.empty()) {
            unsetenv("XDG_CONFIG_HOME");
            unsetenv("HOME");
        } else {
            setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
            setenv("XDG_DATA_HOME", (config_home + "/data").c_str(), 1);
        }
        if (!with_display)
            unsetenv("DISPLAY");
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
}

Program::~Program() {
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> Program::wait_exit(std::chrono::milliseconds limit) {
    wait_until(
        [&] {
            int status = 0;
            if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status.has_value();
        },
        limit);
    return m_status;
}

void Program::signal(int signal_number) {
    kill(m_pid, signal_number);
}

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string Program::log() const {
    return file_text(m_log);
}

std::string Program::output() const {
    return file_text(m_log + ".out");
}

std::vector<Frame> frames_of(int row) {
    std::vector<Frame> frames;
    for (int k = 0; k < AnimTable[row].nFrames; ++k)
        frames.push_back(tavirune::test::ReadFramePicture(AnimTable[row].idFirstFrame + k));
    return frames;
}

// Black and white are themselves, transparent is transparent, and an inverted pixel is
// shown as either black or white.
bool shows(const CursorImage& shown, const Frame& frame) {
    if (shown.width != 32 || shown.height != 32 || shown.hot_x != frame.hot_x ||
        shown.hot_y != frame.hot_y)
        return false;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            bool a = (frame.and_mask[y * 4 + x / 8] >> (7 - x % 8)) & 1;
            bool o = (frame.xor_mask[y * 4 + x / 8] >> (7 - x % 8)) & 1;
            uint32_t p = shown.pixels[static_cast<size_t>(y * 32 + x)];
            bool ok = !a   ? p == (o ? 0xFFFFFFFFu : 0xFF000000u)
                      : !o ? (p >> 24) == 0
                           : p == 0xFFFFFFFFu || p == 0xFF000000u;
            if (!ok)
                return false;
        }
    }
    return true;
}

int frame_on_screen(const CursorImage& shown, const std::vector<Frame>& frames) {
    for (size_t k = 0; k < frames.size(); ++k) {
        if (shows(shown, frames[k]))
            return static_cast<int>(k);
    }
    return -1;
}

}  // namespace tavirune::x11test
