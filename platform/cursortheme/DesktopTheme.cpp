// SPDX-License-Identifier: MIT
// The pictures as the desktop's own cursor theme, chosen through the desktop's own setting
// and put back exactly.
#include "platform/cursortheme/DesktopTheme.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/cursortheme/ThemeFolder.h"
#include "platform/cursortheme/ThemeWriter.h"
#include "platform/posix/AtomicFile.h"
#include "platform/posix/Clock.h"
#include "platform/posix/Process.h"

namespace platform::cursortheme {

namespace {

namespace fs = std::filesystem;

// An ending, with every tool it runs, keeps to this: a signal ends the program in time.
constexpr int kEndingMs = 6000;

std::string record_path(const std::string& settings_dir) {
    return settings_dir + "/" + kRecordName;
}

// The theme of a desktop Tavirune does not know, which the user chooses by its name.
constexpr const char* kUnknownDesktopTheme = "Tavirune";

// Removes a theme folder of ours, one the record lists: only one whose name is one theme mode
// gives, and then only what its list says was written there.
void remove_folder(const std::string& folder) {
    fs::path path(folder);
    std::string name = path.filename().string();
    if (!path.is_absolute() || !(is_our_theme(name) || name == kUnknownDesktopTheme))
        return;
    std::string error;
    if (!remove_written_theme(folder, &error))
        std::fprintf(stderr, "tavirune: %s\n", error.c_str());
}

// --- Names that outlive the run ---------------------------------------------------------------
// Where programs keep the name of a theme that was chosen while they started (Plasma hands it
// to them as XCURSOR_THEME), the name goes on leading to the user's pictures after the run: the
// folder stays as a stub, the user's theme under our name (index.theme inherits it, and each of
// its cursors is linked in for loaders that do not follow Inherits=). Such programs live at most
// as long as the session; a stub of an earlier boot of this machine is removed at the next start
// or `tavirune --restore`.

constexpr const char* kStubsName = "cursor-theme.stubs";
constexpr const char* kStubsFirstLine = "tavirune cursor theme stubs 1";

struct Stub {
    std::string machine;
    std::string boot;
    std::string folder;
};

std::string stubs_path(const std::string& settings_dir) {
    return settings_dir + "/" + kStubsName;
}

// The stubs left so far; nothing when the list cannot be read whole.
std::optional<std::vector<Stub>> read_stubs(const std::string& settings_dir) {
    posix::FileText file = posix::read_regular_file(stubs_path(settings_dir));
    if (file.status == posix::FileText::kMissing)
        return std::vector<Stub>{};
    if (file.status != posix::FileText::kRead)
        return std::nullopt;
    std::stringstream lines(file.text);
    std::string line;
    if (!std::getline(lines, line) || line != kStubsFirstLine)
        return std::nullopt;
    std::vector<Stub> stubs;
    while (std::getline(lines, line)) {
        if (line == "end")
            return stubs;
        std::stringstream words(line);
        std::string word, machine, boot, folder;
        if (!(words >> word >> machine >> boot >> folder) || word != "stub")
            return std::nullopt;
        std::optional<std::string> m = from_hex(machine), b = from_hex(boot), f = from_hex(folder);
        if (!m || !b || !f)
            return std::nullopt;
        stubs.push_back({*m, *b, *f});
    }
    return std::nullopt;
}

bool save_stubs(const std::string& settings_dir, const std::vector<Stub>& stubs) {
    if (stubs.empty()) {
        std::remove(stubs_path(settings_dir).c_str());
        return true;
    }
    std::string text = std::string(kStubsFirstLine) + "\n";
    for (const Stub& stub : stubs)
        text += "stub " + to_hex(stub.machine) + " " + to_hex(stub.boot) + " " +
                to_hex(stub.folder) + "\n";
    return posix::write_file_atomically(stubs_path(settings_dir), text + "end\n");
}

void remove_folder(const std::string& folder);

// Turns a folder of ours into a stub of the user's theme, listed before it is written; a folder
// that cannot become one goes.
void leave_stub(const std::string& settings_dir, const std::string& folder,
                const std::string& inherits) {
    std::string name = fs::path(folder).filename().string();
    std::optional<std::vector<Stub>> stubs = read_stubs(settings_dir);
    std::error_code ec;
    if (!is_our_theme(name) || !stubs || !fs::exists(fs::symlink_status(folder, ec))) {
        remove_folder(folder);
        return;
    }
    stubs->push_back({this_machine(), this_boot(), folder});
    ThemeWritten written;
    std::string error;
    if (!save_stubs(settings_dir, *stubs) ||
        !write_theme(folder, name, inherits, ThemeChoices{}, &written, &error)) {
        if (!error.empty())
            std::fprintf(stderr, "tavirune: cannot leave %s as the user's theme: %s\n",
                         folder.c_str(), error.c_str());
        remove_folder(folder);
    }
}

// Removes the stubs that no program can need any more: those of an earlier boot of this
// machine. Another machine's are left to it.
void clear_stubs(const std::string& settings_dir) {
    std::optional<std::vector<Stub>> stubs = read_stubs(settings_dir);
    if (!stubs || stubs->empty())
        return;
    std::string machine = this_machine(), boot = this_boot();
    std::vector<Stub> kept;
    for (const Stub& stub : *stubs) {
        std::error_code ec;
        if (stub.machine != machine || stub.boot == boot) {
            kept.push_back(stub);
        } else if (fs::exists(fs::symlink_status(stub.folder, ec))) {
            std::string error;
            if (!is_our_theme(fs::path(stub.folder).filename().string()) ||
                !remove_written_theme(stub.folder, &error)) {
                if (!error.empty())
                    std::fprintf(stderr, "tavirune: %s\n", error.c_str());
            }
        }
    }
    save_stubs(settings_dir, kept);
}

// A folder of ours the run is done with: a stub where programs may keep its name, else gone.
void retire(const std::string& settings_dir, const DesktopRow* desktop, const std::string& folder,
            const std::string& inherits) {
    if (desktop != nullptr && desktop->names_outlive_choice)
        leave_stub(settings_dir, folder, inherits);
    else
        remove_folder(folder);
}

// Takes a folder off the record (which the caller saves).
void unlist(ThemeRecord& record, const std::string& folder) {
    auto& folders = record.folders;
    folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
}

// Removes a folder and takes it off the record.
void forget(ThemeRecord& record, const std::string& folder) {
    remove_folder(folder);
    unlist(record, folder);
}

bool save(const std::string& settings_dir, const ThemeRecord& record) {
    if (posix::write_file_atomically(record_path(settings_dir), format_record(record)))
        return true;
    std::fprintf(stderr,
                 "tavirune: cannot save %s, so the desktop's cursor theme setting is left as it "
                 "is\n",
                 record_path(settings_dir).c_str());
    return false;
}

std::string describe(const ThemeSetting& setting) {
    return setting.state == ThemeSetting::kSet ? "\"" + setting.theme + "\"" : "unset";
}

bool same_setting(const ThemeSetting& a, const ThemeSetting& b) {
    return a.state == b.state && a.value == b.value;
}

bool names_ours(const ThemeSetting& setting) {
    return setting.state == ThemeSetting::kSet && is_our_theme(setting.theme);
}

DesktopContext context_for(const std::string& settings_dir, bool ending) {
    DesktopContext context;
    context.settings_dir = settings_dir;
    if (ending)
        context.end_by_ms = posix::monotonic_ms() + kEndingMs;
    return context;
}

// The theme ours inherits: what the desktop shows with this setting, so that every cursor left
// at "(default)" stays the user's. Never one of ours, which goes away with us.
std::string inherited_theme(const DesktopRow* desktop, const std::string& settings_dir,
                            const ThemeSetting& setting) {
    std::string theme;
    if (setting.state == ThemeSetting::kSet)
        theme = setting.theme;
    else if (desktop != nullptr)
        theme = desktop->default_theme(context_for(settings_dir, false));
    if (theme.empty())
        theme = environment_theme();
    return theme.empty() || is_our_theme(theme) ? "default" : theme;
}

// Whether the process that wrote a record may still run: on this machine in this boot, as
// Tavirune; on another machine nothing here can tell, so it may.
bool record_owner_may_run(const ThemeRecord& record) {
    if (!record.machine.empty() && record.machine != this_machine())
        return true;
    if (!record.boot.empty() && record.boot != this_boot())
        return false;
    long pid = record.pid;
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

std::string owner_of(const ThemeRecord& record) {
    std::string machine = record.machine.empty() ? this_machine() : record.machine;
    return "process " + std::to_string(record.pid) + " on " + machine;
}

// Makes this process theme mode's one owner for the user: the lock taken (into *lock), or,
// on a file system that keeps no locks, no record of a copy that may still run. False, with
// a line on stderr, when another copy has it.
bool own_theme_mode(const std::string& settings_dir, std::unique_ptr<ThemeLock>* lock) {
    ThemeLock::Outcome outcome = ThemeLock::kFailed;
    *lock = ThemeLock::take(settings_dir, &outcome);
    if (outcome == ThemeLock::kTaken)
        return true;
    posix::FileText file = posix::read_regular_file(record_path(settings_dir));
    std::optional<ThemeRecord> record;
    if (file.status == posix::FileText::kRead)
        record = parse_record(file.text);
    std::string owner = record ? " (" + owner_of(*record) + ")" : "";
    if (outcome == ThemeLock::kBusy) {
        std::fprintf(stderr,
                     "tavirune: another copy of Tavirune has the desktop's cursor theme%s; it is "
                     "left to that copy\n",
                     owner.c_str());
        return false;
    }
    if (record && record_owner_may_run(*record)) {
        std::fprintf(stderr,
                     "tavirune: %s/%s cannot be locked, and the record of the desktop's cursor "
                     "theme may belong to a copy that runs%s; it is left to that copy\n",
                     settings_dir.c_str(), kLockName, owner.c_str());
        return false;
    }
    std::fprintf(stderr,
                 "tavirune: %s/%s cannot be locked: a copy of Tavirune on another machine that "
                 "shares this home folder would not be noticed\n",
                 settings_dir.c_str(), kLockName);
    return true;
}

// Puts the setting back to `before` while it still names a theme of ours (or cannot be read,
// so might); a theme the user chose meanwhile stays, and *shown is what the setting is then.
// False when a put-back failed; *named is then what the setting names as far as known ("" when
// it cannot be read).
bool put_back(const DesktopRow& desktop, const DesktopContext& context, const ThemeSetting& before,
              std::string* named, ThemeSetting* shown) {
    ThemeSetting now = desktop.reads_back ? desktop.read(context) : ThemeSetting::unreadable();
    *named = now.readable() && now.state == ThemeSetting::kSet ? now.theme : "";
    *shown = before;
    if (now.readable() && !names_ours(now)) {
        *shown = now;
        if (!same_setting(now, before))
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
    if (same_setting(after, before))
        return true;
    std::fprintf(stderr, "tavirune: the %s cursor theme setting is %s after putting it back\n",
                 desktop.name, after.readable() ? describe(after).c_str() : "not readable");
    *named = after.readable() && after.state == ThemeSetting::kSet ? after.theme : "";
    return false;
}

void say_kept(const std::string& settings_dir, const ThemeSetting& before) {
    std::fprintf(stderr,
                 "tavirune: could not put the cursor theme setting back to %s; %s keeps it, and "
                 "the next start or `tavirune --restore` tries again\n",
                 describe(before).c_str(), record_path(settings_dir).c_str());
}

// After a put-back that failed, the folders the setting may still name stay: the one it names,
// or all of them when that cannot be told. The rest go.
void keep_named(ThemeRecord& record, const std::string& named) {
    if (named.empty())
        return;
    for (const std::string& folder : std::vector<std::string>(record.folders)) {
        if (fs::path(folder).filename() != named)
            forget(record, folder);
    }
}

// What a run that did not end left, put back by theme mode's owner.
Recovery recover_owned(const std::string& settings_dir, const DesktopRow* also) {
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
    const DesktopRow* desktop = desktop_named(record->desktop);
    if (desktop == nullptr && also != nullptr && record->desktop == also->name)
        desktop = also;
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
        std::string named;
        ThemeSetting shown;
        if (!put_back(*desktop, context_for(settings_dir, true), record->before, &named, &shown)) {
            say_kept(settings_dir, record->before);
            keep_named(*record, named);
            posix::write_file_atomically(path, format_record(*record));
            return Recovery::kFailed;
        }
        std::string inherits = inherited_theme(desktop, settings_dir, shown);
        for (const std::string& folder : record->folders)
            retire(settings_dir, desktop, folder, inherits);
    } else {
        for (const std::string& folder : record->folders)
            remove_folder(folder);
    }
    std::remove(path.c_str());
    return Recovery::kDone;
}

// --- What a job says ---------------------------------------------------------------------------
// A job's outcome is a few lines "key value", the value in hex.

struct Said {
    std::string text;
    Said& operator()(const std::string& key, const std::string& value) {
        text += key + " " + to_hex(value) + "\n";
        return *this;
    }
};

std::map<std::string, std::string> parse_said(const std::string& text) {
    std::map<std::string, std::string> said;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(at, end - at);
        size_t space = line.find(' ');
        std::optional<std::string> value =
            space != std::string::npos ? from_hex(line.substr(space + 1)) : std::nullopt;
        if (value)
            said[line.substr(0, space)] = *value;
        at = end + 1;
    }
    return said;
}

// --- The jobs ----------------------------------------------------------------------------------
// They run beside the program's loop, in a process of their own: they may wait on the desktop's
// tools as long as those take. What they change on disk (the record, theme folders) the program
// reads back when they are over.

// Puts back what a killed run left, then notes the setting as it is now.
std::string begin_job(const DesktopRow* desktop, const std::string& settings_dir,
                      const std::string& icons_dir, ThemeRecord record) {
    Said said;
    clear_stubs(settings_dir);
    if (recover_owned(settings_dir, desktop) == Recovery::kFailed) {
        std::fprintf(stderr, "tavirune: the desktop's cursor theme is left as it is this time\n");
        return said("outcome", "off").text;
    }
    DesktopContext context = context_for(settings_dir, false);
    if (desktop != nullptr) {
        desktop = settle_desktop(desktop, context);
        ThemeSetting before = desktop->read(context);
        if (!before.readable()) {
            std::fprintf(stderr,
                         "tavirune: cannot read the %s cursor theme setting, so it is left as it "
                         "is; the pictures reach only the programs that run through X\n",
                         desktop->name);
            return said("outcome", "off").text;
        }
        if (names_ours(before)) {
            // Ours, from a run whose record is gone: never the user's; the desktop's default
            // comes back at the end.
            std::fprintf(stderr,
                         "tavirune: the cursor theme setting names \"%s\", a theme of Tavirune's; "
                         "it is reset to the desktop's default at the end\n",
                         before.theme.c_str());
            before = ThemeSetting::unset();
        }
        record.desktop = desktop->name;
        record.before = before;
    } else {
        record.desktop = "unknown";
        record.before = ThemeSetting::unset();
        std::string folder = icons_dir + "/" + kUnknownDesktopTheme;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(folder, ec))) {
            std::fprintf(stderr,
                         "tavirune: %s is there already and is not theme mode's own; it is left "
                         "as it is, and no cursor theme is written\n",
                         folder.c_str());
            return said("outcome", "off").text;
        }
    }
    std::string inherits = inherited_theme(desktop, settings_dir, record.before);
    if (!save(settings_dir, record))
        return said("outcome", "off").text;
    return said("outcome", "begun")("desktop", record.desktop)("inherits", inherits).text;
}

// What a change of choice needs.
struct Change {
    const DesktopRow* desktop;
    std::string settings_dir;
    ThemeRecord record;
    std::string inherits;
    ThemeChoices choices;
    std::string name;
    std::string folder;
    std::string current;  // the folder the setting names now, "" for none
    bool first;           // no theme written before
};

// Reads the setting (a theme the user chose meanwhile becomes the one put back at the end),
// writes the new theme and selects it.
std::string change_job(Change change) {
    Said said;
    const DesktopRow* desktop = change.desktop;
    ThemeRecord& record = change.record;
    DesktopContext context = context_for(change.settings_dir, false);
    if (desktop != nullptr && desktop->reads_back) {
        ThemeSetting now = desktop->read(context);
        if (!now.readable()) {
            std::fprintf(stderr,
                         "tavirune: cannot read the %s cursor theme setting, so the new theme is "
                         "not chosen; the next change of choice tries again\n",
                         desktop->name);
            return said("outcome", "failed").text;
        }
        if (!names_ours(now) && !same_setting(now, record.before)) {
            // The user's newest choice: it is what comes back at the end, recorded before
            // anything else changes, and what the new theme inherits.
            std::fprintf(stderr,
                         "tavirune: the cursor theme was changed to %s while Tavirune ran; that is "
                         "what comes back at the end\n",
                         describe(now).c_str());
            record.before = now;
            change.inherits = inherited_theme(desktop, change.settings_dir, now);
            if (!save(change.settings_dir, record))
                return said("outcome", "failed").text;
            said("inherits", change.inherits);
        }
    }
    // Listed before it is written: a run killed while writing leaves nothing unaccounted.
    if (std::find(record.folders.begin(), record.folders.end(), change.folder) ==
        record.folders.end()) {
        record.folders.push_back(change.folder);
        if (!save(change.settings_dir, record))
            return said("outcome", "failed").text;
    }
    std::string error;
    ThemeWritten written;
    if (!write_theme(change.folder, change.name, change.inherits, change.choices, &written,
                     &error)) {
        std::fprintf(stderr, "tavirune: cannot write the cursor theme: %s\n", error.c_str());
        if (change.folder != change.current) {
            forget(record, change.folder);
            save(change.settings_dir, record);
        }
        return said("outcome", "failed").text;
    }
    if (desktop == nullptr) {
        if (change.first)
            std::printf(
                "tavirune: cursor theme \"%s\" written to %s; choose it as the cursor "
                "theme in your desktop's settings (it lasts while Tavirune runs)\n",
                change.name.c_str(), change.folder.c_str());
        return said("outcome", "selected").text;
    }
    bool selected = desktop->set(context, change.name);
    // What the setting names now. A setting that cannot be read at this moment is taken at the
    // tool's word; a theme it may name is kept.
    ThemeSetting now = desktop->reads_back ? desktop->read(context) : ThemeSetting::unreadable();
    bool names_new =
        now.readable() ? now.state == ThemeSetting::kSet && now.theme == change.name : selected;
    if (!names_new && !now.readable())
        return said("outcome", "unchecked").text;
    if (!names_new) {
        // The desktop still names the previous theme (or its own): that one stays, and this
        // one, which nothing names, goes. The next change of choice tries again.
        std::fprintf(stderr, "tavirune: the desktop did not take the cursor theme \"%s\"\n",
                     change.name.c_str());
        forget(record, change.folder);
        save(change.settings_dir, record);
        return said("outcome", "refused").text;
    }
    return said("outcome", "selected").text;
}

}  // namespace

// --- Theme mode ------------------------------------------------------------------------------

DesktopTheme::DesktopTheme(const DesktopRow* desktop, std::string settings_dir,
                           std::string icons_dir, std::unique_ptr<ThemeLock> lock)
    : m_desktop(desktop),
      m_settings_dir(std::move(settings_dir)),
      m_icons_dir(std::move(icons_dir)),
      m_lock(std::move(lock)) {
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
            m_frames[picture_key(*picture)].push_back({row, k});
        }
    }
}

bool DesktopTheme::begin() {
    if (m_begun || m_job || m_ended)
        return true;
    if (!m_lock && !own_theme_mode(m_settings_dir, &m_lock))
        return false;
    ThemeRecord record;
    record.machine = this_machine();
    record.boot = this_boot();
    record.pid = static_cast<long>(getpid());
    const DesktopRow* desktop = m_desktop;
    std::string settings_dir = m_settings_dir;
    std::string icons_dir = m_icons_dir;
    m_job = std::make_unique<posix::Job>(
        [=] { return begin_job(desktop, settings_dir, icons_dir, record); });
    if (m_job->failed()) {
        m_job.reset();
        std::fprintf(stderr,
                     "tavirune: cannot start a process, so the cursor theme is left as "
                     "it is\n");
        return false;
    }
    m_job_kind = JobKind::kBegin;
    return true;
}

void DesktopTheme::reload_record() {
    posix::FileText file = posix::read_regular_file(record_path(m_settings_dir));
    if (file.status != posix::FileText::kRead)
        return;
    if (std::optional<ThemeRecord> record = parse_record(file.text))
        m_record = *record;
}

bool DesktopTheme::save_record() {
    return save(m_settings_dir, m_record);
}

int DesktopTheme::job_fd() const {
    return m_job ? m_job->fd() : -1;
}

void DesktopTheme::job_ready(uint64_t now_ms) {
    if (m_job && m_job->read_ready())
        take_job(now_ms);
}

bool DesktopTheme::settle(uint64_t now_ms, int timeout_ms) {
    if (m_job && m_job->wait(timeout_ms))
        take_job(now_ms);
    return !m_job;
}

void DesktopTheme::take_job(uint64_t now_ms) {
    std::map<std::string, std::string> said = parse_said(m_job->text());
    JobKind kind = m_job_kind;
    m_job.reset();
    m_job_kind = JobKind::kNone;
    if (kind == JobKind::kBegin)
        take_begin(said);
    else if (kind == JobKind::kChange)
        take_change(said, now_ms);
}

void DesktopTheme::take_begin(const std::map<std::string, std::string>& said) {
    auto outcome = said.find("outcome");
    if (outcome == said.end() || outcome->second != "begun")
        return;
    reload_record();
    if (m_record.pid != static_cast<long>(getpid()))
        return;
    // The row may have been settled into another (sway without the include: its seat command).
    if (m_desktop != nullptr && said.at("desktop") != m_desktop->name) {
        if (const DesktopRow* settled = desktop_named(said.at("desktop")))
            m_desktop = settled;
    }
    m_inherits = said.at("inherits");
    m_begun = true;
    if (!m_any_written)
        m_dirty = true;
}

void DesktopTheme::take_change(const std::map<std::string, std::string>& said, uint64_t now_ms) {
    reload_record();
    auto inherits = said.find("inherits");
    if (inherits != said.end())
        m_inherits = inherits->second;
    auto found = said.find("outcome");
    std::string outcome = found != said.end() ? found->second : "";
    if (outcome != "selected") {
        // Tried again only at the next change of choice. A theme the desktop refused is gone.
        m_failed = m_job_choices;
        if (outcome == "refused") {
            m_written = ThemeChoices{};
            m_any_written = !m_folder.empty();
        }
        return;
    }
    m_failed.reset();
    m_written = m_job_choices;
    m_any_written = true;
    if (!m_folder.empty() && m_folder != m_job_folder)
        m_removals.push_back({m_folder, now_ms + kGraceMs});
    m_folder = m_job_folder;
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
        auto found = m_frames.find(picture_key(block));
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
    // One job at a time: what changes meanwhile waits for it.
    if (!m_begun || m_ended || m_job)
        return;
    // Earlier themes whose grace is over.
    bool removed = false;
    for (auto it = m_removals.begin(); it != m_removals.end();) {
        if (it->due_ms > now_ms) {
            ++it;
            continue;
        }
        retire(m_settings_dir, m_desktop, it->folder, m_inherits);
        unlist(m_record, it->folder);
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
    start_change();
}

void DesktopTheme::start_change() {
    bool unknown = m_desktop == nullptr;
    std::string name, folder;
    if (unknown) {
        name = kUnknownDesktopTheme;
        folder = m_icons_dir + "/" + name;
    } else {
        // A new name each time: a desktop reloads a theme when its name changes. Never one
        // that is there already (a copy on another machine may have the same number).
        std::error_code ec;
        do {
            name = "Tavirune-" + std::to_string(getpid()) + "-" + std::to_string(++m_serial);
            folder = m_icons_dir + "/" + name;
        } while (fs::exists(fs::symlink_status(folder, ec)));
    }
    Change change{m_desktop, m_settings_dir, m_record, m_inherits,    m_choices,
                  name,      folder,         m_folder, !m_any_written};
    m_job = std::make_unique<posix::Job>([change] { return change_job(change); });
    if (m_job->failed()) {
        m_job.reset();
        m_failed = m_choices;
        return;
    }
    m_job_kind = JobKind::kChange;
    m_job_choices = m_choices;
    m_job_folder = folder;
    // From the first try on, the setting may name a theme of ours: the end puts it back.
    if (!unknown)
        m_selected = true;
}

std::optional<uint64_t> DesktopTheme::next_due_ms() const {
    std::optional<uint64_t> due;
    for (const Removal& removal : m_removals)
        due = due ? std::min(*due, removal.due_ms) : removal.due_ms;
    return due;
}

bool DesktopTheme::end() {
    if (m_ended)
        return m_end_result;
    if (m_job) {
        // What it changed is on disk: the record says which folders may be named.
        m_job->kill_now();
        m_job.reset();
        m_job_kind = JobKind::kNone;
        reload_record();
        m_begun = m_begun || (m_record.pid == static_cast<long>(getpid()) &&
                              m_record.machine == this_machine());
    }
    m_ended = true;
    if (!m_begun)
        return true;
    bool back = true;
    std::string named;
    ThemeSetting shown = m_record.before;
    if (m_selected && m_desktop != nullptr)
        back = put_back(*m_desktop, context_for(m_settings_dir, true), m_record.before, &named,
                        &shown);
    if (!back) {
        // The setting may still name a theme of ours: that one stays, with the record.
        say_kept(m_settings_dir, m_record.before);
        keep_named(m_record, named);
        save_record();
        m_end_result = false;
        return false;
    }
    std::string inherits = m_desktop != nullptr && m_desktop->names_outlive_choice
                               ? inherited_theme(m_desktop, m_settings_dir, shown)
                               : "";
    for (const std::string& folder : m_record.folders)
        retire(m_settings_dir, m_desktop, folder, inherits);
    m_record.folders.clear();
    std::remove(record_path(m_settings_dir).c_str());
    return true;
}

// --- After a run that did not end ------------------------------------------------------------

Recovery recover_theme(const std::string& settings_dir, const DesktopRow* also) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(record_path(settings_dir), ec)) &&
        !fs::exists(fs::symlink_status(stubs_path(settings_dir), ec)))
        return Recovery::kNothing;
    std::unique_ptr<ThemeLock> lock;
    if (!own_theme_mode(settings_dir, &lock))
        return Recovery::kOtherCopy;
    clear_stubs(settings_dir);
    return recover_owned(settings_dir, also);
}

std::unique_ptr<DesktopTheme> start_theme_mode(const std::string& settings_dir) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland == nullptr || wayland[0] == '\0') {
        recover_theme(settings_dir);
        return nullptr;
    }
    std::unique_ptr<ThemeLock> lock;
    if (!own_theme_mode(settings_dir, &lock))
        return nullptr;
    ThemeFolder folder = user_theme_folder();
    if (!folder.warning.empty())
        std::fprintf(stderr, "tavirune: %s\n", folder.warning.c_str());
    if (folder.path.empty())
        return nullptr;
    std::error_code ec;
    fs::create_directories(folder.path, ec);
    auto theme = std::make_unique<DesktopTheme>(detect_desktop(), settings_dir, folder.path,
                                                std::move(lock));
    if (!theme->begin())
        return nullptr;
    return theme;
}

}  // namespace platform::cursortheme
