// Processes that the X11 tests start and the program's frames as they show on screen.
#include "tests/x11/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/catalogue.h"

namespace tavirune::x11test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& log,
                           const std::vector<std::pair<std::string, std::string>>& environment)
    : m_log(log) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        for (const auto& [name, value] : environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        execv(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit) {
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

void ChildProcess::signal(int signal_number) {
    kill(m_pid, signal_number);
}

std::string ChildProcess::log() const {
    std::ifstream in(m_log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

std::vector<std::pair<std::string, std::string>> program_environment(const std::string& config_home,
                                                                     bool with_display) {
    std::vector<std::pair<std::string, std::string>> environment;
    if (config_home.empty()) {
        environment = {{"XDG_CONFIG_HOME", ""}, {"HOME", ""}};
    } else {
        environment = {{"XDG_CONFIG_HOME", config_home}, {"XDG_DATA_HOME", config_home + "/data"}};
    }
    if (!with_display)
        environment.emplace_back("DISPLAY", "");
    return environment;
}

}  // namespace

Program::Program(const std::string& config_home, const std::string& log, bool with_display)
    : ChildProcess({TAVIRUNE_BINARY, "--ignored", "arguments"}, log,
                   program_environment(config_home, with_display)) {}

std::vector<Frame> frames_of(int row) {
    std::vector<Frame> frames;
    for (int k = 0; k < AnimTable[row].nFrames; ++k)
        frames.push_back(tavirune::test::ReadFramePicture(AnimTable[row].idFirstFrame + k));
    return frames;
}

int row_named(const char* name) {
    for (int row = 0; row < NUM_ANIMS; ++row) {
        if (std::strcmp(AnimTable[row].lpszName, name) == 0)
            return row;
    }
    return -1;
}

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
