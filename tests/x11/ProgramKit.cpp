// The real tavirune executable as a child process of a test, and the frame pictures it
// should show, read from the program's own frame files.
#include "tests/x11/ProgramKit.h"

#include <fstream>
#include <iterator>

#include "engine/catalogue.h"

namespace tavirune::x11test {

namespace {

std::vector<std::pair<std::string, std::string>> program_environment(const std::string& config_home,
                                                                     bool with_display) {
    std::vector<std::pair<std::string, std::string>> environment;
    if (config_home.empty())
        environment = {{"XDG_CONFIG_HOME", ""}, {"HOME", ""}};
    else
        environment = {{"XDG_CONFIG_HOME", config_home}, {"XDG_DATA_HOME", config_home + "/data"}};
    if (!with_display)
        environment.emplace_back("DISPLAY", "");
    return environment;
}

std::vector<std::string> with_binary(const std::string& binary,
                                     std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), binary);
    return arguments;
}

}  // namespace

Program::Program(const std::string& config_home, const std::string& log, bool with_display,
                 std::vector<std::string> arguments, const std::string& binary)
    : m_log(log),
      m_process(with_binary(binary, std::move(arguments)), log,
                program_environment(config_home, with_display), log + ".out") {}

std::string Program::output() const {
    std::ifstream in(m_log + ".out");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
