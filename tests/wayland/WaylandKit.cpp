// SPDX-License-Identifier: MIT
// What the tests of Wayland sessions share: scratch folders, a session bus, the pointer in a
// screenshot.
#include "tests/wayland/WaylandKit.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/Png.h"
#include "tests/x11/TestDesk.h"

namespace tavirune::waylandtest {

namespace {

namespace fs = std::filesystem;
using tavirune::x11test::ChildSetup;
using tavirune::x11test::Environment;
using tavirune::x11test::kPatience;
using tavirune::x11test::Pipes;
using tavirune::x11test::wait_until;

// Side of the compared square in screen pixels. It runs from x - 32 to x + 31, so (x, y) itself
// lands at column 32 of row 32.
constexpr int kSquare = 64;

// The mount points at or below path, as /proc/self/mountinfo lists them.
std::vector<std::string> mounts_below(const std::string& path) {
    std::vector<std::string> found;
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        // The slash after path keeps a sibling such as /tmp/a-10 from counting as below /tmp/a-1.
        if (point == path || point.rfind(path + "/", 0) == 0)
            found.push_back(point);
    }
    return found;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& tag) {
    std::string pattern = "/tmp/tavirune-" + tag + "-XXXXXX";
    // mkdtemp fills in the X's inside pattern itself. When it fails, m_path stays empty, and the
    // destructor then has nothing to remove.
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    m_path = pattern;
    // mkdtemp makes the folder with mode 0700, which would shut other users out.
    chmod(m_path.c_str(), 0755);
}

ScratchFolder::~ScratchFolder() {
    if (m_path.empty())
        return;
    // A FUSE folder goes when its server ends; one that stays is let go lazily.
    if (!wait_until([&] { return mounts_below(m_path).empty(); }, std::chrono::seconds(5))) {
        // Detaching takes even a busy mount out of the tree at once, so that remove_all below does
        // not walk into it.
        for (const std::string& point : mounts_below(m_path))
            umount2(point.c_str(), MNT_DETACH);
    }
    // With an error code, a removal that fails does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

bool make_folder_for(const std::string& path, std::optional<User> user, unsigned mode) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The mode is set explicitly because create_directories leaves it to the umask, and a folder
    // that was there already gets it too.
    if (ec || chmod(path.c_str(), mode) != 0)
        return false;
    return !user || chown(path.c_str(), user->uid, user->gid) == 0;
}

SessionBus::SessionBus(const Variables& environment, const std::string& log,
                       std::optional<User> user) {
    // The shell tells the bus's address and waits for its input to end; the session ends
    // with it.
    ChildSetup setup({"dbus-run-session", "--", "sh", "-c",
                      "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat > /dev/null"},
                     log);
    setup.environment = environment;
    setup.base = Environment::kOnly;
    setup.user = user;
    // The address comes back through the output pipe, while the open input pipe keeps cat, and
    // with it the bus, alive.
    setup.pipes = Pipes::kBoth;
    m_process = std::make_unique<ChildProcess>(setup);
    // Silence, or a line that is not a unix: address, leaves m_address empty, which is what ok()
    // reports.
    std::optional<std::string> address = m_process->hear(kPatience);
    if (address && address->rfind("unix:", 0) == 0)
        m_address = *address;
}

std::vector<uint32_t> square_around(const Surface& shot, int x, int y) {
    std::vector<uint32_t> pixels;
    for (int sy = y - kSquare / 2; sy < y + kSquare / 2; ++sy) {
        for (int sx = x - kSquare / 2; sx < x + kSquare / 2; ++sx)
            pixels.push_back(shot.contains(sx, sy) ? shot.pixel(sx, sy) & 0xFFFFFF : 0);
    }
    return pixels;
}

bool plain_around(const Surface& bare, int x, int y) {
    // Off-screen pixels come back as 0, so a place too near the screen's edge is not plain: at x =
    // 31 the square starts at -1.
    for (uint32_t pixel : square_around(bare, x, y)) {
        if (pixel == 0 || pixel == 0xFFFFFF)
            return false;
    }
    return true;
}

// Tries the frames in order and returns the first whose 32x32 pixels all fit, so of two identical
// frames the lower index is reported.
int frame_at(const Surface& shot, const Surface& bare, const std::vector<Frame>& frames, int x,
             int y) {
    for (size_t k = 0; k < frames.size(); ++k) {
        const Frame& frame = frames[k];
        bool all = true;
        for (int fy = 0; fy < 32 && all; ++fy) {
            for (int fx = 0; fx < 32 && all; ++fx) {
                // With the hot spot at (5, 3) and the pointer at (100, 100), frame pixel (0, 0) is
                // looked up at (95, 97). A frame that reaches off the screen never matches.
                int sx = x - frame.hot_x + fx, sy = y - frame.hot_y + fy;
                if (!shot.contains(sx, sy) || !bare.contains(sx, sy)) {
                    all = false;
                    break;
                }
                uint32_t shown = shot.pixel(sx, sy) & 0xFFFFFF;
                bool and_bit = frame.and_bit(fx, fy), xor_bit = frame.xor_bit(fx, fy);
                // A clear AND bit means a solid pixel, white or black by its XOR bit; AND alone
                // lets the background through; both bits set invert it.
                if (!and_bit)
                    all = shown == (xor_bit ? 0xFFFFFFu : 0u);
                else if (!xor_bit)
                    all = shown == (bare.pixel(sx, sy) & 0xFFFFFF);
                else
                    all = shown == 0xFFFFFFu || shown == 0u;
            }
        }
        if (all)
            return static_cast<int>(k);
    }
    return -1;
}

bool save_pointer_strip(const std::vector<Surface>& shots, int x, int y, const std::string& path) {
    constexpr int kScale = 4, kGap = 4;
    // Three shots give 3 * 260 - 4 = 776 pixels, with no gap after the last. No shots would give
    // -4, hence the minimum of 1 below.
    int width = static_cast<int>(shots.size()) * (kSquare * kScale + kGap) - kGap;
    Surface strip(std::max(width, 1), kSquare * kScale, Surface::Format::Rgb);
    // Grey first, so that the gaps between the squares stand out from black and white pointer
    // pixels.
    for (int py = 0; py < strip.height(); ++py) {
        for (int px = 0; px < strip.width(); ++px)
            strip.set_pixel(px, py, 0x808080);
    }
    for (size_t i = 0; i < shots.size(); ++i) {
        std::vector<uint32_t> square = square_around(shots[i], x, y);
        int left = static_cast<int>(i) * (kSquare * kScale + kGap);
        for (int py = 0; py < kSquare * kScale; ++py) {
            // Dividing by the scale repeats each source pixel as a 4x4 block: px = 5, py = 9 reads
            // column 1 of row 2, index 129.
            for (int px = 0; px < kSquare * kScale; ++px)
                strip.set_pixel(left + px, py,
                                square[static_cast<size_t>((py / kScale) * kSquare + px / kScale)]);
        }
    }
    return platform::gdi::write_png(strip, path);
}

}  // namespace tavirune::waylandtest
