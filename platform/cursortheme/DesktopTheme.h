// The pictures as the desktop's own cursor theme, for sessions whose compositor draws the
// pointer (Wayland): a theme written under the user's icon folder, chosen through the
// desktop's own setting, and the setting put back exactly at the end, or at the next start
// after a run that was killed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cursortheme/ThemeWriter.h"

namespace platform::cursortheme {

// The desktops whose cursor theme setting we know how to change.
enum class ThemeDesktop { kGnome, kCinnamon, kMate, kKde, kXfce, kSway, kHyprland, kUnknown };

// The desktop of this session, by $XDG_CURRENT_DESKTOP (and the compositors' own sockets),
// as long as its tool is on PATH; kUnknown otherwise.
ThemeDesktop detect_theme_desktop();
const char* theme_desktop_name(ThemeDesktop desktop);

// The desktop's cursor theme setting as the user had it: unset, or set to a value.
struct ThemeSetting {
    bool set = false;
    std::string value;
};

class DesktopTheme {
public:
    // Keeps its record in settings_dir and writes themes under icons_dir.
    DesktopTheme(ThemeDesktop desktop, std::string settings_dir, std::string icons_dir);
    ~DesktopTheme();

    DesktopTheme(const DesktopTheme&) = delete;
    DesktopTheme& operator=(const DesktopTheme&) = delete;

    // Puts back what a run that did not end cleanly left behind (its record says what the
    // setting was and which folders were ours).
    void recover();
    // Notes the setting as it is now, in memory and in the record, before anything changes.
    void begin();
    // The captured shape of a standard cursor: a block equal to it means "(default)".
    void note_captured(int std_index, const ShapeBlock& block);
    // A standard cursor's shape block changed: finds which row it shows.
    void shape_changed(int std_index, const ShapeBlock& block);
    // Writes and selects a new theme when the choices changed since the last one.
    void flush();
    // The setting as it was, our folders removed, the record gone. Harmless to repeat.
    void end();

    const ThemeChoices& choices() const { return m_choices; }
    const std::string& current_folder() const { return m_folder; }

    // The record's file in the settings folder.
    static constexpr const char* kRecordName = "cursor-theme.before";

private:
    struct FrameRef {
        int row;
        int frame;
    };
    using PictureKey = std::array<uint8_t, 260>;

    void index_frames();
    void write_record() const;
    bool select(const std::string& name);
    void put_back(const ThemeSetting& before, const std::optional<std::string>& sway_file);
    ThemeSetting read_setting();
    std::string effective_theme(const ThemeSetting& before);

    ThemeDesktop m_desktop;
    std::string m_settings_dir;
    std::string m_icons_dir;
    bool m_begun = false;
    bool m_ended = false;
    bool m_dirty = false;
    int m_serial = 0;
    ThemeSetting m_before;
    std::string m_inherits;
    // sway: the include file's old contents, when the config includes it (empty string for
    // a file that did not exist); nothing when the theme goes by a run-time seat command.
    std::optional<std::string> m_sway_file;
    std::string m_folder;
    std::vector<std::string> m_old_folders;
    ThemeChoices m_choices{};
    ThemeChoices m_written{};
    bool m_any_written = false;
    int m_last_frame = 0;
    std::array<std::optional<ShapeBlock>, 7> m_captured;
    std::map<PictureKey, std::vector<FrameRef>> m_frames;
};

}  // namespace platform::cursortheme
