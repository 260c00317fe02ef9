// The settings file on its own: what a load gives each cursor, what a save leaves on disk, and
// the saves that must leave the file alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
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

// Makes a file or directory impossible to write for this process: by its permission bits for
// an ordinary user, by the immutable attribute for root, whom the bits do not stop.
class WriteProtection {
public:
    explicit WriteProtection(std::string path) : m_path(std::move(path)) {
        struct stat st;
        if (stat(m_path.c_str(), &st) != 0)
            return;
        m_mode = st.st_mode & 07777;
        if (geteuid() != 0) {
            m_active = chmod(m_path.c_str(), m_mode & ~0222) == 0;
            m_immutable = false;
        } else {
            m_active = set_immutable(true);
        }
    }
    ~WriteProtection() {
        if (!m_active)
            return;
        if (m_immutable)
            set_immutable(false);
        else
            chmod(m_path.c_str(), m_mode);
    }
    bool active() const { return m_active; }

private:
    bool set_immutable(bool on) {
        int fd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return ok;
    }

    std::string m_path;
    mode_t m_mode = 0;
    bool m_active = false;
    bool m_immutable = true;
};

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
// the partial one is removed.
TEST(Settings, ASaveThatFailsMidwayLeavesTheOldFile) {
    struct Case {
        const char* what;
        SETTINGSWRITER writer;
        bool old_file;
    };
    static SETTINGSWRITER real_writer = lpfnWriteSettings;
    const Case cases[] = {
        {"five bytes written, then the disk is full",
         [](const void* p, size_t, size_t, FILE* fp) { return real_writer(p, 1, 5, fp); }, true},
        {"nothing written", [](const void*, size_t, size_t, FILE*) -> size_t { return 0; }, true},
        {"no file before",
         [](const void* p, size_t, size_t, FILE* fp) { return real_writer(p, 1, 5, fp); }, false},
    };
    for (const Case& c : cases) {
        RunInChild([&] {
            std::string dir = TestDirectory("settings-failed-write");
            const std::vector<uint8_t> old = SettingsBytes({13, 0, 0, 2, 0, 0, 0});
            if (c.old_file)
                WriteBytes(SettingsPath(dir), old);
            Engine engine(dir);
            LoadSettings();
            AssignAnimation(1, 37);
            lpfnWriteSettings = c.writer;
            SaveSettings();
            lpfnWriteSettings = real_writer;
            if (c.old_file) {
                EXPECT_EQ(ReadBytes(SettingsPath(dir)), old) << c.what;
                EXPECT_EQ(Listing(dir), std::vector<std::string>{SETTINGS_FILE_NAME}) << c.what;
            } else {
                EXPECT_TRUE(Listing(dir).empty()) << c.what;
            }
            EXPECT_TRUE(engine.sim.boxes().empty()) << c.what;
            // The next save that succeeds writes the choices in force.
            SaveSettings();
            EXPECT_EQ(ReadBytes(SettingsPath(dir)),
                      SettingsBytes({c.old_file ? 13 : 0, 37, 0, c.old_file ? 2 : 0, 0, 0, 0}))
                << c.what;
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
