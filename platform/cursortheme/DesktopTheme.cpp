// The pictures as the desktop's own cursor theme, chosen through the desktop's own setting
// and put back exactly.
#include "platform/cursortheme/DesktopTheme.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/cursortheme/ThemeFolder.h"
#include "platform/cursortheme/ThemeWriter.h"
#include "platform/posix/AtomicFile.h"
#include "platform/posix/Process.h"

namespace platform::cursortheme {

namespace {

namespace fs = std::filesystem;

// An ending, with every tool it runs, keeps to this: a signal ends the program in time.
constexpr int kEndingMs = 6000;

std::string record_path(const std::string& settings_dir) {
    return settings_dir + "/" + kRecordName;
}

// Removes a theme folder of ours: only one whose name and index.theme say so.
void remove_folder(const std::string& folder) {
    fs::path path(folder);
    std::error_code ec;
    if (!path.is_absolute() || !is_our_theme(path.filename().string()) ||
        !fs::exists(fs::symlink_status(path, ec)))
        return;
    // A theme whose writing failed before its index.theme was made is ours all the same.
    posix::FileText index = posix::read_regular_file((path / "index.theme").string());
    bool ours =
        index.status == posix::FileText::kMissing ||
        (index.status == posix::FileText::kRead &&
         index.text.find("\nComment=" + std::string(kThemeComment) + "\n") != std::string::npos);
    if (fs::is_symlink(fs::symlink_status(path, ec)) || !ours) {
        std::fprintf(stderr, "tavirune: %s is not a theme of Tavirune's; left as it is\n",
                     folder.c_str());
        return;
    }
    fs::remove_all(path, ec);
    if (ec)
        std::fprintf(stderr, "tavirune: cannot remove %s: %s\n", folder.c_str(),
                     ec.message().c_str());
}

std::string describe(const ThemeSetting& setting) {
    return setting.state == ThemeSetting::kSet ? "\"" + setting.theme + "\"" : "unset";
}

// Whether the process that wrote a record still runs as Tavirune.
bool record_owner_runs(long pid) {
    if (pid <= 0 || pid == static_cast<long>(getpid()) || kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    char exe[4096] = {};
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t length = readlink(link.c_str(), exe, sizeof exe - 1);
    // A copy of ours runs as this user, whose processes can be looked at: one that cannot is
    // someone else's that took the number over.
    if (length <= 0)
        return false;
    std::string name = fs::path(std::string(exe, static_cast<size_t>(length))).filename();
    return name.rfind("tavirune", 0) == 0;
}

// Puts the setting back to `before` while it still names a theme of ours (or cannot be read,
// so might); a theme the user chose meanwhile stays. False when a put-back failed.
bool put_back(const DesktopRow& desktop, const DesktopContext& context,
              const ThemeSetting& before) {
    ThemeSetting now = desktop.reads_back ? desktop.read(context) : ThemeSetting::unreadable();
    if (now.readable() && !(now.state == ThemeSetting::kSet && is_our_theme(now.theme))) {
        if (now.state != before.state || now.value != before.value)
            std::fprintf(stderr,
                         "tavirune: the cursor theme was changed to %s while Tavirune ran; it "
                         "stays\n",
                         describe(now).c_str());
        return true;
    }
    if (!desktop.put_back(context, before))
        return false;
    if (!desktop.reads_back)
        return true;
    // A tool can say it did and store nothing (gsettings without a session bus).
    ThemeSetting after = desktop.read(context);
    if (after.state == before.state && after.value == before.value)
        return true;
    std::fprintf(stderr, "tavirune: the %s cursor theme setting is %s after putting it back\n",
                 desktop.name, after.readable() ? describe(after).c_str() : "not readable");
    return false;
}

void say_kept(const std::string& settings_dir, const ThemeSetting& before) {
    std::fprintf(stderr,
                 "tavirune: could not put the cursor theme setting back to %s; %s keeps it, and "
                 "the next start or `tavirune --restore` tries again\n",
                 describe(before).c_str(), record_path(settings_dir).c_str());
}

}  // namespace

// --- Theme mode ------------------------------------------------------------------------------

DesktopTheme::DesktopTheme(const DesktopRow* desktop, std::string settings_dir,
                           std::string icons_dir)
    : m_desktop(desktop),
      m_settings_dir(std::move(settings_dir)),
      m_icons_dir(std::move(icons_dir)) {
    index_frames();
}

DesktopTheme::~DesktopTheme() {
    end();
}

// Every frame picture of the catalogue by its hot spot and masks, to tell which row a shape
// block shows.
void DesktopTheme::index_frames() {
    for (int row = 1; row < theme::row_count(); ++row) {
        for (int k = 0; k < theme::row(row)->frames; ++k) {
            std::optional<CursorPicture> picture = theme::frame_picture(row, k);
            if (!picture)
                continue;
            PictureKey key{};
            key[0] = static_cast<uint8_t>(picture->hot_x);
            key[1] = static_cast<uint8_t>(picture->hot_x >> 8);
            key[2] = static_cast<uint8_t>(picture->hot_y);
            key[3] = static_cast<uint8_t>(picture->hot_y >> 8);
            std::copy(picture->and_mask.begin(), picture->and_mask.end(), key.begin() + 4);
            std::copy(picture->xor_mask.begin(), picture->xor_mask.end(), key.begin() + 132);
            m_frames[key].push_back({row, k});
        }
    }
}

DesktopContext DesktopTheme::context(bool ending) const {
    DesktopContext context;
    context.settings_dir = m_settings_dir;
    if (ending)
        context.end_by_ms = steady_ms() + kEndingMs;
    return context;
}

bool DesktopTheme::begin() {
    if (m_begun)
        return true;
    m_record.pid = static_cast<long>(getpid());
    if (m_desktop != nullptr) {
        m_desktop = settle_desktop(m_desktop, context(false));
        m_record.desktop = m_desktop->name;
        ThemeSetting before = m_desktop->read(context(false));
        if (!before.readable()) {
            std::fprintf(stderr,
                         "tavirune: cannot read the %s cursor theme setting, so it is left as it "
                         "is; the pictures reach only the programs that run through X\n",
                         m_desktop->name);
            return false;
        }
        if (before.state == ThemeSetting::kSet && is_our_theme(before.theme)) {
            // Ours, from a run whose record is gone: never the user's; the desktop's default
            // comes back at the end.
            std::fprintf(stderr,
                         "tavirune: the cursor theme setting names \"%s\", a theme of Tavirune's; "
                         "it is reset to the desktop's default at the end\n",
                         before.theme.c_str());
            before = ThemeSetting::unset();
        }
        m_record.before = before;
    } else {
        m_record.desktop = "unknown";
        m_record.before = ThemeSetting::unset();
    }
    m_inherits = inherited_theme();
    if (!save_record())
        return false;
    m_begun = true;
    return true;
}

// The theme ours inherits: what the desktop showed, so that every cursor left at "(default)"
// stays the user's.
std::string DesktopTheme::inherited_theme() const {
    std::string theme;
    if (m_record.before.state == ThemeSetting::kSet)
        theme = m_record.before.theme;
    else if (m_desktop != nullptr)
        theme = m_desktop->default_theme(context(false));
    if (theme.empty())
        theme = environment_theme();
    // Never one of ours, which goes away with us.
    return theme.empty() || is_our_theme(theme) ? "default" : theme;
}

bool DesktopTheme::save_record() {
    if (posix::write_file_atomically(record_path(m_settings_dir), format_record(m_record)))
        return true;
    std::fprintf(stderr,
                 "tavirune: cannot save %s, so the desktop's cursor theme setting is left as it "
                 "is\n",
                 record_path(m_settings_dir).c_str());
    return false;
}

void DesktopTheme::forget_folder(const std::string& folder) {
    remove_folder(folder);
    auto& folders = m_record.folders;
    folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
}

void DesktopTheme::note_captured(int std_index, const ShapeBlock& block) {
    if (std_index >= 0 && std_index < 7)
        m_captured[static_cast<size_t>(std_index)] = block;
}

void DesktopTheme::shape_changed(int std_index, const ShapeBlock& block) {
    if (std_index < 0 || std_index >= 7)
        return;
    size_t i = static_cast<size_t>(std_index);
    int row = -1;
    if (m_captured[i] && block == *m_captured[i]) {
        row = 0;
    } else {
        PictureKey key{};
        std::memcpy(key.data(), block.bytes(), 4);
        std::memcpy(key.data() + 4, block.bytes() + 12, 256);
        auto found = m_frames.find(key);
        if (found == m_frames.end())
            return;
        const std::vector<FrameRef>& refs = found->second;
        // A picture that several rows share: the row the cursor has already, or the one at
        // the frame number the animation last showed (an assignment writes that frame).
        const FrameRef* pick = nullptr;
        for (const FrameRef& ref : refs) {
            if (ref.row == m_choices[i])
                pick = &ref;
        }
        for (const FrameRef& ref : refs) {
            int expected = m_last_frame < theme::row(ref.row)->frames ? m_last_frame : 0;
            if (pick == nullptr && ref.frame == expected)
                pick = &ref;
        }
        if (pick == nullptr)
            pick = &refs.front();
        row = pick->row;
        m_last_frame = pick->frame;
    }
    if (m_choices[i] != row) {
        m_choices[i] = row;
        m_dirty = true;
    }
    if (!m_any_written)
        m_dirty = true;
}

void DesktopTheme::flush(uint64_t now_ms) {
    if (!m_begun || m_ended)
        return;
    // Earlier themes whose grace is over.
    bool removed = false;
    for (auto it = m_removals.begin(); it != m_removals.end();) {
        if (it->due_ms > now_ms) {
            ++it;
            continue;
        }
        forget_folder(it->folder);
        it = m_removals.erase(it);
        removed = true;
    }
    if (removed)
        save_record();

    if (!m_dirty)
        return;
    m_dirty = false;
    // The same choices again, or ones that could not be written: only a new change tries.
    if ((m_any_written && m_choices == m_written) || (m_failed && m_choices == *m_failed))
        return;

    bool unknown = m_desktop == nullptr;
    // A new name each time: a desktop reloads a theme when its name changes.
    std::string name =
        unknown ? "Tavirune"
                : "Tavirune-" + std::to_string(getpid()) + "-" + std::to_string(++m_serial);
    std::string folder = m_icons_dir + "/" + name;
    bool listed = std::find(m_record.folders.begin(), m_record.folders.end(), folder) !=
                  m_record.folders.end();
    // Listed before it is written: a run killed while writing leaves nothing unaccounted.
    if (!listed) {
        m_record.folders.push_back(folder);
        if (!save_record()) {
            m_record.folders.pop_back();
            m_failed = m_choices;
            return;
        }
    }
    std::string error;
    ThemeWritten written;
    if (!write_theme(folder, name, m_inherits, m_choices, &written, &error)) {
        std::fprintf(stderr, "tavirune: cannot write the cursor theme: %s\n", error.c_str());
        m_failed = m_choices;
        if (folder != m_folder) {
            forget_folder(folder);
            save_record();
        }
        return;
    }
    m_failed.reset();
    m_written = m_choices;
    bool first = !m_any_written;
    m_any_written = true;
    if (unknown) {
        m_folder = folder;
        if (first)
            std::printf(
                "tavirune: cursor theme \"%s\" written to %s; choose it as the cursor "
                "theme in your desktop's settings (it lasts while Tavirune runs)\n",
                name.c_str(), folder.c_str());
        std::fflush(stdout);
        return;
    }

    DesktopContext ctx = context(false);
    // From the first try on, the setting may name a theme of ours: the end puts it back.
    m_selected = true;
    bool selected = m_desktop->set(ctx, name);
    // What the setting names now. A setting that cannot be read at this moment (a signal came
    // and the tool was ended) is taken at the tool's word; a theme it may name is kept.
    ThemeSetting now = m_desktop->reads_back ? m_desktop->read(ctx) : ThemeSetting::unreadable();
    bool names_new =
        now.readable() ? now.state == ThemeSetting::kSet && now.theme == name : selected;
    if (!names_new && !now.readable()) {
        m_failed = m_choices;
        return;
    }
    if (!names_new) {
        // The desktop still names the previous theme (or its own): that one stays, and this
        // one, which nothing names, goes. The next change of choice tries again.
        std::fprintf(stderr, "tavirune: the desktop did not take the cursor theme \"%s\"\n",
                     name.c_str());
        m_failed = m_choices;
        m_written = ThemeChoices{};
        m_any_written = !m_folder.empty();
        forget_folder(folder);
        save_record();
        return;
    }
    if (!m_folder.empty())
        m_removals.push_back({m_folder, now_ms + kGraceMs});
    m_folder = folder;
}

std::optional<uint64_t> DesktopTheme::next_due_ms() const {
    std::optional<uint64_t> due;
    for (const Removal& removal : m_removals)
        due = due ? std::min(*due, removal.due_ms) : removal.due_ms;
    return due;
}

bool DesktopTheme::end() {
    if (!m_begun || m_ended)
        return m_end_result;
    m_ended = true;
    bool back = true;
    if (m_selected && m_desktop != nullptr)
        back = put_back(*m_desktop, context(true), m_record.before);
    if (!back) {
        // The setting may still name the current theme: it stays, with the record.
        say_kept(m_settings_dir, m_record.before);
        for (const std::string& folder : std::vector<std::string>(m_record.folders)) {
            if (folder != m_folder)
                forget_folder(folder);
        }
        save_record();
        m_end_result = false;
        return false;
    }
    for (const std::string& folder : m_record.folders)
        remove_folder(folder);
    m_record.folders.clear();
    std::remove(record_path(m_settings_dir).c_str());
    return true;
}

// --- After a run that did not end ------------------------------------------------------------

Recovery recover_theme(const std::string& settings_dir) {
    std::string path = record_path(settings_dir);
    posix::FileText file = posix::read_regular_file(path);
    if (file.status == posix::FileText::kMissing)
        return Recovery::kNothing;
    std::optional<ThemeRecord> record;
    if (file.status == posix::FileText::kRead)
        record = parse_record(file.text);
    if (!record) {
        std::fprintf(stderr,
                     "tavirune: %s cannot be read whole%s%s; it is left as it is, and the "
                     "desktop's cursor theme setting is not changed\n",
                     path.c_str(), file.problem.empty() ? "" : ": ", file.problem.c_str());
        return Recovery::kFailed;
    }
    if (record_owner_runs(record->pid)) {
        std::fprintf(stderr, "tavirune: %s belongs to Tavirune running as process %ld\n",
                     path.c_str(), record->pid);
        return Recovery::kOtherCopy;
    }
    const DesktopRow* desktop = desktop_named(record->desktop);
    if (record->desktop != "unknown") {
        if (desktop == nullptr || !posix::tool_on_path(desktop->tool)) {
            std::fprintf(stderr,
                         "tavirune: %s is for the %s desktop, whose tool %s is not here; it is "
                         "left as it is\n",
                         path.c_str(), record->desktop.c_str(),
                         desktop != nullptr ? desktop->tool : "");
            return Recovery::kFailed;
        }
        std::fprintf(stderr, "tavirune: putting back the cursor theme of a run that did not end\n");
        DesktopContext context;
        context.settings_dir = settings_dir;
        context.end_by_ms = steady_ms() + kEndingMs;
        if (!put_back(*desktop, context, record->before)) {
            say_kept(settings_dir, record->before);
            return Recovery::kFailed;
        }
    }
    for (const std::string& folder : record->folders)
        remove_folder(folder);
    std::remove(path.c_str());
    return Recovery::kDone;
}

std::unique_ptr<DesktopTheme> start_theme_mode(const std::string& settings_dir) {
    Recovery recovery = recover_theme(settings_dir);
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland == nullptr || wayland[0] == '\0')
        return nullptr;
    if (recovery == Recovery::kFailed || recovery == Recovery::kOtherCopy) {
        std::fprintf(stderr, "tavirune: the desktop's cursor theme is left as it is this time\n");
        return nullptr;
    }
    ThemeFolder folder = user_theme_folder();
    if (!folder.warning.empty())
        std::fprintf(stderr, "tavirune: %s\n", folder.warning.c_str());
    if (folder.path.empty())
        return nullptr;
    std::error_code ec;
    fs::create_directories(folder.path, ec);
    auto theme = std::make_unique<DesktopTheme>(detect_desktop(), settings_dir, folder.path);
    if (!theme->begin())
        return nullptr;
    return theme;
}

}  // namespace platform::cursortheme
