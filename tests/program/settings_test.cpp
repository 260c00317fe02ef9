// SPDX-License-Identifier: MIT
// The settings file on its own: what a load gives each cursor, what a save leaves on disk, and
// the saves that must leave the file alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/slots.h"
#include "platform/sim/SimDesktop.h"
#include "store/settings.h"
#include "tests/support/Program.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/Scenario.h"
#include "tests/support/WriteProtection.h"

namespace {

namespace fs = std::filesystem;
using namespace tavirune::test;

using Words = std::vector<int>;

Words Choices() {
    Words words;
    for (int i = 0; i < 7; ++i)
        words.push_back(Slots[i].iAnim);
    return words;
}

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// TAVIRUNE.DAT as the first of a chain of n symbolic links, each of the others in the folder
// "chain" and naming the next, the last naming the file chain/file that holds the bytes.
void MakeLinkChain(const std::string& dir, int n, const std::vector<uint8_t>& bytes) {
    fs::create_directories(dir + "/chain");
    WriteBytes(dir + "/chain/file", bytes);
    for (int i = 0; i < n; ++i) {
        std::string link = i == 0 ? SettingsPath(dir) : dir + "/chain/" + std::to_string(i);
        std::string next = i + 1 == n ? "file" : std::to_string(i + 1);
        fs::create_symlink(i == 0 ? "chain/" + next : next, link);
    }
}

// Every link of the chain is still the link it was, and the file at its end holds the bytes.
void ExpectLinkChain(const std::string& dir, int n, const std::vector<uint8_t>& bytes) {
    for (int i = 0; i < n; ++i) {
        std::string link = i == 0 ? SettingsPath(dir) : dir + "/chain/" + std::to_string(i);
        std::string next = i + 1 == n ? "file" : std::to_string(i + 1);
        ASSERT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::read_symlink(link), i == 0 ? "chain/" + next : next);
    }
    EXPECT_EQ(ReadBytes(dir + "/chain/file"), bytes);
    EXPECT_EQ(Listing(dir + "/chain").size(), static_cast<size_t>(n));
}

}  // namespace

TEST(Settings, LoadGivesEachCursorItsStoredAnimation) {
    struct Case {
        const char* what;
        bool file;
        std::vector<uint8_t> bytes;
        Words expected;
    };
    const std::vector<Case> cases = {
        {"no file", false, {}, {0, 0, 0, 0, 0, 0, 0}},
        {"an empty file", true, {}, {0, 0, 0, 0, 0, 0, 0}},
        {"the Arrow on Two Tails",
         true,
         SettingsBytes({3, 0, 0, 0, 0, 0, 0}),
         {3, 0, 0, 0, 0, 0, 0}},
        // A short file reaches only its first words; the rest are "(default)".
        {"a short file", true, {0x05, 0x00, 0x0D}, {5, 13, 0, 0, 0, 0, 0}},
        {"indices past the catalogue",
         true,
         SettingsBytes({37, 38, 0xFFFF, 0x8000, 0x0100, 36, 1}),
         {37, 0, 0, 0, 0, 36, 1}},
        {"a long file",
         true,
         SettingsBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        RunInChild([&] {
            std::string dir = TestDirectory("settings-load");
            if (c.file)
                WriteBytes(SettingsPath(dir), c.bytes);
            Engine engine(dir);
            LoadSettings();
            EXPECT_EQ(Choices(), c.expected) << c.what;
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(Slots[i].nFrames, AnimTable[c.expected[i]].nFrames) << c.what;
            EXPECT_TRUE(engine.sim.boxes().empty()) << c.what;
            EXPECT_EQ(fs::exists(SettingsPath(dir)), c.file) << c.what;
        });
    }
}

// The bytes 0x0A, 0x0D and 0x1A go to disk and come back as they are, and whatever was there
// before, a save leaves exactly 14 bytes and no other file.
TEST(Settings, SaveWritesFourteenLittleEndianBytesThatLoadBack) {
    RunInChild([] {
        std::string dir = TestDirectory("settings-save");
        WriteBytes(SettingsPath(dir), std::vector<uint8_t>(40, 0xEE));
        const Words choices = {10, 13, 26, 10, 13, 26, 37};
        {
            Engine engine(dir);
            for (int i = 0; i < 7; ++i)
                AssignAnimation(static_cast<int16_t>(i), static_cast<int16_t>(choices[i]));
            SaveSettings();
            EXPECT_EQ(ReadBytes(SettingsPath(dir)), SettingsBytes(choices));
            EXPECT_EQ(Listing(dir), std::vector<std::string>{SETTINGS_FILE_NAME});
            EXPECT_TRUE(engine.sim.boxes().empty());
        }
        Engine next_run(dir);
        LoadSettings();
        EXPECT_EQ(Choices(), choices);
    });
}

TEST(Settings, SaveCreatesAMissingFileAndClearsALeftoverTemporaryOne) {
    RunInChild([] {
        std::string dir = TestDirectory("settings-leftover");
        WriteBytes(SettingsPath(dir) + ".NEW", std::vector<uint8_t>(3, 0x01));
        Engine engine(dir);
        AssignAnimation(6, 26);
        SaveSettings();
        EXPECT_EQ(ReadBytes(SettingsPath(dir)), SettingsBytes({0, 0, 0, 0, 0, 0, 26}));
        EXPECT_EQ(Listing(dir), std::vector<std::string>{SETTINGS_FILE_NAME});
    });
}

// Some bytes, or none, reach the new file before the write fails: the old file stays whole and
// the partial one is removed. In a read-only directory the file is written in place, and a
// write that fails there leaves the old bytes exactly as they were too.
TEST(Settings, ASaveThatFailsMidwayLeavesTheOldFile) {
    struct Case {
        const char* what;
        SETTINGSWRITER writer;
        Words old;              // the file's words before the save; none: no file
        bool read_only_dir;     // no file can be made beside it: the save writes in place
        rlim_t size_limit = 0;  // the largest file the process may write; 0: no limit
    };
    static SETTINGSWRITER real_writer = lpfnWriteSettings;
    const SETTINGSWRITER five_bytes = [](const void* p, size_t, size_t, FILE* fp) {
        return real_writer(p, 1, 5, fp);
    };
    const SETTINGSWRITER nothing = [](const void*, size_t, size_t, FILE*) -> size_t { return 0; };
    const Words old = {13, 0, 0, 2, 0, 0, 0};
    const Case cases[] = {
        {"five bytes written, then the disk is full", five_bytes, old, false},
        {"nothing written", nothing, old, false},
        {"no file before", five_bytes, {}, false},
        {"in place: five bytes written, then the disk is full", five_bytes, old, true},
        {"in place: nothing written", nothing, old, true},
        // A short file may not grow past 8 bytes: the write stops part of the way.
        {"in place: the file may not grow to 14 bytes", real_writer, {13, 2}, true, 8},
        {"a new file may not grow to 14 bytes", real_writer, {13, 2}, false, 8},
    };
    for (const Case& c : cases) {
        std::string dir = TestDirectory("settings-failed-write");
        const std::vector<uint8_t> old_bytes = SettingsBytes(c.old);
        if (!c.old.empty())
            WriteBytes(SettingsPath(dir), old_bytes);
        std::optional<WriteProtection> protection;
        if (c.read_only_dir) {
            protection.emplace(dir);
            if (!protection->active()) {
                ADD_FAILURE() << c.what << ": the directory could not be made read-only";
                continue;
            }
        }
        RunInChild([&] {
            Engine engine(dir);
            LoadSettings();
            AssignAnimation(1, 37);
            struct rlimit unlimited {};
            getrlimit(RLIMIT_FSIZE, &unlimited);
            if (c.size_limit != 0) {
                // Past the limit a write fails with EFBIG instead of ending the process.
                signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit = unlimited;
                limit.rlim_cur = c.size_limit;
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            lpfnWriteSettings = c.writer;
            SaveSettings();
            lpfnWriteSettings = real_writer;
            setrlimit(RLIMIT_FSIZE, &unlimited);
            if (!c.old.empty()) {
                EXPECT_EQ(ReadBytes(SettingsPath(dir)), old_bytes) << c.what;
                EXPECT_EQ(Listing(dir), std::vector<std::string>{SETTINGS_FILE_NAME}) << c.what;
            } else {
                EXPECT_TRUE(Listing(dir).empty()) << c.what;
            }
            EXPECT_TRUE(engine.sim.boxes().empty()) << c.what;
            // The next save that succeeds writes the choices in force.
            SaveSettings();
            Words expected = c.old;
            expected.resize(7, 0);
            expected[1] = 37;
            EXPECT_EQ(ReadBytes(SettingsPath(dir)), SettingsBytes(expected)) << c.what;
        });
    }
}

// A file that cannot be written, or a directory where none can be made, is passed over in
// silence: nothing written, the old file as it was.
TEST(Settings, ASaveThatCannotWriteLeavesEverythingAsItWas) {
    struct Case {
        const char* what;
        bool old_file;
        bool protect_file;
    };
    const Case cases[] = {
        {"a read-only file", true, true},
        {"a read-only directory without a file", false, false},
    };
    for (const Case& c : cases) {
        std::string dir = TestDirectory("settings-read-only");
        const std::vector<uint8_t> old = SettingsBytes({4, 4, 4, 4, 4, 4, 4});
        if (c.old_file)
            WriteBytes(SettingsPath(dir), old);
        {
            WriteProtection protection(c.protect_file ? SettingsPath(dir) : dir);
            if (!protection.active())
                GTEST_SKIP() << "running as root on a file system without the immutable "
                                "attribute: nothing here can stop root from writing";
            RunInChild([&] {
                Engine engine(dir);
                AssignAnimation(0, 13);
                SaveSettings();
                EXPECT_TRUE(engine.sim.boxes().empty()) << c.what;
            });
        }
        if (c.old_file) {
            EXPECT_EQ(ReadBytes(SettingsPath(dir)), old) << c.what;
            EXPECT_EQ(Listing(dir), std::vector<std::string>{SETTINGS_FILE_NAME}) << c.what;
        } else {
            EXPECT_TRUE(Listing(dir).empty()) << c.what;
        }
    }
}

// A directory far longer than the old 260-byte path buffer works; one longer than any path the
// system could open is passed over like a file that cannot be opened.
TEST(Settings, LongWindowsDirectories) {
    RunInChild([] {
        std::string dir = TestDirectory("settings-long");
        for (int i = 0; i < 6; ++i)
            dir += "/" + std::string(60, static_cast<char>('a' + i));
        fs::create_directories(dir);
        ASSERT_GT(dir.size(), 360u);
        {
            Engine engine(dir);
            AssignAnimation(2, 14);
            SaveSettings();
            EXPECT_EQ(ReadBytes(SettingsPath(dir)), SettingsBytes({0, 0, 14, 0, 0, 0, 0}));
        }
        Engine engine(dir);
        LoadSettings();
        EXPECT_EQ(Slots[2].iAnim, 14);

        engine.sim.set_windows_directory("/" + std::string(5000, 'x'));
        LoadSettings();
        SaveSettings();
        EXPECT_TRUE(engine.sim.boxes().empty());
        EXPECT_EQ(Slots[2].iAnim, 14);
    });
}

TEST(Settings, TheFileNameIsJoinedWithTheDirectorysOwnSeparator) {
    struct Case {
        const char* dir;
        const char* path;
    };
    const Case cases[] = {
        {"C:\\WINDOWS", "C:\\WINDOWS\\TAVIRUNE.DAT"},
        {"/home/ada/.config/tavirune", "/home/ada/.config/tavirune/TAVIRUNE.DAT"},
        {"relative/dir", "relative/dir/TAVIRUNE.DAT"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.dir);
        EXPECT_TRUE(JoinSettingsPath(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, c.path);
    }
    // Exactly enough room, and one byte less, which leaves the buffer alone.
    char exact[sizeof "C:\\WINDOWS\\TAVIRUNE.DAT"] = "C:\\WINDOWS";
    EXPECT_TRUE(JoinSettingsPath(exact, sizeof exact));
    EXPECT_STREQ(exact, "C:\\WINDOWS\\TAVIRUNE.DAT");
    char short_buffer[sizeof "C:\\WINDOWS\\TAVIRUNE.DAT" - 1] = "C:\\WINDOWS";
    EXPECT_FALSE(JoinSettingsPath(short_buffer, sizeof short_buffer));
    EXPECT_STREQ(short_buffer, "C:\\WINDOWS");
}

// Without a Windows directory the save cannot go on: the assertion box, then the fatal exit.
TEST(Settings, ASaveWithoutAWindowsDirectoryEndsTheProgram) {
    RunInChild([] {
        Engine engine(TestDirectory("settings-no-windows-dir"));
        engine.sim.set_windows_directory(std::nullopt);
        engine.sim.then([&] { EXPECT_TRUE(engine.sim.answer_box(IDOK)); });
        std::string fatal;
        try {
            SaveSettings();
        } catch (const platform::sim::FatalExit& e) {
            fatal = e.what();
        }
        EXPECT_EQ(fatal, "ABNORMAL PROGRAM TERMINATION");
        ASSERT_EQ(engine.sim.boxes().size(), 1u);
        const platform::sim::BoxRecord& box = engine.sim.boxes()[0];
        EXPECT_EQ(box.text,
                  "Expression GetWindowsDirectory(pszWindowsDir, _MAX_PATH) != 0, File winapp, "
                  "Line 1205\n");
        EXPECT_EQ(box.caption, "ASSERTION FAILED");
        EXPECT_EQ(box.style, UINT(MB_TASKMODAL | MB_ICONHAND));
        EXPECT_EQ(box.owner, 0);
        EXPECT_FALSE(box.open);
    });
}

// The settings folder set up in odd but real ways. Whatever is there, the load never waits and
// reads nothing but a regular file; a save goes through links to their target, writes in place
// when the folder is read-only, and otherwise leaves what is there alone and says so once.
TEST(Settings, OddSetupsNeverHangAndNeverLoseWhatIsOnDisk) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> setup;
        bool protect_dir;
        Words loaded;
        const char* load_says;  // on stderr at the load; empty: nothing
        const char* save_says;  // on stderr at the first of two saves; empty: the save is made
        std::function<void(const std::string& dir)> check_disk;
    };
    const Words stored = {5, 0, 0, 0, 0, 0, 0};
    const Words saved = {5, 0, 0, 0, 20, 0, 0};
    const Words defaults = {0, 0, 0, 0, 0, 0, 0};
    const std::vector<Case> cases = {
        {"TAVIRUNE.DAT is a FIFO",
         [](const std::string& dir) { ASSERT_EQ(mkfifo(SettingsPath(dir).c_str(), 0644), 0); },
         false, defaults, "is a FIFO, not a regular file", "is a FIFO, not a regular file",
         [](const std::string& dir) {
             struct stat st {};
             ASSERT_EQ(lstat(SettingsPath(dir).c_str(), &st), 0);
             EXPECT_TRUE(S_ISFIFO(st.st_mode));
         }},
        {"TAVIRUNE.DAT is a directory",
         [](const std::string& dir) { fs::create_directory(SettingsPath(dir)); }, false, defaults,
         "is a directory, not a regular file", "is a directory, not a regular file",
         [](const std::string& dir) {
             EXPECT_TRUE(fs::is_directory(SettingsPath(dir)));
             EXPECT_TRUE(fs::is_empty(SettingsPath(dir)));
         }},
        {"TAVIRUNE.DAT links to /dev/zero",
         [](const std::string& dir) { fs::create_symlink("/dev/zero", SettingsPath(dir)); }, false,
         defaults, "is a device, not a regular file", "is a device, not a regular file",
         [](const std::string& dir) {
             EXPECT_TRUE(fs::is_symlink(SettingsPath(dir)));
             EXPECT_EQ(fs::read_symlink(SettingsPath(dir)), "/dev/zero");
         }},
        // A regular file whose read fails part of the way (here at once: the kernel's view of
        // the reader's own memory at address 0) is not taken for a short file.
        {"TAVIRUNE.DAT links to a file whose read fails",
         [](const std::string& dir) { fs::create_symlink("/proc/self/mem", SettingsPath(dir)); },
         false, defaults, "cannot be read: Input/output error",
         "could not be written in place: Input/output error",
         [](const std::string& dir) {
             EXPECT_EQ(fs::read_symlink(SettingsPath(dir)), "/proc/self/mem");
         }},
        {"TAVIRUNE.DAT links into a dotfiles folder",
         [&](const std::string& dir) {
             fs::create_directories(dir + "/dotfiles/conf");
             WriteBytes(dir + "/dotfiles/conf/tavirune.dat", SettingsBytes(stored));
             chmod((dir + "/dotfiles/conf/tavirune.dat").c_str(), 0640);
             // A relative link to a relative link, as dotfile managers make them.
             fs::create_symlink("conf/tavirune.dat", dir + "/dotfiles/current");
             fs::create_symlink("dotfiles/current", SettingsPath(dir));
         },
         false, stored, "", "",
         [&](const std::string& dir) {
             EXPECT_EQ(fs::read_symlink(SettingsPath(dir)), "dotfiles/current");
             EXPECT_EQ(fs::read_symlink(dir + "/dotfiles/current"), "conf/tavirune.dat");
             EXPECT_EQ(ReadBytes(dir + "/dotfiles/conf/tavirune.dat"), SettingsBytes(saved));
             EXPECT_EQ(fs::status(dir + "/dotfiles/conf/tavirune.dat").permissions(),
                       fs::perms(0640));
             EXPECT_EQ(Listing(dir + "/dotfiles/conf"), std::vector<std::string>{"tavirune.dat"});
         }},
        // The system follows 40 links on the way to a file and no more: a save through a
        // longer chain fails as the load does, and no link of it is replaced by a file.
        {"TAVIRUNE.DAT leads through 40 links",
         [&](const std::string& dir) { MakeLinkChain(dir, 40, SettingsBytes(stored)); }, false,
         stored, "", "",
         [&](const std::string& dir) { ExpectLinkChain(dir, 40, SettingsBytes(saved)); }},
        {"TAVIRUNE.DAT leads through 41 links",
         [&](const std::string& dir) { MakeLinkChain(dir, 41, SettingsBytes(stored)); }, false,
         defaults, "cannot be read: Too many levels of symbolic links",
         "leads through more than 40 symbolic links",
         [&](const std::string& dir) { ExpectLinkChain(dir, 41, SettingsBytes(stored)); }},
        {"TAVIRUNE.DAT leads through 80 links",
         [&](const std::string& dir) { MakeLinkChain(dir, 80, SettingsBytes(stored)); }, false,
         defaults, "cannot be read: Too many levels of symbolic links",
         "leads through more than 40 symbolic links",
         [&](const std::string& dir) { ExpectLinkChain(dir, 80, SettingsBytes(stored)); }},
        {"a read-only directory with a writable TAVIRUNE.DAT",
         // Longer than the record: in place, the file is cut to its 14 bytes.
         [&](const std::string& dir) {
             WriteBytes(SettingsPath(dir), SettingsBytes({5, 0, 0, 0, 0, 0, 0, 99, 99}));
         },
         true, stored, "", "",
         [&](const std::string& dir) {
             EXPECT_EQ(ReadBytes(SettingsPath(dir)), SettingsBytes(saved));
             EXPECT_EQ(Listing(dir), std::vector<std::string>{SETTINGS_FILE_NAME});
         }},
    };
    for (const Case& c : cases) {
        std::string dir = TestDirectory("settings-odd");
        c.setup(dir);
        struct stat before {};
        stat(SettingsPath(dir).c_str(), &before);
        {
            std::optional<WriteProtection> protection;
            if (c.protect_dir) {
                protection.emplace(dir);
                if (!protection->active()) {
                    ADD_FAILURE() << c.what << ": the directory could not be made read-only";
                    continue;
                }
            }
            RunInChild([&] {
                // A read that waited would end the child here, and fail the test.
                alarm(30);
                Engine engine(dir);
                testing::internal::CaptureStderr();
                LoadSettings();
                std::string load_said = testing::internal::GetCapturedStderr();
                EXPECT_EQ(Choices(), c.loaded) << c.what;
                if (*c.load_says == '\0') {
                    EXPECT_EQ(load_said, "") << c.what;
                } else {
                    EXPECT_NE(load_said.find(SettingsPath(dir) + " " + c.load_says),
                              std::string::npos)
                        << c.what << ": " << load_said;
                    EXPECT_EQ(std::count(load_said.begin(), load_said.end(), '\n'), 1) << c.what;
                }
                AssignAnimation(4, 20);
                testing::internal::CaptureStderr();
                SaveSettings();
                SaveSettings();
                std::string save_said = testing::internal::GetCapturedStderr();
                if (*c.save_says == '\0') {
                    EXPECT_EQ(save_said, "") << c.what;
                } else {
                    EXPECT_NE(save_said.find(SettingsPath(dir) + " " + c.save_says),
                              std::string::npos)
                        << c.what << ": " << save_said;
                    EXPECT_EQ(std::count(save_said.begin(), save_said.end(), '\n'), 1)
                        << c.what << ": said more than once: " << save_said;
                }
                EXPECT_TRUE(engine.sim.boxes().empty()) << c.what;
            });
        }
        c.check_disk(dir);
        if (c.protect_dir) {
            // Written in place: the same file, not a new one renamed over it.
            struct stat after {};
            ASSERT_EQ(stat(SettingsPath(dir).c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        }
    }
}
