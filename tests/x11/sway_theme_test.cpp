// Theme mode under a real compositor: a headless sway draws its own pointer from the theme
// Tavirune selects, and from the user's theme again once Tavirune has ended. sway runs as an
// unprivileged user with its own runtime folder; a small Wayland client gives its seat a
// pointer; grim takes the screenshots, pointer included. Xvfb stands in for XWayland.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/catalogue.h"
#include "platform/gdi/Png.h"
#include "platform/posix/Process.h"
#include "tests/x11/ProgramKit.h"
#include "tests/x11/XvfbFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::gdi::Surface;
using platform::posix::run_tool;
using platform::posix::tool_on_path;
using tavirune::x11test::Frame;
using tavirune::x11test::frames_of;
using tavirune::x11test::kPatience;
using tavirune::x11test::Program;
using tavirune::x11test::wait_until;
using tavirune::x11test::XvfbTest;

constexpr int kBomb = 12;  // 21 frames; sway 1.7 shows frame 0 alone
constexpr uid_t kNobody = 65534;
constexpr int kWidth = 320, kHeight = 240;
// Far enough from the edges that the 72-pixel square read by around_pointer, from 68 to 139 on
// both axes, lies wholly on the 320 by 240 output.
constexpr int kPointerX = 100, kPointerY = 100;
constexpr const char* kUserTheme = "DMZ-White";

// A file that cannot be opened reads as an empty string, so polls and failure messages can call
// this without checking first.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_text(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the mode is set. Mode 0644 then lets the unprivileged user read it whatever the umask.
    std::ofstream(path, std::ios::trunc) << text;
    chmod(path.c_str(), 0644);
}

// The start of a command line that runs a program as the unprivileged user with only these
// variables.
std::vector<std::string> as_nobody(const std::vector<std::string>& environment) {
    // Order matters: setpriv changes the ids while still root, then env -i drops the inherited
    // environment. The caller appends its command after the variables, giving "setpriv ... env -i
    // A=1 program args".
    std::vector<std::string> argv = {"setpriv",
                                     "--reuid=" + std::to_string(kNobody),
                                     "--regid=" + std::to_string(kNobody),
                                     "--clear-groups",
                                     "env",
                                     "-i"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    return argv;
}

// A child running `command` as the unprivileged user with only these variables, its standard
// input and output on pipes of ours, its standard error in a log.
struct Child {
    // -1 marks what was never started or opened; the destructor skips those.
    pid_t pid = -1;
    int input = -1;
    int output = -1;

    Child(const std::vector<std::string>& environment, const std::vector<std::string>& command,
          const std::string& log, const std::string& cwd) {
        std::vector<std::string> argv = as_nobody(environment);
        argv.insert(argv.end(), command.begin(), command.end());
        // These pointers lead into the strings of argv, so argv must not change from here until
        // the exec.
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        int in[2], out[2];
        // Close-on-exec keeps these descriptors out of programs started later. The copies that
        // dup2 makes in the child do not carry the flag, so its standard input and output survive
        // the exec.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0)
                dup2(err, STDERR_FILENO);
            // _exit leaves the forked copy without running the test process's exit handlers or
            // flushing its buffered output a second time.
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            execvp(args[0], args.data());
            _exit(127);
        }
        // The child's ends are closed here so that hear() meets end of file once the child is
        // gone; with out[1] still open in this process, the pipe would never report it.
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
    }
    // Closing the pipes first gives a child that reads its input an end of file; SIGTERM follows,
    // and SIGKILL only after kPatience. The pid check matters, since kill with -1 would signal
    // every process it may reach.
    ~Child() {
        if (input >= 0)
            close(input);
        if (output >= 0)
            close(output);
        if (pid > 0) {
            kill(pid, SIGTERM);
            // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has been
            // reaped, so no zombie is left behind.
            if (!wait_until([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, kPatience)) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }

    void say(const std::string& line) {
        std::string text = line + "\n";
        ssize_t written = write(input, text.data(), text.size());
        (void)written;
    }
    // The next line the child writes, or nothing when none comes in time.
    std::optional<std::string> hear() {
        // Reading one byte at a time takes nothing beyond the newline, so a following line stays
        // in the pipe for the next call.
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            // Short waits of 100 ms let the loop look at the deadline again even if the child
            // stays silent.
            pollfd fd{output, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0)
                continue;
            char c = 0;
            // End of file or a read error gives nothing at once, and an unfinished line is
            // dropped.
            if (read(output, &c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                return line;
            line += c;
        }
        return std::nullopt;
    }
};

// Sway has to be up before the pointer client, which needs the Wayland socket name found in sway's
// runtime folder; teardown goes the other way.
class SwayThemeTest : public XvfbTest {
protected:
    void SetUp() override {
        // The requirements are checked before the base class sets up, so a skip here comes before
        // any of its work.
        if (geteuid() != 0)
            GTEST_SKIP() << "sway is run as another user, which needs root";
        for (const char* tool : {"sway", "swaymsg", "grim", "setpriv"}) {
            if (!tool_on_path(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        if (!fs::exists("/usr/bin/python3") ||
            !fs::exists(std::string("/usr/share/icons/") + kUserTheme))
            GTEST_SKIP() << "Debian's python3 or the DMZ cursor themes are not installed";
        XvfbTest::SetUp();
        // A skip or fatal assertion in the base SetUp returns only from that function, so it has
        // to be looked for here.
        if (IsSkipped() || HasFatalFailure())
            return;

        // mkdtemp writes the chosen name over the X's, hence a writable array and not a string
        // literal.
        char base_template[] = "/tmp/tavirune-sway-XXXXXX";
        ASSERT_NE(mkdtemp(base_template), nullptr);
        base = base_template;
        // mkdtemp creates the folder with mode 0700, which would keep the unprivileged user from
        // reaching anything beneath it.
        chmod(base.c_str(), 0755);
        run = base + "/run";
        fs::create_directories(run);
        fs::create_directories(base + "/home");
        ASSERT_EQ(chown(run.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown((base + "/home").c_str(), kNobody, kNobody), 0);
        // A runtime folder is expected to belong to its user and be closed to others.
        chmod(run.c_str(), 0700);
        config = base + "/config";
        fs::create_directories(config + "/tavirune");
        icons = config + "/data/icons";
        fs::create_directories(icons);
        // The user's sway configuration includes Tavirune's file, which names their theme.
        include = config + "/tavirune/sway-cursor.conf";
        // Kept in a member because the test later compares the file with this exact text, both to
        // see it change and to see it restored.
        user_include = std::string("seat * xcursor_theme ") + kUserTheme + " 24\n";
        write_text(include, user_include);
        // The fallback seat takes input devices that no other seat claims, so the virtual pointer
        // lands on seat0.
        write_text(base + "/sway.conf", "output HEADLESS-1 resolution " + std::to_string(kWidth) +
                                            "x" + std::to_string(kHeight) +
                                            "\nseat seat0 fallback true\ninclude " + include +
                                            "\n");

        // The headless backend needs no screen, and the libinput setting lets sway start with no
        // input devices. XCURSOR_PATH lists the test's icons folder first, so themes written there
        // can be found beside the installed ones.
        sway = std::make_unique<Child>(
            std::vector<std::string>{"HOME=" + base + "/home", "XDG_RUNTIME_DIR=" + run,
                                     "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                     "XCURSOR_PATH=" + icons + ":/usr/share/icons",
                                     "PATH=/usr/bin:/bin"},
            std::vector<std::string>{"sway", "-c", base + "/sway.conf"}, dir + "/sway.log", base);
        ASSERT_TRUE(wait_until(
            [&] {
                // With an error code, a folder that cannot be read yields no entries instead of
                // throwing, and the next poll tries again.
                std::error_code ec;
                for (const auto& entry : fs::directory_iterator(run, ec)) {
                    std::string name = entry.path().filename().string();
                    // The names depend on the running sway, so they are matched by prefix.
                    // Refusing a dot keeps "wayland-1" and passes over "wayland-1.lock".
                    if (name.rfind("sway-ipc.", 0) == 0)
                        swaysock = entry.path().string();
                    else if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                        wayland = name;
                }
                return !swaysock.empty() && !wayland.empty();
            },
            kPatience))
            << read_text(dir + "/sway.log");

        pointer = std::make_unique<Child>(
            client_environment(),
            std::vector<std::string>{
                "/usr/bin/python3",
                std::string(TAVIRUNE_SOURCE_DIR) + "/tests/wayland/virtual_pointer.py",
                std::to_string(kWidth), std::to_string(kHeight)},
            dir + "/pointer.log", base);
        // No command is sent until the client reports itself ready.
        ASSERT_EQ(pointer->hear(), std::optional<std::string>("ready"))
            << read_text(dir + "/pointer.log");
        move_pointer(kPointerX, kPointerY);
    }

    // Also runs after a skipped SetUp, when both pointers are null and base is empty. The folder
    // goes only after both children have ended, as they use files in it.
    void TearDown() override {
        pointer.reset();
        sway.reset();
        if (!base.empty())
            fs::remove_all(base);
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "SWAYSOCK"})
            unsetenv(name);
        XvfbTest::TearDown();
    }

    std::vector<std::string> client_environment() const {
        return {"XDG_RUNTIME_DIR=" + run, "WAYLAND_DISPLAY=" + wayland, "PATH=/usr/bin:/bin"};
    }

    void move_pointer(int x, int y) {
        // Each command is paired with its answer; an unread "moved" would be taken for the reply
        // to the next one.
        pointer->say("move " + std::to_string(x) + " " + std::to_string(y));
        EXPECT_EQ(pointer->hear(), std::optional<std::string>("moved"));
    }

    // The screen with sway's pointer on it, kept as `name`.png in the test's folder.
    std::optional<Surface> screenshot(const std::string& name) {
        std::vector<std::string> argv = as_nobody(client_environment());
        // The -c option includes the pointer in the picture, and the final dash sends the PNG to
        // standard output, where run_tool collects it.
        argv.insert(argv.end(), {"grim", "-c", "-"});
        platform::posix::ToolResult shot = run_tool(argv);
        if (!shot.ok())
            return std::nullopt;
        std::string path = dir + "/" + name + ".png";
        std::ofstream(path, std::ios::binary) << shot.output;
        return platform::gdi::read_png(path);
    }

    // The pointer drawn again where it is (sway draws a new theme's picture when it moves).
    std::optional<Surface> fresh_screenshot(const std::string& name) {
        // Going to (101, 101) and back makes two real movements yet ends where the comparisons
        // expect the pointer.
        move_pointer(kPointerX + 1, kPointerY + 1);
        move_pointer(kPointerX, kPointerY);
        return screenshot(name);
    }

    std::string base, run, config, icons, include, user_include, swaysock, wayland;
    std::unique_ptr<Child> sway;
    std::unique_ptr<Child> pointer;
};

// The top byte is masked off so that only colour is compared. Places outside the surface count as
// 0, so the result always has size * size entries.
std::vector<uint32_t> crop(const Surface& surface, int x0, int y0, int size) {
    std::vector<uint32_t> pixels;
    for (int y = y0; y < y0 + size; ++y) {
        for (int x = x0; x < x0 + size; ++x)
            pixels.push_back(surface.contains(x, y) ? surface.pixel(x, y) & 0xFFFFFF : 0);
    }
    return pixels;
}

std::vector<uint32_t> around_pointer(const Surface& surface) {
    return crop(surface, kPointerX - 32, kPointerY - 32, 72);
}

// Whether the frame's opaque pixels are on screen with its hot spot at the pointer, give or
// take a pixel: black where the frame is black, white where it is white.
bool frame_at_pointer(const Surface& surface, const Frame& frame) {
    // Nine offsets are tried, and one must fit every opaque pixel; the first mismatch clears `all`
    // and ends both inner loops.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            bool all = true;
            int opaque = 0;
            for (int y = 0; y < 32 && all; ++y) {
                for (int x = 0; x < 32 && all; ++x) {
                    // A set AND bit marks a transparent pixel, where the background may have any
                    // colour.
                    if (frame.and_bit(x, y))
                        continue;
                    ++opaque;
                    // With a hot spot of (5, 7) and no offset, frame pixel (5, 7) falls on the
                    // pointer at (100, 100) and pixel (0, 0) on (95, 93).
                    int sx = kPointerX - frame.hot_x + x + dx,
                        sy = kPointerY - frame.hot_y + y + dy;
                    uint32_t want = frame.xor_bit(x, y) ? 0xFFFFFFu : 0u;
                    all = surface.contains(sx, sy) && (surface.pixel(sx, sy) & 0xFFFFFF) == want;
                }
            }
            // Without the count, a wholly transparent frame would match any screen.
            if (all && opaque > 0)
                return true;
        }
    }
    return false;
}

TEST_F(SwayThemeTest, SwaysOwnPointerShowsOurPictureWhileWeRunAndTheUsersThemeAfter) {
    std::optional<Surface> before = fresh_screenshot("before");
    ASSERT_TRUE(before) << "grim took no screenshot";
    Frame bomb = frames_of(kBomb)[0];
    // If the frame already matched here, finding it later would prove nothing.
    ASSERT_FALSE(frame_at_pointer(*before, bomb));

    // Set before the program is constructed, using the socket names found in SetUp.
    setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "sway", 1);
    setenv("SWAYSOCK", swaysock.c_str(), 1);
    setenv("XCURSOR_THEME", kUserTheme, 1);
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    Program program(config, dir + "/tavirune.log");
    ASSERT_TRUE(wait_until([&] { return read_text(include) != user_include; }, kPatience))
        << program.log();
    // rfind from position 0 tests for a prefix, so whatever follows the dash in the theme name is
    // left open.
    EXPECT_EQ(read_text(include).rfind("seat * xcursor_theme Tavirune-", 0), 0u)
        << read_text(include);
    std::optional<Surface> during;
    // A new screenshot is taken on each try, since sway may need a moment to take up the theme
    // after the file changes.
    EXPECT_TRUE(wait_until(
        [&] {
            during = fresh_screenshot("during");
            return during && frame_at_pointer(*during, bomb);
        },
        kPatience))
        << "sway's pointer does not show frame 0 of the Bomb; " << program.log();

    program.signal(SIGTERM);
    // The file is read only after the exit, so the user's line must be back by the time the
    // program has ended.
    ASSERT_EQ(program.wait_exit(kPatience), std::optional<int>(0)) << program.log();
    EXPECT_EQ(read_text(include), user_include);
    // Only the square around the pointer is compared, pixel for pixel, with the picture taken
    // before the program ran.
    std::vector<uint32_t> user_pointer = around_pointer(*before);
    std::optional<Surface> after;
    EXPECT_TRUE(wait_until(
        [&] {
            after = fresh_screenshot("after");
            return after && around_pointer(*after) == user_pointer;
        },
        kPatience))
        << "sway's pointer is not the user's again";
    std::error_code ec;
    // On an error is_empty returns false, so an icons folder that has vanished fails the check
    // too.
    EXPECT_TRUE(fs::is_empty(icons, ec)) << "a theme folder of ours stays";
}

}  // namespace
