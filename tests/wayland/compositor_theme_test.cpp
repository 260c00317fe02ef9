// SPDX-License-Identifier: MIT
// Theme mode under real compositors: GNOME Shell 43 and KWin 5.27, headless, draw their own
// pointer from the theme Tavirune writes to ~/.icons and selects through the desktop's own
// setting, and the user's pointer again, pixel for pixel, once Tavirune has ended, been
// killed and restored, or the user has chosen another theme meanwhile. Each compositor starts
// once for all the tests of its suite; every test sets the user's theme it starts from.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "engine/catalogue.h"
#include "platform/gdi/Png.h"
#include "platform/cursortheme/ThemeRecord.h"
#include "tests/support/ProgramFiles.h"
#include "tests/wayland/CompositorSession.h"
#include "tests/x11/ProgramKit.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavirune::waylandtest::CompositorSession;
using tavirune::waylandtest::frame_at;
using tavirune::waylandtest::GnomeShellSession;
using tavirune::waylandtest::KwinSession;
using tavirune::waylandtest::plain_around;
using tavirune::waylandtest::PointerPlace;
using tavirune::waylandtest::save_pointer_strip;
using tavirune::waylandtest::square_around;
using tavirune::waylandtest::Surface;
using tavirune::x11test::ChildProcess;
using tavirune::x11test::ChildSetup;
using tavirune::x11test::click_replacement_row;
using tavirune::x11test::Environment;
using tavirune::x11test::frames_of;
using tavirune::x11test::kPatience;
using tavirune::x11test::open_settings_window;
using tavirune::x11test::Pipes;
using tavirune::x11test::Program;
using tavirune::x11test::row_named;
using tavirune::x11test::wait_until;

// The choices the tests start Tavirune with: the animated knot on the arrow, still sizing
// arrows on the W/E and N/S sizing cursors, the rest left to the user's theme.
const int kKnot = row_named("Arrow - Animated Knot");
const int kSizeWE = row_named("Size - Large - W/E");
const int kSizeNS = row_named("Size - Large - N/S");
// What a click in the replacement list picks while the knot is chosen: a still picture
// unlike every frame of the knot.
const int kLargeArrow = row_named("Arrow - Large");

std::vector<int> choices() {
    return {kKnot, 0, 0, kSizeWE, kSizeNS, 0, 0};
}

// The user's themes in these tests: none chosen (the desktop's default), and two of Debian's.
const std::optional<std::string> kUnset;
const std::optional<std::string> kWhite = "DMZ-White";
const std::optional<std::string> kBlack = "DMZ-Black";

std::string label(const std::optional<std::string>& theme) {
    return theme ? *theme : "unset";
}

// One compositor's session, shared by the tests of its suite, with the pointer each of the
// user's themes shows at the arrow's place, learnt once.
struct SharedSession {
    std::unique_ptr<CompositorSession> session;
    std::string problem;
    std::map<std::string, std::vector<uint32_t>> pointers;
};

// The sessions end with the test program, after every suite that uses them.
class SessionsEnvironment : public ::testing::Environment {
public:
    static std::vector<SharedSession*>& all() {
        static std::vector<SharedSession*> sessions;
        return sessions;
    }
    void TearDown() override {
        for (SharedSession* shared : all())
            shared->session.reset();
    }
};
::testing::Environment* const kSessionsEnvironment =
    ::testing::AddGlobalTestEnvironment(new SessionsEnvironment);

// The pointer that each of the user's themes gives: after a change of the setting, the first
// picture at the arrow's place that two screenshots in a row agree on and that no theme
// before it showed (the compositor takes the change a moment later).
std::string learn_pointers(SharedSession& shared) {
    CompositorSession& session = *shared.session;
    PointerPlace arrow = session.arrow_place();
    std::optional<Surface> bare = session.screenshot("bare", false);
    if (!bare)
        return "no screenshot";
    if (!plain_around(*bare, arrow.x, arrow.y))
        return std::string("the background at ") + arrow.label +
               " has black or white pixels (see bare.png)";
    for (const std::optional<std::string>& theme : {kUnset, kWhite, kBlack}) {
        if (!session.choose_theme(theme))
            return "cannot choose the theme " + label(theme);
        std::vector<uint32_t> last;
        bool learnt = wait_until(
            [&] {
                std::optional<Surface> shot = session.screenshot("user-" + label(theme), true);
                if (!shot)
                    return false;
                std::vector<uint32_t> square = square_around(*shot, arrow.x, arrow.y);
                bool settled = square == last;
                last = square;
                for (const auto& [name, pointer] : shared.pointers)
                    settled = settled && pointer != square;
                return settled;
            },
            kPatience);
        if (!learnt)
            return "the pointer does not settle on the theme " + label(theme);
        shared.pointers[label(theme)] = last;
    }
    return "";
}

template <class Session>
SharedSession& shared_session() {
    static SharedSession shared;
    if (!shared.session && shared.problem.empty()) {
        SessionsEnvironment::all().push_back(&shared);
        shared.session = std::make_unique<Session>();
        shared.problem = shared.session->start();
        if (shared.problem.empty())
            shared.problem = learn_pointers(shared);
    }
    return shared;
}

template <class Session>
class CompositorThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Session::installed())
            GTEST_SKIP() << Session::kName << " is not installed (scripts/setup.sh installs it)";
        shared = &shared_session<Session>();
        ASSERT_TRUE(shared->problem.empty()) << Session::kName << ": " << shared->problem;
        session = shared->session.get();
        // Each test starts as a user who has not run Tavirune yet.
        std::error_code ec;
        fs::remove_all(session->settings_dir(), ec);
        fs::create_directories(session->settings_dir());
        tavirune::test::WriteSettings(session->settings_dir(), choices());
        arrow = session->arrow_place();
        ASSERT_TRUE(session->move_pointer(arrow.x, arrow.y));
    }

    void TearDown() override {
        if (session != nullptr) {
            // A test that stopped half-way leaves no edge picture on the next one.
            session->leave_edge();
            for (const std::string& folder : our_folders())
                fs::remove_all(session->icons() + "/" + folder);
        }
    }

    // Chooses the user's theme and waits until the compositor shows its pointer.
    void settle_on(const std::optional<std::string>& theme) {
        ASSERT_TRUE(session->choose_theme(theme)) << label(theme);
        EXPECT_TRUE(shows_user_pointer(theme)) << "the pointer is not the one of " << label(theme);
    }

    bool shows_user_pointer(const std::optional<std::string>& theme) {
        const std::vector<uint32_t>& pointer = shared->pointers.at(label(theme));
        return wait_until(
            [&] {
                std::optional<Surface> shot = session->screenshot("pointer", true);
                return shot && square_around(*shot, arrow.x, arrow.y) == pointer;
            },
            kPatience);
    }

    std::unique_ptr<Program> start(const std::string& name) {
        return std::make_unique<Program>(session->session(),
                                         session->output() + "/" + name + ".log");
    }

    // `tavirune --restore`, without a display, as a user runs it after a kill.
    std::optional<int> restore(const std::string& name) {
        Program restoring(session->session(false), session->output() + "/" + name + ".log",
                          {"--restore"});
        std::optional<int> code = restoring.wait_exit(kPatience);
        EXPECT_TRUE(code) << "--restore does not end";
        if (code != std::optional<int>(0))
            ADD_FAILURE() << "--restore: " << restoring.log();
        return code;
    }

    bool setting_is_ours() {
        std::optional<std::string> theme = session->chosen_theme();
        return theme && theme->rfind("Tavirune-", 0) == 0;
    }

    // Waits until the compositor shows a frame of the row with its hot spot exactly on the
    // place; the frame, or -1. The screenshot that shows it in *shot.
    int wait_for_row(int row, const PointerPlace& place, std::optional<Surface>* shot = nullptr,
                     std::chrono::milliseconds limit = kPatience) {
        std::vector<tavirune::x11test::Frame> frames = frames_of(row);
        int shown = -1;
        wait_until(
            [&] {
                std::optional<Surface> bare = session->screenshot("bare", false);
                std::optional<Surface> full = session->screenshot("pointer", true);
                if (!bare || !full)
                    return false;
                shown = frame_at(*full, *bare, frames, place.x, place.y);
                if (shot != nullptr)
                    *shot = full;
                return shown >= 0;
            },
            limit);
        return shown;
    }

    std::vector<std::string> our_folders() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(session->icons(), ec)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("Tavirune", 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    // The folders of ours that still hold a picture of ours. On KDE, where Plasma hands the
    // chosen theme's name to the programs it starts, each stays after the run as the user's
    // theme under that name, every cursor in it a link to the user's own.
    std::vector<std::string> folders_with_our_pictures() {
        std::vector<std::string> names;
        for (const std::string& name : our_folders()) {
            std::error_code ec;
            fs::path cursors = fs::path(session->icons()) / name / "cursors";
            bool stub = fs::exists(fs::path(session->icons()) / name / "index.theme", ec);
            for (const auto& cursor : fs::directory_iterator(cursors, ec))
                stub = stub && fs::is_symlink(cursor.symlink_status());
            if (!stub || dynamic_cast<KwinSession*>(session) == nullptr)
                names.push_back(name);
        }
        return names;
    }

    std::string record() const {
        return session->settings_dir() + "/" + platform::cursortheme::kRecordName;
    }

    // After an end: the user's setting and pointer, and nothing of ours left.
    void expect_users_again(const std::optional<std::string>& theme) {
        EXPECT_EQ(session->chosen_theme(), theme);
        EXPECT_TRUE(shows_user_pointer(theme))
            << "the pointer is not the very one of " << label(theme) << " (see pointer.png)";
        EXPECT_EQ(folders_with_our_pictures(), std::vector<std::string>());
        EXPECT_FALSE(fs::exists(record()));
    }

    SharedSession* shared = nullptr;
    CompositorSession* session = nullptr;
    PointerPlace arrow{};
};

struct SessionNames {
    template <class Session>
    static std::string GetName(int) {
        return Session::kName;
    }
};
using Sessions = ::testing::Types<GnomeShellSession, KwinSession>;
TYPED_TEST_SUITE(CompositorThemeTest, Sessions, SessionNames);

TYPED_TEST(CompositorThemeTest, DrawsTheKnotExactlyAnimatedAndTheEdgesThenTermPutsBackASetTheme) {
    this->settle_on(kWhite);
    auto program = this->start("tavirune");
    ASSERT_TRUE(wait_until([&] { return this->setting_is_ours(); }, kPatience)) << program->log();
    CompositorSession& session = *this->session;
    const PointerPlace& arrow = this->arrow;
    ASSERT_GE(this->wait_for_row(kKnot, arrow), 0)
        << "the compositor's pointer does not show the knot exactly, its hot spot on the "
           "pointer (see pointer.png); "
        << program->log();

    // It animates: screenshots at irregular intervals (a steady one could match the cycle)
    // show several of its frames, each exactly.
    std::optional<Surface> bare = session.screenshot("bare", false);
    ASSERT_TRUE(bare);
    std::vector<tavirune::x11test::Frame> knot = frames_of(kKnot);
    std::set<int> seen;
    std::vector<Surface> distinct;
    const int pauses_ms[] = {70, 190, 110, 260, 40, 150, 330, 90, 210, 130, 60, 280};
    for (int i = 0; i < 24 && seen.size() < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauses_ms[i % 12]));
        std::optional<Surface> shot = session.screenshot("knot-" + std::to_string(i), true);
        ASSERT_TRUE(shot);
        int frame = frame_at(*shot, *bare, knot, arrow.x, arrow.y);
        EXPECT_GE(frame, 0) << "screenshot " << i << " shows no frame of the knot exactly";
        if (frame >= 0 && seen.insert(frame).second)
            distinct.push_back(*shot);
    }
    EXPECT_GE(seen.size(), 3u) << "the knot does not animate";
    save_pointer_strip(distinct, arrow.x, arrow.y, session.output() + "/knot-frames.png");

    // The window edges ask for their own names, which the theme carries.
    for (const PointerPlace& edge : session.edges()) {
        ASSERT_TRUE(session.show_edge(edge)) << edge.label;
        int row = edge.std_index == 3 ? kSizeWE : kSizeNS;
        std::optional<Surface> shot;
        EXPECT_GE(this->wait_for_row(row, edge, &shot), 0)
            << edge.label << " does not show " << AnimTable[row].lpszName;
        if (shot)
            save_pointer_strip(
                {*shot}, edge.x, edge.y,
                session.output() + "/edge-" + std::to_string(edge.std_index) + ".png");
        session.leave_edge();
    }

    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    this->expect_users_again(kWhite);
}

// How long the compositor takes is measured and written to the log, not held to a limit: on a
// busy machine (a build beside the tests) it varies with the load.
TYPED_TEST(CompositorThemeTest, AChangeOfChoiceShowsAndTermResetsAnUnsetTheme) {
    this->settle_on(kUnset);
    auto program = this->start("tavirune");
    ASSERT_TRUE(wait_until([&] { return this->setting_is_ours(); }, kPatience)) << program->log();
    ASSERT_GE(this->wait_for_row(kKnot, this->arrow), 0) << program->log();

    // The settings window is on the X server that stands in for XWayland.
    unsigned long window = open_settings_window(this->session->desk());
    ASSERT_NE(window, 0u) << "the settings window did not show; " << program->log();
    std::optional<Surface> bare = this->session->screenshot("bare", false);
    ASSERT_TRUE(bare);
    std::vector<tavirune::x11test::Frame> large = frames_of(kLargeArrow);
    platform::gdi::write_png(this->session->desk().screenshot(window),
                             this->session->output() + "/settings-window.png");
    ASSERT_TRUE(click_replacement_row(this->session->desk(), window, kKnot, kLargeArrow))
        << "the replacement list does not show its selection (see settings-window.png)";
    auto clicked = std::chrono::steady_clock::now();
    // When the screenshot that first shows the new picture was asked for.
    std::optional<std::chrono::milliseconds> shown_after;
    wait_until(
        [&] {
            auto asked = std::chrono::steady_clock::now();
            std::optional<Surface> shot = this->session->screenshot("changed", true);
            if (!shot || frame_at(*shot, *bare, large, this->arrow.x, this->arrow.y) < 0)
                return false;
            shown_after = std::chrono::duration_cast<std::chrono::milliseconds>(asked - clicked);
            return true;
        },
        kPatience);
    ASSERT_TRUE(shown_after) << "the compositor never shows the new choice; " << program->log();
    std::cout << "[ measured ] the new choice shows " << shown_after->count()
              << " ms after the click" << std::endl;

    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    this->expect_users_again(kUnset);
    std::optional<std::vector<int>> saved =
        tavirune::test::ReadSettingsWords(this->session->settings_dir());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)[0], kLargeArrow) << "the click picked another row";
}

TYPED_TEST(CompositorThemeTest, RestoreAfterAKillPutsBackTheSettingAndThePointer) {
    for (const std::optional<std::string>& theme : {kWhite, kUnset}) {
        SCOPED_TRACE("the user's theme: " + label(theme));
        this->settle_on(theme);
        auto program = this->start("killed");
        ASSERT_TRUE(wait_until([&] { return this->setting_is_ours(); }, kPatience))
            << program->log();
        ASSERT_GE(this->wait_for_row(kKnot, this->arrow), 0) << program->log();
        program->signal(SIGKILL);
        ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(128 + SIGKILL));
        EXPECT_TRUE(this->setting_is_ours());
        EXPECT_TRUE(fs::exists(this->record()));

        EXPECT_EQ(this->restore("restore"), std::optional<int>(0));
        this->expect_users_again(theme);
    }
}

TYPED_TEST(CompositorThemeTest, AThemeTheUserChoseMeanwhileStaysAfterTerm) {
    this->settle_on(kWhite);
    auto program = this->start("tavirune");
    ASSERT_TRUE(wait_until([&] { return this->setting_is_ours(); }, kPatience)) << program->log();
    ASSERT_GE(this->wait_for_row(kKnot, this->arrow), 0) << program->log();
    this->settle_on(kBlack);

    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    this->expect_users_again(kBlack);
}

// --- GNOME: a program's own cursor ------------------------------------------------------------

using GnomeShellThemeTest = CompositorThemeTest<GnomeShellSession>;

// A GTK program on Wayland asks the theme of GNOME's setting for its text field's I-beam
// ("text"): with the pencil on the I-beam, the pencil shows over the field, and the user's
// I-beam again after the end. The whole screen is kept as text-field.png.
TEST_F(GnomeShellThemeTest, AProgramsTextFieldShowsThePictureChosenForTheIBeam) {
    const int pencil = row_named("Pencil");
    tavirune::test::WriteSettings(session->settings_dir(), {kKnot, 0, pencil, 0, 0, 0, 0});
    settle_on(kWhite);
    ChildSetup setup(
        {"/usr/bin/python3", std::string(TAVIRUNE_SOURCE_DIR) + "/tests/wayland/text_field.py"},
        session->output() + "/text-field.log");
    setup.environment = session->session(false);
    setup.environment.emplace_back("GDK_BACKEND", "wayland");
    setup.base = Environment::kOnly;
    setup.pipes = Pipes::kBoth;
    ChildProcess field(setup);
    ASSERT_EQ(field.hear(kPatience), std::optional<std::string>("shown")) << field.log();
    // Low in the field, away from its line of text and its caret. GTK sets a cursor when the
    // pointer comes into its window, as a user's hand brings it: the way there goes through
    // the top bar. The user's I-beam is the picture that three such ways in a row agree on.
    const PointerPlace text{"the text field", 512, 620, 2};
    std::vector<uint32_t> users;
    int agreeing = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            if (!session->move_pointer(text.x, text.y))
                return false;
            std::optional<Surface> shot = session->screenshot("text-field-user", true);
            if (!shot)
                return false;
            std::vector<uint32_t> square = square_around(*shot, text.x, text.y);
            agreeing = square == users ? agreeing + 1 : 0;
            users = square;
            return agreeing == 2;
        },
        kPatience));

    auto program = start("tavirune");
    ASSERT_TRUE(wait_until([&] { return setting_is_ours(); }, kPatience)) << program->log();
    std::optional<Surface> shot;
    std::vector<tavirune::x11test::Frame> frames = frames_of(pencil);
    ASSERT_TRUE(wait_until(
        [&] {
            std::optional<Surface> bare = session->screenshot("text-field-bare", false);
            if (!bare || !session->move_pointer(text.x, text.y))
                return false;
            shot = session->screenshot("text-field", true);
            return shot && frame_at(*shot, *bare, frames, text.x, text.y) >= 0;
        },
        kPatience))
        << "the text field does not show the pencil (see text-field.png); " << program->log();

    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_TRUE(wait_until(
        [&] {
            if (!session->move_pointer(text.x, text.y))
                return false;
            std::optional<Surface> after = session->screenshot("text-field-after", true);
            return after && square_around(*after, text.x, text.y) == users;
        },
        kPatience))
        << "the text field does not show the user's I-beam again (see text-field-after.png "
           "against text-field-user.png)";
    field.close_input();
    EXPECT_EQ(field.wait_exit(kPatience), std::optional<int>(0)) << field.log();
    ASSERT_TRUE(session->move_pointer(arrow.x, arrow.y));
}

// --- KDE: a user's theme that is gone at the end --------------------------------------------

using KwinThemeTest = CompositorThemeTest<KwinSession>;

// The user's theme, a folder of their own in ~/.icons, goes away while Tavirune runs. The
// setting still goes back to it exactly: plasma-apply-cursortheme would refuse a theme it
// cannot find, and the record would be kept for a put-back that can never work.
TEST_F(KwinThemeTest, AThemeUninstalledMeanwhileIsPutBackExactly) {
    const std::string mine = "UserCursors";
    std::string folder = session->icons() + "/" + mine;
    std::string aside = session->home() + "/" + mine + ".aside";
    fs::remove_all(folder);
    fs::remove_all(aside);
    // ~/.icons is there only once a run of Tavirune has made it.
    fs::create_directories(session->icons());
    fs::copy("/usr/share/icons/DMZ-White", folder,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ASSERT_TRUE(session->choose_theme(mine));
    // The very pictures of DMZ-White, under the user's own name.
    ASSERT_TRUE(shows_user_pointer(kWhite));

    auto program = start("tavirune");
    ASSERT_TRUE(wait_until([&] { return setting_is_ours(); }, kPatience)) << program->log();
    ASSERT_GE(wait_for_row(kKnot, arrow), 0) << program->log();
    fs::rename(folder, aside);

    program->signal(SIGTERM);
    EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(session->chosen_theme(), std::optional<std::string>(mine));
    EXPECT_EQ(folders_with_our_pictures(), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(record()));

    fs::remove_all(aside);
}

// --- KDE: programs started during a run ------------------------------------------------------

// A program of each toolkit as Plasma starts it, with the launch environment's cursor theme
// and size; its window titled after the program.
class ToolkitProgram {
public:
    ToolkitProgram(KwinSession& kwin, const std::string& toolkit, const std::string& title,
                   const std::string& theme, bool hidden)
        : m_title(title) {
        ChildSetup setup({"/usr/bin/python3",
                          std::string(TAVIRUNE_SOURCE_DIR) + "/tests/wayland/toolkit_window.py",
                          toolkit, title, hidden ? "hidden" : "shown"},
                         kwin.output() + "/" + title + ".log");
        setup.environment = kwin.session(false);
        setup.environment.emplace_back("XCURSOR_THEME", theme);
        setup.environment.emplace_back("XCURSOR_SIZE", "32");
        if (toolkit == "gtk3") {
            setup.environment.emplace_back("GDK_BACKEND", "x11");
            for (const auto& variable : kwin.xwayland())
                setup.environment.push_back(variable);
        } else {
            setup.environment.emplace_back("QT_QPA_PLATFORM", "wayland");
        }
        setup.base = Environment::kOnly;
        setup.pipes = Pipes::kBoth;
        m_process = std::make_unique<ChildProcess>(setup);
    }

    // Waits for the line; false when the program ended or said nothing in time.
    bool hears(const std::string& line) {
        return m_process->hear(kPatience) == std::optional<std::string>(line);
    }
    bool show() {
        m_process->say("show");
        return hears("shown");
    }
    void hide() { m_process->say("hide"); }
    ChildProcess& process() { return *m_process; }
    const std::string& title() const { return m_title; }

private:
    std::string m_title;
    std::unique_ptr<ChildProcess> m_process;
};

class KwinProgramsTest : public KwinThemeTest {
protected:
    KwinSession& kwin() { return static_cast<KwinSession&>(*session); }

    // Raises the program's window, brings the pointer into it from the title bar around it
    // (so that the program sees it enter) and waits until the pointer settles on a picture
    // that two screenshots in a row agree on, or on a frame of the knot (which animates, so
    // two screenshots seldom agree). The picture and the bare screen, or nothing.
    // Hides the programs' windows and waits until none of them covers the place where the
    // next one is looked at: every window has the same colour, so one left over there would
    // pass for the next.
    void hide(std::initializer_list<ToolkitProgram*> programs) {
        for (ToolkitProgram* program : programs)
            program->hide();
        PointerPlace place = kwin().app_place();
        EXPECT_TRUE(wait_until(
            [&] {
                std::optional<Surface> bare = session->screenshot("app-bare", false);
                return bare && (bare->pixel(place.x, place.y) & 0xFFFFFF) != kAppColour;
            },
            kPatience))
            << "a window of the programs stays in front (see app-bare.png)";
    }

    std::optional<std::pair<Surface, Surface>> pointer_over(ToolkitProgram& program) {
        PointerPlace place = kwin().app_place();
        std::optional<Surface> bare;
        bool raised = wait_until(
            [&] {
                if (!kwin().raise_window(program.title()))
                    return false;
                bare = session->screenshot("app-bare", false);
                return bare && plain_around(*bare, place.x, place.y) &&
                       (bare->pixel(place.x, place.y) & 0xFFFFFF) == kAppColour;
            },
            kPatience);
        if (!raised) {
            ADD_FAILURE() << program.title() << "'s window does not come to the front "
                          << "(see app-bare.png); " << program.process().log();
            return std::nullopt;
        }
        std::vector<uint32_t> background = square_around(*bare, place.x, place.y);
        std::vector<tavirune::x11test::Frame> knot = frames_of(kKnot);
        std::vector<uint32_t> last;
        std::optional<Surface> shot;
        bool settled = wait_until(
            [&] {
                if (!session->move_pointer(arrow.x, arrow.y) ||
                    !session->move_pointer(place.x, place.y))
                    return false;
                shot = session->screenshot("app-" + program.title(), true);
                if (!shot)
                    return false;
                std::vector<uint32_t> square = square_around(*shot, place.x, place.y);
                bool same = square == last && square != background;
                last = square;
                return same || frame_at(*shot, *bare, knot, place.x, place.y) >= 0;
            },
            kPatience);
        if (!settled) {
            ADD_FAILURE() << "the pointer over " << program.title() << " does not settle; "
                          << program.process().log();
            return std::nullopt;
        }
        return std::make_pair(*shot, *bare);
    }

    static constexpr uint32_t kAppColour = 0x3CB478;
};

// The user's theme is DMZ-White. Programs of each toolkit are started during a run with the
// theme's name that Plasma's tool hands to the programs it starts (here read back from the
// setting); some show their window and draw the pointer during the run, the others open their
// window only after the end. After SIGTERM each window is shown again and the pointer brought
// over it: a cursor a program makes after the end is the user's very picture (Tavirune's
// theme stays as the user's theme under its name), every program still runs, and what the
// programs made during the run is measured and written to the log.
TEST_F(KwinProgramsTest, ProgramsStartedDuringARunShowTheUsersPicturesAfterIt) {
    settle_on(kWhite);
    PointerPlace place = kwin().app_place();
    const std::vector<std::string> toolkits = {"gtk3", "qt5", "qt6"};

    // What each toolkit shows for the user's theme, from a program started before the run.
    std::map<std::string, std::vector<uint32_t>> users;
    for (const std::string& toolkit : toolkits) {
        ToolkitProgram before(kwin(), toolkit, toolkit + "-before", *kWhite, false);
        ASSERT_TRUE(before.hears("ready") && before.hears("shown")) << before.process().log();
        auto shown = pointer_over(before);
        ASSERT_TRUE(shown);
        users[toolkit] = square_around(shown->first, place.x, place.y);
        EXPECT_LT(frame_at(shown->first, shown->second, frames_of(kKnot), place.x, place.y), 0);
    }

    ASSERT_TRUE(session->move_pointer(arrow.x, arrow.y));
    auto program = start("tavirune");
    ASSERT_TRUE(wait_until([&] { return setting_is_ours(); }, kPatience)) << program->log();
    ASSERT_GE(wait_for_row(kKnot, arrow), 0) << program->log();
    std::string ours = session->chosen_theme().value_or("");

    std::vector<std::unique_ptr<ToolkitProgram>> during, later;
    for (const std::string& toolkit : toolkits) {
        during.push_back(
            std::make_unique<ToolkitProgram>(kwin(), toolkit, toolkit + "-during", ours, false));
        later.push_back(
            std::make_unique<ToolkitProgram>(kwin(), toolkit, toolkit + "-later", ours, true));
        ASSERT_TRUE(during.back()->hears("ready") && during.back()->hears("shown"))
            << during.back()->process().log();
        ASSERT_TRUE(later.back()->hears("ready")) << later.back()->process().log();
        // During the run the program draws our picture: it took the theme's name.
        auto shown = pointer_over(*during.back());
        ASSERT_TRUE(shown);
        EXPECT_GE(frame_at(shown->first, shown->second, frames_of(kKnot), place.x, place.y), 0)
            << toolkit << " does not show the knot during the run (see app-" << toolkit
            << "-during.png)";
        hide({during.back().get()});
    }

    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(session->chosen_theme(), kWhite);

    for (size_t i = 0; i < toolkits.size(); ++i) {
        SCOPED_TRACE(toolkits[i]);
        // A window opened after the end: the user's picture.
        ASSERT_TRUE(later[i]->show()) << later[i]->process().log();
        auto shown = pointer_over(*later[i]);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(square_around(shown->first, place.x, place.y) == users[toolkits[i]])
            << "a window opened after the end does not show the user's picture (see app-"
            << later[i]->title() << ".png against app-" << toolkits[i] << "-before.png)";

        // A window shown during the run and again after it: the program still runs, and what
        // it shows is measured.
        ASSERT_TRUE(during[i]->show()) << during[i]->process().log();
        shown = pointer_over(*during[i]);
        ASSERT_TRUE(shown);
        bool user = square_around(shown->first, place.x, place.y) == users[toolkits[i]];
        // Screenshots at irregular intervals tell a still picture from an animated one.
        std::set<int> knot;
        const int pauses_ms[] = {70, 190, 110, 260, 40, 150};
        for (int pause : pauses_ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            std::optional<Surface> shot = session->screenshot("app-" + during[i]->title(), true);
            ASSERT_TRUE(shot);
            knot.insert(frame_at(*shot, shown->second, frames_of(kKnot), place.x, place.y));
        }
        knot.erase(-1);
        std::cout << "[ measured ] " << toolkits[i]
                  << " window shown during the run, after the end: "
                  << (!knot.empty() ? "the knot, " + std::to_string(knot.size()) +
                                          " of its frames in 6 screenshots"
                      : user ? std::string("the user's picture")
                             : std::string("another picture"))
                  << std::endl;
        hide({later[i].get(), during[i].get()});
    }
    for (auto* programs : {&during, &later}) {
        for (auto& toolkit_program : *programs) {
            EXPECT_TRUE(toolkit_program->process().running())
                << toolkit_program->title() << " ended: " << toolkit_program->process().log();
            toolkit_program->process().close_input();
            EXPECT_EQ(toolkit_program->process().wait_exit(kPatience), std::optional<int>(0))
                << toolkit_program->title() << ": " << toolkit_program->process().log();
        }
    }
}

}  // namespace
