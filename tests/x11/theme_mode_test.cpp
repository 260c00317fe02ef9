// SPDX-License-Identifier: MIT
// Theme mode's rules for the user's setting, with a desktop whose setting lives in this test
// and can be made to fail; its record; where themes go; sway's include lines; and the tool
// runner's limit. The real desktops' stores and compositors are in the theme and compositor
// tests.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/cursortheme/DesktopTheme.h"
#include "platform/cursortheme/SwayConfig.h"
#include "platform/cursortheme/ThemeLock.h"
#include "platform/cursortheme/ThemeFolder.h"
#include "platform/cursortheme/ThemeRecord.h"
#include "platform/posix/Process.h"
#include "platform/theme/ThemeCatalogue.h"
#include "tests/x11/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using platform::cursortheme::DesktopContext;
using platform::cursortheme::DesktopRow;
using platform::cursortheme::DesktopTheme;
using platform::cursortheme::ThemeRecord;
using platform::cursortheme::ThemeSetting;
using tavirune::x11test::ScopedVariables;

constexpr int kBomb = 12;
constexpr int kTetris = 13;
// How long a job of the test desktop may take on a busy machine.
constexpr int kJobPatienceMs = 30000;

// --- A desktop whose setting is here --------------------------------------------------------
// Theme mode runs the desktop's tools in a job of its own (a child process): the store is in
// memory that both share.

struct Store {
    ThemeSetting::State state;
    char value[256];
    bool read_fails;
    bool set_fails;
    bool put_back_fails;
    bool unreadable_after_set;  // as when a signal ends the read that follows
    int sets;
    int calls;        // every call of the row's functions
    int kill_at;      // at this call, the job's parent (the run) is killed: before the call's
    bool kill_after;  // effect, or after it
    int hang_at;      // this call waits until `hang_at` is set to 0
    pid_t owner;      // the run that `kill_at` kills
};
Store* g_store = [] {
    void* shared =
        mmap(nullptr, sizeof(Store), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return static_cast<Store*>(shared);
}();

void store_setting(const ThemeSetting& setting) {
    g_store->state = setting.state;
    std::snprintf(g_store->value, sizeof g_store->value, "%s", setting.value.c_str());
}

ThemeSetting stored() {
    return g_store->state == ThemeSetting::kSet ? ThemeSetting::set_to(g_store->value)
                                                : ThemeSetting::unset();
}

// Counts a call; kills the run (the job's parent) at the call the test names.
void step(bool effect_done) {
    if (!effect_done)
        ++g_store->calls;
    if (g_store->kill_at == g_store->calls && g_store->kill_after == effect_done) {
        kill(g_store->owner, SIGKILL);
        // A job of the run goes with it (the kernel tells it): nothing more happens here.
        for (;;)
            pause();
    }
    if (!effect_done && g_store->hang_at == g_store->calls) {
        while (g_store->hang_at != 0)
            usleep(1000);
    }
}

const char* const kNoNames[] = {nullptr};
const DesktopRow kTestDesktop = {
    "test",
    kNoNames,
    nullptr,
    "true",
    [](const DesktopContext&) {
        step(false);
        ThemeSetting now = g_store->read_fails ? ThemeSetting::unreadable() : stored();
        step(true);
        return now;
    },
    [](const DesktopContext&, const std::string& theme) {
        step(false);
        ++g_store->sets;
        if (g_store->set_fails)
            return false;
        store_setting(ThemeSetting::set_to(theme));
        g_store->read_fails = g_store->unreadable_after_set;
        step(true);
        return true;
    },
    [](const DesktopContext&, const ThemeSetting& before) {
        step(false);
        if (g_store->put_back_fails)
            return false;
        store_setting(before);
        step(true);
        return true;
    },
    [](const DesktopContext&) { return std::string("TestDefault"); },
    true,
    false,
};

std::string describe_case(const ThemeSetting& setting) {
    return setting.state == ThemeSetting::kSet ? setting.value : "unset";
}

platform::ShapeBlock block_of(int row, int frame) {
    std::optional<platform::CursorPicture> picture = platform::theme::frame_picture(row, frame);
    EXPECT_TRUE(picture);
    return picture ? platform::ShapeBlock::of(*picture) : platform::ShapeBlock{};
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ThemeModeTest : public testing::Test {
protected:
    void SetUp() override {
        *g_store = Store{};
        g_store->state = ThemeSetting::kUnset;
        root = fs::temp_directory_path() /
               ("tavirune-theme-mode-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        settings = root / "config";
        icons = root / "icons";
        fs::create_directories(settings);
        fs::create_directories(icons);
    }
    void TearDown() override { fs::remove_all(root); }

    std::unique_ptr<DesktopTheme> begun() {
        auto theme =
            std::make_unique<DesktopTheme>(&kTestDesktop, settings.string(), icons.string());
        EXPECT_TRUE(theme->begin());
        EXPECT_TRUE(theme->settle(0, kJobPatienceMs));
        EXPECT_TRUE(theme->running());
        return theme;
    }
    // Shows a row's frame on the arrow, as the engine writes it, flushes at that time and
    // waits for the job that starts.
    void pick(DesktopTheme& theme, int row, uint64_t now_ms) {
        theme.shape_changed(0, block_of(row, 0));
        theme.flush(now_ms);
        EXPECT_TRUE(theme.settle(now_ms, kJobPatienceMs));
    }
    std::vector<std::string> folders() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(icons))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::optional<ThemeRecord> record() const {
        return platform::cursortheme::parse_record(
            read_text(settings / platform::cursortheme::kRecordName));
    }
    bool record_exists() const { return fs::exists(settings / platform::cursortheme::kRecordName); }

    fs::path root, settings, icons;
};

TEST_F(ThemeModeTest, TheSettingComesBackAndEarlierThemesGoOnlyAfterTheGrace) {
    store_setting(ThemeSetting::set_to("DMZ-White"));
    auto theme = begun();
    ASSERT_TRUE(record());
    EXPECT_EQ(record()->before.value, "DMZ-White");
    pick(*theme, kBomb, 1000);
    std::string first = stored().theme;
    EXPECT_TRUE(platform::cursortheme::is_our_theme(first)) << first;
    pick(*theme, kTetris, 2000);
    std::string second = stored().theme;
    EXPECT_NE(second, first);
    // Programs load cursors lazily: the first theme stays a while after the setting moved on.
    EXPECT_EQ(folders(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(theme->next_due_ms(), std::optional<uint64_t>(2000 + DesktopTheme::kGraceMs));
    theme->flush(2000 + DesktopTheme::kGraceMs - 1);
    EXPECT_EQ(folders().size(), 2u);
    theme->flush(2000 + DesktopTheme::kGraceMs);
    EXPECT_EQ(folders(), std::vector<std::string>{second});
    EXPECT_EQ(record()->folders, std::vector<std::string>{(icons / second).string()});

    EXPECT_TRUE(theme->end());
    EXPECT_EQ(stored().value, "DMZ-White");
    EXPECT_TRUE(folders().empty());
    EXPECT_FALSE(record_exists());
}

TEST_F(ThemeModeTest, AFailedPutBackKeepsTheRecordAndTheThemeTheSettingNames) {
    auto theme = begun();
    pick(*theme, kBomb, 1000);
    pick(*theme, kTetris, 2000);
    std::string named = stored().theme;
    g_store->put_back_fails = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(theme->end());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not put the cursor theme setting back"), std::string::npos) << said;
    // What the setting names stays, the rest goes; the record says how to put it back.
    EXPECT_EQ(folders(), std::vector<std::string>{named});
    ASSERT_TRUE(record());
    EXPECT_EQ(record()->before.state, ThemeSetting::kUnset);
    EXPECT_EQ(record()->folders, std::vector<std::string>{(icons / named).string()});
    EXPECT_FALSE(theme->end()) << "a second end says the same";
}

TEST_F(ThemeModeTest, AThemeTheUserChoseMeanwhileStays) {
    store_setting(ThemeSetting::set_to("DMZ-White"));
    auto theme = begun();
    pick(*theme, kBomb, 1000);
    store_setting(ThemeSetting::set_to("DMZ-Black"));
    EXPECT_TRUE(theme->end());
    EXPECT_EQ(stored().value, "DMZ-Black");
    EXPECT_TRUE(folders().empty());
    EXPECT_FALSE(record_exists());
}

TEST_F(ThemeModeTest, ASettingThatNamesOneOfOursIsNeverTheUsers) {
    store_setting(ThemeSetting::set_to("Tavirune-4242-3"));
    testing::internal::CaptureStderr();
    auto theme = begun();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(record());
    EXPECT_EQ(record()->before.state, ThemeSetting::kUnset);
    pick(*theme, kBomb, 1000);
    // It inherits what the desktop shows unset, never a theme of ours.
    EXPECT_NE(read_text(icons / stored().theme / "index.theme").find("Inherits=TestDefault\n"),
              std::string::npos);
    EXPECT_TRUE(theme->end());
    EXPECT_EQ(stored().state, ThemeSetting::kUnset);
}

TEST_F(ThemeModeTest, ASettingThatCannotBeReadChangesNothing) {
    store_setting(ThemeSetting::set_to("DMZ-White"));
    g_store->read_fails = true;
    DesktopTheme theme(&kTestDesktop, settings.string(), icons.string());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(theme.begin());
    EXPECT_TRUE(theme.settle(0, kJobPatienceMs));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);
    EXPECT_FALSE(theme.running());
    pick(theme, kBomb, 1000);
    EXPECT_TRUE(theme.end());
    EXPECT_EQ(g_store->sets, 0);
    EXPECT_EQ(stored().value, "DMZ-White");
    EXPECT_TRUE(folders().empty());
    EXPECT_FALSE(record_exists());
}

TEST_F(ThemeModeTest, AFailedSelectKeepsThePreviousTheme) {
    auto theme = begun();
    pick(*theme, kBomb, 1000);
    std::string first = stored().theme;
    g_store->set_fails = true;
    testing::internal::CaptureStderr();
    pick(*theme, kTetris, 2000);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(stored().theme, first);
    theme->flush(2000 + 2 * DesktopTheme::kGraceMs);
    EXPECT_EQ(folders(), std::vector<std::string>{first});
    // The next change of choice tries again.
    g_store->set_fails = false;
    pick(*theme, kBomb, 50000);
    EXPECT_NE(stored().theme, first);
    EXPECT_TRUE(theme->end());
}

TEST_F(ThemeModeTest, ASelectThatCannotBeCheckedKeepsItsThemeAndIsPutBack) {
    store_setting(ThemeSetting::set_to("DMZ-White"));
    auto theme = begun();
    g_store->unreadable_after_set = true;
    pick(*theme, kBomb, 1000);
    std::string named = stored().theme;
    EXPECT_EQ(folders(), std::vector<std::string>{named});
    g_store->read_fails = false;
    EXPECT_TRUE(theme->end());
    EXPECT_EQ(stored().value, "DMZ-White");
    EXPECT_TRUE(folders().empty());
}

TEST_F(ThemeModeTest, AThemeThatCannotBeWrittenIsTriedAgainOnlyAtTheNextChange) {
    // A file where the icons folder would be: nothing can be made under it.
    fs::remove_all(icons);
    std::ofstream(icons) << "x";
    auto theme = begun();
    testing::internal::CaptureStderr();
    for (int tick = 0; tick < 20; ++tick) {
        theme->shape_changed(0, block_of(kBomb, tick % 21));
        theme->flush(1000 + 50 * tick);
        theme->settle(1000 + 50 * tick, kJobPatienceMs);
    }
    std::string said = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = said.find("cannot write the cursor theme"); at != std::string::npos;
         at = said.find("cannot write the cursor theme", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << said;
    EXPECT_EQ(g_store->sets, 0);
    ASSERT_TRUE(record());
    EXPECT_TRUE(record()->folders.empty()) << "the record grows with each try";
    testing::internal::CaptureStderr();
    pick(*theme, kTetris, 5000);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot write the cursor theme"), std::string::npos) << said;
    EXPECT_TRUE(theme->end());
}

TEST_F(ThemeModeTest, TheUsersChoiceMeanwhileIsWhatComesBackAfterTheNextChange) {
    struct Case {
        ThemeSetting chosen;
        std::string inherits;
    };
    const Case cases[] = {
        {ThemeSetting::set_to("DMZ-Black"), "DMZ-Black"},
        // Reset to the desktop's default meanwhile: unset is the user's choice too.
        {ThemeSetting::unset(), "TestDefault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe_case(c.chosen));
        *g_store = Store{};
        store_setting(ThemeSetting::set_to("DMZ-White"));
        auto theme = begun();
        pick(*theme, kBomb, 1000);
        store_setting(c.chosen);
        testing::internal::CaptureStderr();
        pick(*theme, kTetris, 2000);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("while Tavirune ran"), std::string::npos) << said;
        // Recorded before the new theme was chosen, and the new theme inherits it.
        ASSERT_TRUE(record());
        EXPECT_EQ(record()->before.state, c.chosen.state);
        EXPECT_EQ(record()->before.value, c.chosen.value);
        ASSERT_TRUE(platform::cursortheme::is_our_theme(stored().theme));
        EXPECT_NE(
            read_text(icons / stored().theme / "index.theme").find("Inherits=" + c.inherits + "\n"),
            std::string::npos);
        EXPECT_TRUE(theme->end());
        EXPECT_EQ(stored().state, c.chosen.state);
        EXPECT_EQ(stored().value, c.chosen.value);
        EXPECT_TRUE(folders().empty());
        EXPECT_FALSE(record_exists());
    }
}

// The desktop's tools run in a job beside the caller's loop: a tool that hangs holds neither
// the caller nor its end.
TEST_F(ThemeModeTest, AHungToolHoldsNeitherTheLoopNorTheEnd) {
    store_setting(ThemeSetting::set_to("DMZ-White"));
    auto theme = begun();
    int before = g_store->calls;
    g_store->hang_at = before + 2;  // the set: after the read that comes first
    theme->shape_changed(0, block_of(kBomb, 0));
    theme->flush(1000);
    ASSERT_GE(theme->job_fd(), 0);
    // The caller goes on while the job waits; what changes meanwhile waits for the job.
    theme->shape_changed(0, block_of(kTetris, 0));
    theme->flush(1050);
    EXPECT_FALSE(theme->settle(1100, 300));
    EXPECT_EQ(stored().value, "DMZ-White");
    g_store->hang_at = 0;
    ASSERT_TRUE(theme->settle(1100, kJobPatienceMs));
    std::string first = stored().theme;
    EXPECT_TRUE(platform::cursortheme::is_our_theme(first));
    // The change that waited starts at the next flush, and its set hangs until the end.
    g_store->hang_at = g_store->calls + 2;
    theme->flush(1200);
    ASSERT_GE(theme->job_fd(), 0);
    while (g_store->calls < g_store->hang_at)
        usleep(1000);
    EXPECT_TRUE(theme->end());
    g_store->hang_at = 0;
    EXPECT_EQ(stored().value, "DMZ-White");
    EXPECT_TRUE(folders().empty());
    EXPECT_FALSE(record_exists());
}

// A run killed at any step of its start, of a change of choice or of its end leaves what the
// next start (or --restore) puts back whole: the user's setting, and no folder of ours.
TEST_F(ThemeModeTest, AKillAtAnyStepIsPutBackByTheNextRecovery) {
    // One run: start, two changes of choice, the end; every call of the desktop's functions.
    auto run = [&](int kill_at, bool kill_after) {
        *g_store = Store{};
        store_setting(ThemeSetting::set_to("DMZ-White"));
        g_store->kill_at = kill_at;
        g_store->kill_after = kill_after;
        std::fflush(nullptr);
        pid_t owner = fork();
        if (owner == 0) {
            g_store->owner = getpid();
            DesktopTheme theme(&kTestDesktop, settings.string(), icons.string());
            theme.begin();
            theme.settle(0, kJobPatienceMs);
            for (int row : {kBomb, kTetris}) {
                theme.shape_changed(0, block_of(row, 0));
                theme.flush(1000);
                theme.settle(1000, kJobPatienceMs);
            }
            theme.end();
            _exit(0);
        }
        int status = 0;
        waitpid(owner, &status, 0);
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    };
    ASSERT_EQ(run(0, false), 0);
    int calls = g_store->calls;
    ASSERT_GE(calls, 10);
    EXPECT_EQ(stored().value, "DMZ-White");
    for (int at = 1; at <= calls; ++at) {
        for (bool after : {false, true}) {
            SCOPED_TRACE("killed at call " + std::to_string(at) + (after ? ", after it" : ""));
            EXPECT_EQ(run(at, after), SIGKILL);
            g_store->kill_at = 0;
            testing::internal::CaptureStderr();
            platform::cursortheme::Recovery recovery =
                platform::cursortheme::recover_theme(settings.string(), &kTestDesktop);
            std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(recovery, platform::cursortheme::Recovery::kFailed) << said;
            EXPECT_EQ(stored().state, ThemeSetting::kSet);
            EXPECT_EQ(stored().value, "DMZ-White");
            EXPECT_TRUE(folders().empty());
            EXPECT_FALSE(record_exists());
        }
    }
}

// Plasma hands the chosen theme's name to every program it starts: where a desktop does so,
// each theme of ours that was chosen stays, after it is done with, as the user's theme under
// that name, until a later boot.
TEST_F(ThemeModeTest, WhereProgramsKeepTheNameItLeadsToTheUsersThemeUntilALaterBoot) {
    DesktopRow handing = kTestDesktop;
    handing.names_outlive_choice = true;
    store_setting(ThemeSetting::set_to("DMZ-White"));
    auto theme = std::make_unique<DesktopTheme>(&handing, settings.string(), icons.string());
    ASSERT_TRUE(theme->begin());
    ASSERT_TRUE(theme->settle(0, kJobPatienceMs));
    pick(*theme, kBomb, 1000);
    std::string first = stored().theme;
    pick(*theme, kTetris, 2000);
    std::string second = stored().theme;
    theme->flush(2000 + DesktopTheme::kGraceMs);
    EXPECT_TRUE(theme->end());
    theme.reset();
    EXPECT_EQ(stored().value, "DMZ-White");
    EXPECT_FALSE(record_exists());
    ASSERT_EQ(folders(), (std::vector<std::string>{first, second}));
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        EXPECT_NE(read_text(icons / name / "index.theme").find("Inherits=DMZ-White\n"),
                  std::string::npos);
        // Nothing of ours is left in it: every cursor is the user's theme's own file.
        fs::path arrow = icons / name / "cursors" / "left_ptr";
        ASSERT_TRUE(fs::is_symlink(arrow));
        EXPECT_NE(fs::read_symlink(arrow).string().find("/DMZ-White/cursors/"), std::string::npos)
            << fs::read_symlink(arrow);
    }
    // A start in the same boot leaves them; one after a reboot removes them.
    EXPECT_EQ(platform::cursortheme::recover_theme(settings.string(), &handing),
              platform::cursortheme::Recovery::kNothing);
    EXPECT_EQ(folders().size(), 2u);
    fs::path stubs = settings / "cursor-theme.stubs";
    std::string text = read_text(stubs);
    std::string boot = platform::cursortheme::to_hex(platform::cursortheme::this_boot());
    std::string earlier = platform::cursortheme::to_hex("an earlier boot");
    ASSERT_FALSE(boot.empty());
    for (size_t at = text.find(" " + boot + " "); at != std::string::npos;
         at = text.find(" " + boot + " "))
        text.replace(at, boot.size() + 2, " " + earlier + " ");
    std::ofstream(stubs, std::ios::trunc) << text;
    EXPECT_EQ(platform::cursortheme::recover_theme(settings.string(), &handing),
              platform::cursortheme::Recovery::kNothing);
    EXPECT_TRUE(folders().empty());
    EXPECT_FALSE(fs::exists(stubs));
}

// The lock in the settings folder is held by another process (another copy, here or on a
// machine that shares the home folder).
class OtherCopy {
public:
    explicit OtherCopy(const fs::path& settings) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(m_hold), 0);
        std::fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            close(m_hold[1]);
            platform::cursortheme::ThemeLock::Outcome outcome;
            auto lock = platform::cursortheme::ThemeLock::take(settings.string(), &outcome);
            char byte = outcome == platform::cursortheme::ThemeLock::kTaken ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(m_hold[0], &byte, 1);
            _exit(0);
        }
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'y');
        close(ready[0]);
        close(ready[1]);
    }
    ~OtherCopy() {
        close(m_hold[1]);
        close(m_hold[0]);
        waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid;
    int m_hold[2];
};

TEST_F(ThemeModeTest, OneCopyHasThemeModeAndItsRecordWhereverItRuns) {
    // A record of a copy on another machine, whose process number means nothing here.
    ThemeRecord theirs;
    theirs.machine = "elsewhere";
    theirs.boot = "1";
    theirs.pid = 1;
    theirs.desktop = "test";
    theirs.before = ThemeSetting::set_to("DMZ-Black");
    fs::create_directories(icons / "Tavirune-1-1");
    theirs.folders = {(icons / "Tavirune-1-1").string()};
    std::string text = platform::cursortheme::format_record(theirs);
    std::ofstream(settings / platform::cursortheme::kRecordName) << text;
    store_setting(ThemeSetting::set_to("Tavirune-1-1"));
    {
        OtherCopy running(settings);
        DesktopTheme theme(&kTestDesktop, settings.string(), icons.string());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(theme.begin());
        EXPECT_EQ(platform::cursortheme::recover_theme(settings.string(), &kTestDesktop),
                  platform::cursortheme::Recovery::kOtherCopy);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("another copy of Tavirune has the desktop's cursor theme (process 1 "
                            "on elsewhere)"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(theme.end());
        EXPECT_EQ(g_store->calls, 0) << "the desktop's setting was touched";
        EXPECT_EQ(read_text(settings / platform::cursortheme::kRecordName), text);
        EXPECT_EQ(folders(), std::vector<std::string>{"Tavirune-1-1"});
    }
    // That copy has ended (the lock went with it): its record is put back.
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::cursortheme::recover_theme(settings.string(), &kTestDesktop),
              platform::cursortheme::Recovery::kDone);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(stored().value, "DMZ-Black");
    EXPECT_TRUE(folders().empty());
    EXPECT_FALSE(record_exists());
}

// A desktop Tavirune does not know gets ~/.icons/Tavirune, but never over a folder of the
// user's of that name (an export, say).
TEST_F(ThemeModeTest, AnUnknownDesktopLeavesTheUsersTaviruneFolderAlone) {
    fs::create_directories(icons / "Tavirune" / "cursors");
    std::ofstream(icons / "Tavirune" / "index.theme")
        << "[Icon Theme]\nName=Tavirune\nComment=mine\n";
    DesktopTheme theme(nullptr, settings.string(), icons.string());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(theme.begin());
    EXPECT_TRUE(theme.settle(0, kJobPatienceMs));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is not theme mode's own"), std::string::npos) << said;
    EXPECT_FALSE(theme.running());
    theme.shape_changed(0, block_of(kBomb, 0));
    theme.flush(1000);
    EXPECT_TRUE(theme.settle(1000, kJobPatienceMs));
    EXPECT_TRUE(theme.end());
    EXPECT_EQ(read_text(icons / "Tavirune" / "index.theme"),
              "[Icon Theme]\nName=Tavirune\nComment=mine\n");
    EXPECT_TRUE(fs::is_directory(icons / "Tavirune" / "cursors"));
}

// --- The record ----------------------------------------------------------------------------

TEST(ThemeRecordText, IsReadWholeOrNotAtAll) {
    ThemeRecord written;
    written.machine = "host-a";
    written.boot = "0b1d";
    written.pid = 1234;
    written.desktop = "sway";
    written.before = {ThemeSetting::kSet, "seat * xcursor_theme DMZ-White 24\n", "DMZ-White"};
    written.folders = {"/home/u/.icons/Tavirune-1234-1", "/home/u/.icons/Tavirune-1234-2"};
    std::string text = platform::cursortheme::format_record(written);
    std::optional<ThemeRecord> read = platform::cursortheme::parse_record(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->machine, "host-a");
    EXPECT_EQ(read->boot, "0b1d");
    EXPECT_EQ(read->pid, 1234);
    EXPECT_EQ(read->desktop, "sway");
    EXPECT_EQ(read->before.value, written.before.value);
    EXPECT_EQ(read->before.theme, "DMZ-White");
    EXPECT_EQ(read->folders, written.folders);

    // Every cut of it but the whole is refused: an empty or cut record is never "unset".
    for (size_t length = 0; length < text.size(); ++length)
        EXPECT_FALSE(platform::cursortheme::parse_record(text.substr(0, length))) << length;
    EXPECT_FALSE(platform::cursortheme::parse_record(text + "more\n"));
    EXPECT_FALSE(
        platform::cursortheme::parse_record("tavirune cursor theme record 2\npid 1\n"
                                            "desktop gnome\nset zz\nend\n"));
    // The form before the machine was named.
    std::optional<ThemeRecord> second = platform::cursortheme::parse_record(
        "tavirune cursor theme record 2\npid 7\ndesktop gnome\nunset\nend\n");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pid, 7);
    EXPECT_TRUE(second->machine.empty());

    // The earlier form, as runs before this one left it.
    std::optional<ThemeRecord> old = platform::cursortheme::parse_record(
        "desktop gnome\nset Adwaita\nfolder /home/u/.local/share/icons/Tavirune-9-1\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->before.value, "Adwaita");
    EXPECT_EQ(old->folders.size(), 1u);
    EXPECT_FALSE(platform::cursortheme::parse_record("desktop gnome\n"));
}

TEST(ThemeRecordText, OurThemesAreKnownByTheirNames) {
    for (const char* ours : {"Tavirune-12-1", "Tavirune-1-200"})
        EXPECT_TRUE(platform::cursortheme::is_our_theme(ours)) << ours;
    // "Tavirune" is what an export into ~/.icons/Tavirune is called: the user's.
    for (const char* theirs : {"Tavirune", "Adwaita", "MyTavirune", "Tavirune-mine", "Tavirune-1-",
                               "Tavirune-", "Tavirune-1-2-3"})
        EXPECT_FALSE(platform::cursortheme::is_our_theme(theirs)) << theirs;
}

// --- Where themes go -----------------------------------------------------------------------

TEST(ThemeFolderChoice, TheOneUserFolderEveryLoaderSearchesUnlessThePathLeavesItOut) {
    fs::path home = fs::temp_directory_path() / ("tavirune-home-" + std::to_string(getpid()));
    fs::create_directories(home);
    const std::string h = home.string();
    struct Case {
        std::string path;
        std::string folder;
        bool warns;
    };
    const Case cases[] = {
        // Debian's libXcursor without XCURSOR_PATH.
        {"~/.icons:/usr/share/icons:/usr/share/pixmaps", h + "/.icons", false},
        {h + "/.icons/:/usr/share/icons", h + "/.icons", false},
        // A path without ~/.icons: its first folder that can be written, or made in the home.
        {"/nonexistent/icons:~/.local/share/icons:/usr/share/icons", h + "/.local/share/icons",
         false},
        {"/nonexistent/icons:/nonexistent/pixmaps", h + "/.icons", true},
    };
    for (const Case& c : cases) {
        platform::cursortheme::ThemeFolder folder =
            platform::cursortheme::user_theme_folder(c.path, h);
        EXPECT_EQ(folder.path, c.folder) << c.path;
        EXPECT_EQ(!folder.warning.empty(), c.warns) << c.path;
        if (c.warns) {
            EXPECT_NE(folder.warning.find("XCURSOR_PATH=~/.icons:"), std::string::npos);
        }
    }
    EXPECT_TRUE(platform::cursortheme::user_theme_folder("~/.icons", "").path.empty());
    fs::remove_all(home);
}

// --- sway's include ------------------------------------------------------------------------

// The include line's path as sway reads it: expanded as a shell word without running
// commands, a glob matched, a relative path taken from the configuration's folder. Tavirune's
// file need not be there yet: sway reads it at the reload that follows its writing.
TEST(SwayInclude, EveryUsualFormOfTheIncludeLineIsReadAsSwayReadsIt) {
    fs::path scratch = fs::temp_directory_path() / ("tavirune-sway-" + std::to_string(getpid()));
    fs::remove_all(scratch);
    std::string home = scratch.string() + "/home";
    std::string sway_dir = home + "/.config/sway";
    std::string ours = home + "/.config/tavirune";
    fs::create_directories(sway_dir + "/config.d");
    fs::create_directories(ours);
    std::string file = ours + "/" + platform::cursortheme::kSwayIncludeName;
    // Another file of the folder, which a glob matches as well, and a link in config.d.
    std::ofstream(ours + "/colours.conf") << "client.focused #000000 #000000 #ffffff\n";
    fs::create_symlink(file, sway_dir + "/config.d/cursor.conf");
    std::string mark = scratch.string() + "/ran";
    ScopedVariables variables({{"HOME", home}, {"XDG_CONFIG_HOME", std::nullopt}});
    const std::vector<std::string> dirs{home + "/.sway", sway_dir, "/etc/sway"};
    struct Case {
        std::string line;
        bool includes;
    };
    const std::vector<Case> cases = {
        {"include ~/.config/tavirune/sway-cursor.conf", true},
        {"  include   $HOME/.config/tavirune/sway-cursor.conf  ", true},
        {"include ${HOME}/.config/tavirune/sway-cursor.conf", true},
        {"include \"~/.config/tavirune/sway-cursor.conf\"", true},
        {"Include ~/.config/tavirune/../tavirune/sway-cursor.conf", true},
        {"include ~/.config/tavirune/*.conf", true},
        {"include \"$HOME\"/.config/tavirune/sway-cursor.conf", true},
        {"include '" + home + "/.config'/tavirune/sway-cursor.conf", true},
        {"include ${XDG_CONFIG_HOME:-$HOME/.config}/tavirune/sway-cursor.conf", true},
        {"include config.d/*", true},
        {"include ../tavirune/sway-cursor.conf", true},
        {"include ~/.config/tavirune/colours.conf", false},
        {"include ~/.config/tavirune/*.ini", false},
        {"include config.d/*.ini", false},
        {"# include ~/.config/tavirune/sway-cursor.conf", false},
        {"exec include ~/.config/tavirune/sway-cursor.conf", false},
        {"include $(touch " + mark + ")" + file, false},
        {"include `touch " + mark + "`" + file, false},
    };
    for (bool written : {false, true}) {
        if (written)
            std::ofstream(file) << "seat * xcursor_theme Adwaita 24\n";
        for (const Case& c : cases) {
            EXPECT_EQ(platform::cursortheme::sway_includes(
                          "output * bg #000000 solid_color\n" + c.line + "\n", file, dirs),
                      c.includes)
                << c.line << (written ? " (the file written)" : " (no file yet)");
        }
    }
    EXPECT_FALSE(fs::exists(mark)) << "a command in an include line was run";
    EXPECT_TRUE(platform::cursortheme::sway_includes("include " + file, file,
                                                     platform::cursortheme::sway_config_dirs()));
    fs::remove_all(scratch);
    // swaymsg -t get_config's reply, escapes and all.
    EXPECT_EQ(platform::cursortheme::sway_config_text(
                  R"({ "config": "seat * xcursor_theme \"A\" 24\ninclude ~\/x.conf\n" })"),
              "seat * xcursor_theme \"A\" 24\ninclude ~/x.conf\n");
    // The theme of an include file, its name unquoted as sway reads it.
    EXPECT_EQ(platform::cursortheme::sway_include_theme("seat * xcursor_theme DMZ-White 24\n"),
              "DMZ-White");
    EXPECT_EQ(platform::cursortheme::sway_include_theme(
                  "seat * xcursor_theme \"Night Sky; \\\"x\\\\\" 24\n"),
              "Night Sky; \"x\\");
}

// The folders a relative include is looked for in: XDG asks that a relative
// $XDG_CONFIG_HOME be ignored, so ~/.config stands in for it there as when it is unset.
TEST(SwayInclude, TheConfigFoldersFollowTheXdgRuleForXdgConfigHome) {
    const std::string home = "/home/ada";
    struct Case {
        std::optional<std::string> config_home;
        std::string sway_dir;
    };
    const std::vector<Case> cases = {
        {std::nullopt, home + "/.config/sway"},
        {"", home + "/.config/sway"},
        {"/srv/ada-config", "/srv/ada-config/sway"},
        {"ada-config", home + "/.config/sway"},
    };
    for (const Case& c : cases) {
        ScopedVariables variables({{"HOME", home}, {"XDG_CONFIG_HOME", c.config_home}});
        EXPECT_EQ(platform::cursortheme::sway_config_dirs(),
                  (std::vector<std::string>{home + "/.sway", c.sway_dir, "/etc/sway"}))
            << "XDG_CONFIG_HOME=" << c.config_home.value_or("(unset)");
    }
}

// --- A tool that does not finish ------------------------------------------------------------

TEST(ToolLimit, AToolAndWhatItStartedEndAtTheLimit) {
    fs::path marker = fs::temp_directory_path() / ("tavirune-tool-" + std::to_string(getpid()));
    fs::remove(marker);
    auto start = std::chrono::steady_clock::now();
    // It leaves a child behind that holds its output, then hangs itself.
    platform::posix::ToolResult result = platform::posix::run_tool(
        {"sh", "-c", "(sleep 30; touch " + marker.string() + ") & echo started; sleep 30"}, 500);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.timed_out);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.output, "started\n");
    EXPECT_LT(took, std::chrono::seconds(3));
    // Nothing of its group is left: the pipe would be held, and pgrep finds the sleeps.
    platform::posix::ToolResult left = platform::posix::run_tool({"pgrep", "-f", marker.string()});
    EXPECT_EQ(left.exit_code, 1) << left.output;

    result = platform::posix::run_tool({"sh", "-c", "echo done"}, 2000);
    EXPECT_TRUE(result.ok());
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.output, "done\n");
}

volatile sig_atomic_t g_signalled = 0;

TEST(ToolLimit, ASignalEndsARunningToolAtOnce) {
    g_signalled = 0;
    platform::posix::end_tools_on(&g_signalled);
    struct sigaction action {
    }, old{};
    action.sa_handler = [](int) { g_signalled = 1; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, &old);
    itimerval timer{};
    timer.it_value.tv_usec = 200 * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
    auto start = std::chrono::steady_clock::now();
    platform::posix::ToolResult result = platform::posix::run_tool({"sleep", "20"}, 10000);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.ok());
    EXPECT_LT(took, std::chrono::seconds(3));
    // While the signal is not taken, no tool starts.
    EXPECT_FALSE(platform::posix::run_tool({"true"}).ran);
    g_signalled = 0;
    EXPECT_TRUE(platform::posix::run_tool({"true"}).ok());
    platform::posix::end_tools_on(nullptr);
    sigaction(SIGALRM, &old, nullptr);
}

}  // namespace
