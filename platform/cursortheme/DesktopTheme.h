// SPDX-License-Identifier: MIT
// The pictures as the desktop's own cursor theme, for sessions whose compositor draws the
// pointer (Wayland): a theme written where every cursor loader looks, chosen through the
// desktop's own setting, and the setting put back exactly at the end, or at the next start or
// `tavirune --restore` after a run that could not end cleanly. The user's setting is never
// lost: what it was stays recorded until it is back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/PictureKey.h"
#include "platform/cursortheme/Desktops.h"
#include "platform/cursortheme/ThemeLock.h"
#include "platform/cursortheme/ThemeRecord.h"
#include "platform/posix/Process.h"
#include "platform/theme/ThemeCatalogue.h"

namespace platform::cursortheme {

using theme::ThemeChoices;

class DesktopTheme {
public:
    // Theme mode on this desktop (nullptr: one whose setting Tavirune cannot change; the
    // theme is written and the user told how to choose it). The record goes in settings_dir,
    // themes under icons_dir. `lock`: the user's theme mode lock when the caller holds it
    // already; begin() takes it otherwise.
    DesktopTheme(const DesktopRow* desktop, std::string settings_dir, std::string icons_dir,
                 std::unique_ptr<ThemeLock> lock = nullptr);
    ~DesktopTheme();

    DesktopTheme(const DesktopTheme&) = delete;
    DesktopTheme& operator=(const DesktopTheme&) = delete;

    // Starts theme mode. The desktop's tools run beside the caller's loop, in a job (job_fd()):
    // what a run that did not end left is put back, then the setting as it is now is noted in
    // the record, before anything changes. False, with a line on stderr, when theme mode
    // cannot run at all: another copy of Tavirune has it (on this machine or another sharing
    // the home folder), or no job can start. Whether it then runs, running() says once the job
    // is over: not when the setting cannot be read (nothing on the desktop is then changed) or
    // the record cannot be saved.
    bool begin();
    bool running() const { return m_begun && !m_ended; }
    // The captured shape of a standard cursor: a block equal to it means "(default)".
    void note_captured(int std_index, const ShapeBlock& block);
    // A standard cursor's shape block changed: finds which row it shows.
    void shape_changed(int std_index, const ShapeBlock& block);
    // Starts writing and selecting a new theme (a job) when the choices changed since the last
    // one and no job runs, and removes earlier themes once the desktop has had a while to load
    // the new one. now_ms: any monotonic clock in milliseconds.
    void flush(uint64_t now_ms);
    // When flush has something to do without a change (an earlier theme to remove).
    std::optional<uint64_t> next_due_ms() const;
    // The job's descriptor while one runs (-1 otherwise): readable when job_ready() has
    // something to take.
    int job_fd() const;
    void job_ready(uint64_t now_ms);
    // Waits for the job that runs now, at most timeout_ms, and takes its outcome; true when
    // none runs any more.
    bool settle(uint64_t now_ms, int timeout_ms);
    // The setting as it was (unless the user has chosen another theme meanwhile), our folders
    // removed, the record gone. A job still running is ended first. False when the setting
    // could not be put back: the record and the theme the setting names stay, for the next
    // start or `tavirune --restore`, and stderr says so. Within a few seconds whatever the
    // desktop's tools do. Harmless to repeat.
    bool end();

    const ThemeChoices& choices() const { return m_choices; }
    const std::string& current_folder() const { return m_folder; }

    // How long an earlier theme stays after the setting names the new one: programs load
    // their cursors when they first show them.
    static constexpr uint64_t kGraceMs = 5000;

private:
    struct FrameRef {
        int row;
        int frame;
    };
    struct Removal {
        std::string folder;
        uint64_t due_ms;
    };
    enum class JobKind { kNone, kBegin, kChange };

    void index_frames();
    void start_change();
    void take_job(uint64_t now_ms);
    void take_begin(const std::map<std::string, std::string>& said);
    void take_change(const std::map<std::string, std::string>& said, uint64_t now_ms);
    void reload_record();
    bool save_record();

    const DesktopRow* m_desktop;
    std::string m_settings_dir;
    std::string m_icons_dir;
    std::unique_ptr<ThemeLock> m_lock;
    bool m_begun = false;
    bool m_ended = false;
    bool m_end_result = true;
    bool m_dirty = false;
    int m_serial = 0;
    ThemeRecord m_record;
    std::string m_inherits;
    std::string m_folder;  // the theme the setting names now
    std::vector<Removal> m_removals;
    ThemeChoices m_choices{};
    ThemeChoices m_written{};
    std::optional<ThemeChoices> m_failed;
    bool m_any_written = false;
    bool m_selected = false;
    int m_last_frame = 0;
    std::array<std::optional<ShapeBlock>, 7> m_captured;
    std::map<PictureKey, std::vector<FrameRef>> m_frames;
    // The job beside the loop, what it is doing, and what it was given.
    std::unique_ptr<posix::Job> m_job;
    JobKind m_job_kind = JobKind::kNone;
    ThemeChoices m_job_choices{};
    std::string m_job_folder;
};

// What a run that did not end cleanly left: put back through its record in settings_dir.
enum class Recovery {
    kNothing,    // no record
    kDone,       // the setting is back (or the user had chosen another), our folders gone
    kFailed,     // the setting could not be put back, or the record cannot be read: it stays
    kOtherCopy,  // a running copy (here or on another machine) has theme mode: left alone
};
// Takes the user's theme mode lock for as long as it works (a copy that runs has it). `also`:
// a desktop besides the table (one of the caller's own) that the record may name.
Recovery recover_theme(const std::string& settings_dir, const DesktopRow* also = nullptr);

// Theme mode for this session: on a Wayland session (WAYLAND_DISPLAY) a theme of the
// desktop's, begun (its job puts back what a killed run left first); elsewhere, what a killed
// run left put back at once. Nothing when theme mode does not apply or cannot run (stderr says
// why).
std::unique_ptr<DesktopTheme> start_theme_mode(const std::string& settings_dir);

}  // namespace platform::cursortheme
