// SPDX-License-Identifier: MIT
// The real tavirune executable as a child process of a test, and the frame pictures it
// should show, read from the program's own frame files.
#include "tests/x11/ProgramKit.h"

#include <fstream>
#include <iterator>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "engine/catalogue.h"

namespace tavirune::x11test {

namespace {

Variables program_environment(const std::string& config_home, bool with_display) {
    Variables environment;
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

Program::Program(const Variables& session, const std::string& log,
                 std::vector<std::string> arguments)
    : m_log(log), m_process([&] {
          ChildSetup setup(with_binary(TAVIRUNE_BINARY, std::move(arguments)), log);
          setup.out_log = log + ".out";
          setup.environment = session;
          setup.base = Environment::kOnly;
          return setup;
      }()) {}

std::string Program::output() const {
    std::ifstream in(m_log + ".out");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// The settings window's layout: the client area below the 18-pixel menu bar, the replacement
// list at (12, 81) in it, 140 pixels high, with a one-pixel border.
constexpr int kMenuBarHeight = 18;
constexpr int kListLeft = 12, kListTop = 81, kListHeight = 140, kListBorder = 1;

}  // namespace

unsigned long open_settings_window(TestDesk& desk) {
    unsigned long window = 0;
    if (!wait_until([&] { return (window = desk.find_window("TaviRune", "Tavirune")) != 0; },
                    kPatience))
        return 0;
    XMapWindow(desk.display(), window);
    XSync(desk.display(), False);
    // Once the program has painted its restored window, the list's white shows.
    bool painted = wait_until(
        [&] {
            XImage* image = XGetImage(desk.display(), window, kListLeft + 4,
                                      kMenuBarHeight + kListTop + 3, 1, 1, AllPlanes, ZPixmap);
            if (image == nullptr)
                return false;
            unsigned long pixel = XGetPixel(image, 0, 0);
            XDestroyImage(image);
            return (pixel & 0xFFFFFF) == 0xFFFFFF;
        },
        kPatience);
    return painted ? window : 0;
}

bool click_replacement_row(TestDesk& desk, unsigned long window, int selected_row, int row) {
    // The highlight is the band of the list's left margin (left of any text) that is not
    // the list's white.
    platform::gdi::Surface shown = desk.screenshot(window);
    int x = kListLeft + kListBorder + 1;
    int first = kMenuBarHeight + kListTop + kListBorder;
    int last = kMenuBarHeight + kListTop + kListHeight - kListBorder;
    int top = -1, bottom = -1;
    for (int y = first; y < last && shown.contains(x, y); ++y) {
        bool white = (shown.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        if (!white && top < 0)
            top = y;
        if (white && top >= 0) {
            bottom = y;
            break;
        }
    }
    if (top >= 0 && bottom < 0)
        bottom = last;  // the last row in view, perhaps cut: the rows above are still found
    if (top < 0 || bottom <= top)
        return false;
    int height = bottom - top;
    int y = top + (row - selected_row) * height + height / 2;
    if (y < first || y >= last)
        return false;
    int left = 0, upper = 0;
    desk.position(window, &left, &upper);
    desk.move_pointer(left + kListLeft + 48, upper + y);
    desk.button(1, true);
    desk.button(1, false);
    return true;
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
