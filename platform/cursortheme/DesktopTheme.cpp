// The pictures as the desktop's own cursor theme, chosen through the desktop's own setting
// and put back exactly.
#include "platform/cursortheme/DesktopTheme.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/posix/Process.h"

namespace platform::cursortheme {

namespace {

namespace fs = std::filesystem;
using posix::run_tool;
using posix::tool_on_path;
using posix::ToolResult;

// Where a desktop built on GSettings keeps its cursor theme.
struct GSettingsKey {
    const char* schema;
    const char* key;
    const char* dconf_path;
};

std::optional<GSettingsKey> gsettings_key(ThemeDesktop desktop) {
    switch (desktop) {
        case ThemeDesktop::kGnome:
            return GSettingsKey{"org.gnome.desktop.interface", "cursor-theme",
                                "/org/gnome/desktop/interface/cursor-theme"};
        case ThemeDesktop::kCinnamon:
            return GSettingsKey{"org.cinnamon.desktop.interface", "cursor-theme",
                                "/org/cinnamon/desktop/interface/cursor-theme"};
        case ThemeDesktop::kMate:
            return GSettingsKey{"org.mate.peripherals-mouse", "cursor-theme",
                                "/org/mate/desktop/peripherals/mouse/cursor-theme"};
        default:
            return std::nullopt;
    }
}

// Each desktop's name in the record and the tool that changes its theme.
struct DesktopInfo {
    ThemeDesktop desktop;
    const char* name;
    const char* tool;
};

constexpr DesktopInfo kDesktops[] = {
    {ThemeDesktop::kGnome, "gnome", "gsettings"},
    {ThemeDesktop::kCinnamon, "cinnamon", "gsettings"},
    {ThemeDesktop::kMate, "mate", "gsettings"},
    {ThemeDesktop::kKde, "kde", "plasma-apply-cursortheme"},
    {ThemeDesktop::kXfce, "xfce", "xfconf-query"},
    {ThemeDesktop::kSway, "sway", "swaymsg"},
    {ThemeDesktop::kHyprland, "hyprland", "hyprctl"},
    {ThemeDesktop::kUnknown, "unknown", nullptr},
};

const DesktopInfo& desktop_info(ThemeDesktop desktop) {
    for (const DesktopInfo& info : kDesktops) {
        if (info.desktop == desktop)
            return info;
    }
    return kDesktops[std::size(kDesktops) - 1];
}

std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// A GVariant string as gsettings and dconf print it ('Adwaita', or "it's" when it holds a
// single quote); anything else as it stands.
std::string variant_string(const std::string& printed) {
    std::string text = trim(printed);
    if (text.size() < 2 || (text[0] != '\'' && text[0] != '"'))
        return text;
    char quote = text[0];
    std::string value;
    for (size_t i = 1; i < text.size() && text[i] != quote; ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        value += text[i];
    }
    return value;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

std::string cursor_size() {
    const char* size = std::getenv("XCURSOR_SIZE");
    return size != nullptr && std::atoi(size) > 0 ? size : "24";
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_file(const std::string& path, const std::string& contents) {
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents;
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Removes a theme folder of ours: only one whose name says so, inside the icons folder.
void remove_folder(const std::string& icons_dir, const std::string& folder) {
    fs::path path(folder);
    if (path.parent_path() != fs::path(icons_dir) ||
        path.filename().string().rfind("Tavirune", 0) != 0)
        return;
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec)
        std::fprintf(stderr, "tavirune: cannot remove %s: %s\n", folder.c_str(),
                     ec.message().c_str());
}

std::string sway_include_path(const std::string& settings_dir) {
    return settings_dir + "/sway-cursor.conf";
}

void warn_failed(const std::vector<std::string>& argv, const ToolResult& result) {
    std::string command;
    for (const std::string& arg : argv)
        command += (command.empty() ? "" : " ") + arg;
    if (!result.ran)
        std::fprintf(stderr, "tavirune: could not run %s\n", command.c_str());
    else
        std::fprintf(stderr, "tavirune: %s failed (exit code %d)\n", command.c_str(),
                     result.exit_code);
}

bool run_checked(const std::vector<std::string>& argv) {
    ToolResult result = run_tool(argv);
    if (!result.ok())
        warn_failed(argv, result);
    return result.ok();
}

const char* kde_read_tool() {
    return tool_on_path("kreadconfig6") ? "kreadconfig6" : "kreadconfig5";
}

const char* kde_write_tool() {
    return tool_on_path("kwriteconfig6") ? "kwriteconfig6" : "kwriteconfig5";
}

}  // namespace

ThemeDesktop detect_theme_desktop() {
    static const std::pair<const char*, ThemeDesktop> known[] = {
        {"gnome", ThemeDesktop::kGnome},         {"ubuntu", ThemeDesktop::kGnome},
        {"budgie", ThemeDesktop::kGnome},        {"budgie-desktop", ThemeDesktop::kGnome},
        {"unity", ThemeDesktop::kGnome},         {"pantheon", ThemeDesktop::kGnome},
        {"gnome-classic", ThemeDesktop::kGnome}, {"gnome-flashback", ThemeDesktop::kGnome},
        {"x-cinnamon", ThemeDesktop::kCinnamon}, {"cinnamon", ThemeDesktop::kCinnamon},
        {"mate", ThemeDesktop::kMate},           {"kde", ThemeDesktop::kKde},
        {"xfce", ThemeDesktop::kXfce},           {"sway", ThemeDesktop::kSway},
        {"hyprland", ThemeDesktop::kHyprland},
    };
    ThemeDesktop found = ThemeDesktop::kUnknown;
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    std::stringstream tokens(current != nullptr ? current : "");
    std::string token;
    while (found == ThemeDesktop::kUnknown && std::getline(tokens, token, ':')) {
        std::transform(token.begin(), token.end(), token.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const auto& [name, desktop] : known) {
            if (token == name) {
                found = desktop;
                break;
            }
        }
    }
    if (found == ThemeDesktop::kUnknown) {
        const char* sway = std::getenv("SWAYSOCK");
        const char* hyprland = std::getenv("HYPRLAND_INSTANCE_SIGNATURE");
        if (sway != nullptr && sway[0] != '\0')
            found = ThemeDesktop::kSway;
        else if (hyprland != nullptr && hyprland[0] != '\0')
            found = ThemeDesktop::kHyprland;
    }
    const char* tool = desktop_info(found).tool;
    return tool != nullptr && tool_on_path(tool) ? found : ThemeDesktop::kUnknown;
}

const char* theme_desktop_name(ThemeDesktop desktop) {
    return desktop_info(desktop).name;
}

DesktopTheme::DesktopTheme(ThemeDesktop desktop, std::string settings_dir, std::string icons_dir)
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

void DesktopTheme::recover() {
    std::string record_path = m_settings_dir + "/" + kRecordName;
    std::optional<std::string> record = read_file(record_path);
    if (!record)
        return;
    ThemeSetting before;
    std::optional<std::string> sway_file;
    std::vector<std::string> folders;
    ThemeDesktop desktop = m_desktop;
    std::stringstream lines(*record);
    std::string line;
    while (std::getline(lines, line)) {
        size_t space = line.find(' ');
        std::string word = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "desktop") {
            for (const DesktopInfo& info : kDesktops) {
                if (rest == info.name)
                    desktop = info.desktop;
            }
        } else if (word == "set") {
            before.set = true;
            before.value = rest;
        } else if (word == "unset") {
            before.set = false;
        } else if (word == "sway-file") {
            sway_file = unhex(rest);
        } else if (word == "folder") {
            folders.push_back(rest);
        }
    }
    std::fprintf(stderr, "tavirune: putting back the cursor theme of a run that did not end\n");
    ThemeDesktop saved = m_desktop;
    m_desktop = desktop;
    put_back(before, sway_file);
    m_desktop = saved;
    for (const std::string& folder : folders)
        remove_folder(m_icons_dir, folder);
    std::remove(record_path.c_str());
}

void DesktopTheme::begin() {
    if (m_begun)
        return;
    m_begun = true;
    m_before = read_setting();
    m_inherits = effective_theme(m_before);
    if (m_desktop == ThemeDesktop::kSway) {
        // sway 1.7 applies a seat's cursor theme only from its configuration: when the
        // configuration includes our file, the theme goes there and sway reloads it.
        ToolResult config = run_tool({"swaymsg", "-t", "get_config"});
        std::string text = config.output;
        for (size_t at = text.find("\\/"); at != std::string::npos; at = text.find("\\/", at))
            text.erase(at, 1);
        std::string include = sway_include_path(m_settings_dir);
        if (config.ok() && text.find(include) != std::string::npos)
            m_sway_file = read_file(include).value_or("");
    }
    write_record();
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

void DesktopTheme::flush() {
    if (!m_begun || m_ended || !m_dirty)
        return;
    m_dirty = false;
    if (m_any_written && m_choices == m_written)
        return;
    bool unknown = m_desktop == ThemeDesktop::kUnknown;
    // A new name each time: a desktop reloads a theme when its name changes.
    std::string name =
        unknown ? "Tavirune"
                : "Tavirune-" + std::to_string(getpid()) + "-" + std::to_string(++m_serial);
    std::string folder = m_icons_dir + "/" + name;
    std::string previous = m_folder;
    if (folder != previous)
        m_old_folders.push_back(folder);
    write_record();

    if (unknown && !previous.empty())
        remove_folder(m_icons_dir, folder);
    std::vector<std::string> written;
    std::string error;
    if (!write_theme(folder, name, m_inherits, m_choices, &written, &error)) {
        std::fprintf(stderr, "tavirune: %s\n", error.c_str());
        return;
    }
    m_folder = folder;
    m_written = m_choices;
    bool first = !m_any_written;
    m_any_written = true;
    if (unknown) {
        if (first)
            std::printf(
                "tavirune: cursor theme \"%s\" written to %s; choose it as the cursor "
                "theme in your desktop's settings (it lasts while Tavirune runs)\n",
                name.c_str(), folder.c_str());
        std::fflush(stdout);
        return;
    }
    select(name);
    if (!previous.empty() && previous != folder) {
        remove_folder(m_icons_dir, previous);
        m_old_folders.erase(std::remove(m_old_folders.begin(), m_old_folders.end(), previous),
                            m_old_folders.end());
        write_record();
    }
}

void DesktopTheme::end() {
    if (!m_begun || m_ended)
        return;
    m_ended = true;
    if (m_any_written && m_desktop != ThemeDesktop::kUnknown)
        put_back(m_before, m_sway_file);
    for (const std::string& folder : m_old_folders)
        remove_folder(m_icons_dir, folder);
    std::string record_path = m_settings_dir + "/" + kRecordName;
    std::remove(record_path.c_str());
}

void DesktopTheme::write_record() const {
    std::string text = std::string("desktop ") + theme_desktop_name(m_desktop) + "\n";
    text += m_before.set ? "set " + m_before.value + "\n" : "unset\n";
    if (m_sway_file)
        text += "sway-file " + hex(*m_sway_file) + "\n";
    for (const std::string& folder : m_old_folders)
        text += "folder " + folder + "\n";
    if (!write_file(m_settings_dir + "/" + kRecordName, text))
        std::fprintf(stderr, "tavirune: cannot write %s/%s\n", m_settings_dir.c_str(), kRecordName);
}

ThemeSetting DesktopTheme::read_setting() {
    ThemeSetting setting;
    if (std::optional<GSettingsKey> key = gsettings_key(m_desktop)) {
        // The user's own value: dconf tells an unset key from one set to the default.
        if (tool_on_path("dconf")) {
            ToolResult read = run_tool({"dconf", "read", key->dconf_path});
            if (read.ok()) {
                setting.set = !trim(read.output).empty();
                setting.value = variant_string(read.output);
                return setting;
            }
        }
        ToolResult get = run_tool({"gsettings", "get", key->schema, key->key});
        setting.set = get.ok();
        setting.value = variant_string(get.output);
        return setting;
    }
    switch (m_desktop) {
        case ThemeDesktop::kKde: {
            ToolResult read = run_tool({kde_read_tool(), "--file", "kcminputrc", "--group", "Mouse",
                                        "--key", "cursorTheme"});
            setting.value = trim(read.output);
            setting.set = read.ok() && !setting.value.empty();
            break;
        }
        case ThemeDesktop::kXfce: {
            ToolResult read =
                run_tool({"xfconf-query", "-c", "xsettings", "-p", "/Gtk/CursorThemeName"});
            setting.set = read.ok();
            setting.value = trim(read.output);
            break;
        }
        default:
            // sway and Hyprland cannot be asked: they hand their theme to the programs they
            // start.
            setting.set = true;
            setting.value = environment_theme();
            break;
    }
    return setting;
}

std::string DesktopTheme::effective_theme(const ThemeSetting& before) {
    std::string theme;
    if (std::optional<GSettingsKey> key = gsettings_key(m_desktop)) {
        ToolResult get = run_tool({"gsettings", "get", key->schema, key->key});
        theme = get.ok() ? variant_string(get.output) : before.value;
    } else if (m_desktop == ThemeDesktop::kKde) {
        theme = before.set ? before.value : "breeze_cursors";
    } else {
        theme = before.set ? before.value : environment_theme();
    }
    // Never one of ours, which goes away with us.
    if (theme.empty() || theme.rfind("Tavirune", 0) == 0)
        theme = "default";
    return theme;
}

bool DesktopTheme::select(const std::string& name) {
    if (std::optional<GSettingsKey> key = gsettings_key(m_desktop))
        return run_checked({"gsettings", "set", key->schema, key->key, name});
    switch (m_desktop) {
        case ThemeDesktop::kKde:
            return run_checked({"plasma-apply-cursortheme", name});
        case ThemeDesktop::kXfce:
            return run_checked({"xfconf-query", "-c", "xsettings", "-p", "/Gtk/CursorThemeName",
                                "-n", "-t", "string", "-s", name});
        case ThemeDesktop::kSway:
            if (m_sway_file) {
                std::string line = "seat * xcursor_theme " + name + " " + cursor_size() + "\n";
                if (!write_file(sway_include_path(m_settings_dir), line))
                    return false;
                return run_checked({"swaymsg", "reload"});
            }
            return run_checked({"swaymsg", "seat * xcursor_theme " + name + " " + cursor_size()});
        case ThemeDesktop::kHyprland:
            return run_checked({"hyprctl", "setcursor", name, cursor_size()});
        default:
            return false;
    }
}

void DesktopTheme::put_back(const ThemeSetting& before,
                            const std::optional<std::string>& sway_file) {
    if (std::optional<GSettingsKey> key = gsettings_key(m_desktop)) {
        if (before.set)
            run_checked({"gsettings", "set", key->schema, key->key, before.value});
        else
            run_checked({"gsettings", "reset", key->schema, key->key});
        return;
    }
    switch (m_desktop) {
        case ThemeDesktop::kKde:
            run_checked({"plasma-apply-cursortheme", before.set ? before.value : "breeze_cursors"});
            if (!before.set)
                run_checked({kde_write_tool(), "--file", "kcminputrc", "--group", "Mouse", "--key",
                             "cursorTheme", "--delete"});
            break;
        case ThemeDesktop::kXfce:
            if (before.set)
                run_checked({"xfconf-query", "-c", "xsettings", "-p", "/Gtk/CursorThemeName", "-s",
                             before.value});
            else
                run_checked(
                    {"xfconf-query", "-c", "xsettings", "-p", "/Gtk/CursorThemeName", "-r"});
            break;
        case ThemeDesktop::kSway:
            if (sway_file) {
                if (write_file(sway_include_path(m_settings_dir), *sway_file))
                    run_checked({"swaymsg", "reload"});
            } else {
                run_checked(
                    {"swaymsg", "seat * xcursor_theme " + before.value + " " + cursor_size()});
            }
            break;
        case ThemeDesktop::kHyprland:
            run_checked({"hyprctl", "setcursor", before.value, cursor_size()});
            break;
        default:
            break;
    }
}

}  // namespace platform::cursortheme
