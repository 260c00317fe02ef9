// SPDX-License-Identifier: MIT
// The desktops whose cursor theme setting Tavirune knows how to change, one row each.
#include "platform/cursortheme/Desktops.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/cursortheme/SwayConfig.h"
#include "platform/cursortheme/ThemeWriter.h"
#include "platform/posix/AtomicFile.h"
#include "platform/posix/Clock.h"
#include "platform/posix/Process.h"
#include "platform/posix/WindowsDirectory.h"
#include "platform/Text.h"

namespace platform::cursortheme {

namespace {

using posix::run_tool;
using posix::tool_on_path;
using posix::ToolResult;

// A GVariant string as gsettings and dconf print it ('Adwaita', or "it's" when it holds a
// single quote); anything else as it stands.
std::string variant_string(const std::string& printed) {
    std::string text(trimmed(printed));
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

ToolResult run(const DesktopContext& context, const std::vector<std::string>& argv,
               const posix::ToolOptions& options = {}) {
    int limit = context.timeout_ms;
    if (context.end_by_ms != 0)
        limit = static_cast<int>(
            std::clamp<int64_t>(context.end_by_ms - posix::monotonic_ms(), 0, limit));
    ToolResult result = run_tool(argv, limit, options);
    if (!result.ok()) {
        std::string command;
        for (const std::string& arg : argv)
            command += (command.empty() ? "" : " ") + arg;
        if (result.timed_out)
            std::fprintf(stderr, "tavirune: %s did not finish in %d ms and was ended\n",
                         command.c_str(), limit);
        else if (!result.ran)
            std::fprintf(stderr, "tavirune: could not run %s\n", command.c_str());
        else
            std::fprintf(stderr, "tavirune: %s failed (exit code %d)\n", command.c_str(),
                         result.exit_code);
    }
    return result;
}

// --- GSettings (GNOME, Cinnamon, MATE) ---------------------------------------------------

struct GSettingsKey {
    const char* schema;
    const char* key;
    const char* dconf_path;
};

// The user's own value: dconf tells an unset key from one set to the schema's default. It
// reads through a profile that names the user's database alone: the session's profile may add
// system databases, whose defaults are nobody's choice, and one of those taken for the user's
// would be written into the user's database at the end. The profile is the tool's standard
// input, so that no file of it is left anywhere.
ThemeSetting read_gsettings(const DesktopContext& context, const GSettingsKey& key) {
    if (!tool_on_path("dconf")) {
        std::fprintf(stderr,
                     "tavirune: dconf is not installed, so the user's own cursor theme "
                     "setting cannot be told from the default\n");
        return ThemeSetting::unreadable();
    }
    ToolResult read = run(context, {"dconf", "read", key.dconf_path},
                          {{"DCONF_PROFILE=/dev/stdin"}, "user-db:user\n"});
    if (!read.ok())
        return ThemeSetting::unreadable();
    if (trimmed(read.output).empty())
        return ThemeSetting::unset();
    return ThemeSetting::set_to(variant_string(read.output));
}

bool set_gsettings(const DesktopContext& context, const GSettingsKey& key,
                   const std::string& theme) {
    return run(context, {"gsettings", "set", key.schema, key.key, theme}).ok();
}

bool put_back_gsettings(const DesktopContext& context, const GSettingsKey& key,
                        const ThemeSetting& before) {
    if (before.state == ThemeSetting::kSet)
        return set_gsettings(context, key, before.value);
    return run(context, {"gsettings", "reset", key.schema, key.key}).ok();
}

// What the desktop shows unset: the schema's default, as gsettings gives it.
std::string default_gsettings(const DesktopContext& context, const GSettingsKey& key) {
    ToolResult get = run(context, {"gsettings", "get", key.schema, key.key});
    return get.ok() ? variant_string(get.output) : "";
}

constexpr GSettingsKey kGnomeKey{"org.gnome.desktop.interface", "cursor-theme",
                                 "/org/gnome/desktop/interface/cursor-theme"};
constexpr GSettingsKey kCinnamonKey{"org.cinnamon.desktop.interface", "cursor-theme",
                                    "/org/cinnamon/desktop/interface/cursor-theme"};
constexpr GSettingsKey kMateKey{"org.mate.peripherals-mouse", "cursor-theme",
                                "/org/mate/desktop/peripherals/mouse/cursor-theme"};

// --- KDE Plasma ----------------------------------------------------------------------------

std::string kde_tool(const std::string& stem) {
    return tool_on_path(stem + "6") ? stem + "6" : stem + "5";
}

// The user's own kcminputrc. Given by its name alone, the tools read it merged over the
// kcminputrc of every folder of $XDG_CONFIG_DIRS: the system's defaults, which are nobody's
// choice and must not be written into the user's file at the end. Empty when there is no home.
std::string kde_user_file() {
    std::optional<std::string> config = posix::config_home();
    return config ? *config + "/kcminputrc" : "";
}

ThemeSetting read_kde_file(const DesktopContext& context, const std::string& file) {
    ToolResult read = run(context, {kde_tool("kreadconfig"), "--file", file, "--group", "Mouse",
                                    "--key", "cursorTheme"});
    if (!read.ok())
        return ThemeSetting::unreadable();
    std::string value(trimmed(read.output));
    return value.empty() ? ThemeSetting::unset() : ThemeSetting::set_to(value);
}

ThemeSetting read_kde(const DesktopContext& context) {
    std::string file = kde_user_file();
    if (file.empty()) {
        std::fprintf(stderr,
                     "tavirune: neither $XDG_CONFIG_HOME nor $HOME is a full path, so "
                     "the user's kcminputrc cannot be found\n");
        return ThemeSetting::unreadable();
    }
    return read_kde_file(context, file);
}

// What Plasma shows while the user has no setting: the system's default, else its own.
std::string default_kde(const DesktopContext& context) {
    ThemeSetting merged = read_kde_file(context, "kcminputrc");
    return merged.state == ThemeSetting::kSet ? merged.theme : "breeze_cursors";
}

// plasma-apply-cursortheme writes the setting and tells KWin; it refuses a theme it cannot
// find. Tavirune's own theme is there while it is chosen.
bool set_kde(const DesktopContext& context, const std::string& theme) {
    return run(context, {"plasma-apply-cursortheme", theme}).ok();
}

// An array of bytes in GVariant's text form, without the terminating zero that a b'' literal
// carries.
std::string variant_bytes(const std::string& text) {
    std::string bytes;
    for (unsigned char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", c);
        bytes += (bytes.empty() ? "[byte " : ", ") + std::string(hex);
    }
    return bytes + "]";
}

// How long the read-back after a put-back keeps for itself at an ending, whatever the
// notifications before it took.
constexpr int64_t kReadBackMs = 2000;

// Tells the session what plasma-apply-cursortheme tells it after writing the setting: the
// setting's watchers and KWin that it changed, and the launch environment (klauncher, D-Bus
// activation, the systemd user manager) the theme that new programs get in XCURSOR_THEME,
// which goes back to what it was when Tavirune started. These are notifications: one nobody
// answers (no klauncher, no systemd user manager) is not a failure, and only what the user's
// file holds afterwards says whether the put-back worked.
void tell_plasma(const DesktopContext& context) {
    const char* started = std::getenv("XCURSOR_THEME");
    std::string theme = started != nullptr ? started : "";
    const std::vector<std::string> notifications[] = {
        {"gdbus", "emit", "--session", "--object-path", "/kcminputrc", "--signal",
         "org.kde.kconfig.notify.ConfigChanged",
         "{'Mouse': [" + variant_bytes("cursorTheme") + "]}"},
        // KWin reloads its cursor theme on this one (5 is a cursor change).
        {"dbus-send", "--session", "--type=signal", "/KGlobalSettings",
         "org.kde.KGlobalSettings.notifyChange", "int32:5", "int32:0"},
        // klauncher and the bus can only set a variable: an empty theme is read as none.
        {"dbus-send", "--session", "--type=method_call", "--dest=org.kde.klauncher5", "/KLauncher",
         "org.kde.KLauncher.setLaunchEnv", "string:XCURSOR_THEME", "string:" + theme},
        {"dbus-send", "--session", "--type=method_call", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.UpdateActivationEnvironment",
         "dict:string:string:XCURSOR_THEME," + theme},
        {"dbus-send", "--session", "--type=method_call", "--dest=org.freedesktop.systemd1",
         "/org/freedesktop/systemd1",
         started != nullptr ? "org.freedesktop.systemd1.Manager.SetEnvironment"
                            : "org.freedesktop.systemd1.Manager.UnsetEnvironment",
         started != nullptr ? "array:string:XCURSOR_THEME=" + theme : "array:string:XCURSOR_THEME"},
    };
    DesktopContext notice = context;
    if (notice.end_by_ms != 0)
        notice.end_by_ms -= kReadBackMs;
    for (const std::vector<std::string>& notification : notifications) {
        // A bus that does not answer has had its time.
        if (notice.end_by_ms != 0 && posix::monotonic_ms() >= notice.end_by_ms)
            return;
        run(notice, notification);
    }
}

// The user's exact value goes back into the user's own file, or the key goes for a setting
// that was unset. plasma-apply-cursortheme cannot do that: it refuses a theme that is no
// longer installed, and deletes the key rather than write Plasma's own default.
bool put_back_kde(const DesktopContext& context, const ThemeSetting& before) {
    std::string file = kde_user_file();
    if (file.empty())
        return false;
    std::vector<std::string> write{
        kde_tool("kwriteconfig"), "--file", file, "--group", "Mouse", "--key", "cursorTheme"};
    if (before.state == ThemeSetting::kSet) {
        // After "--", a value that starts with a dash is a value all the same.
        write.insert(write.end(), {"--", before.value});
    } else {
        write.push_back("--delete");
    }
    bool written = run(context, write).ok();
    if (written)
        tell_plasma(context);
    return written;
}

// --- Xfce ------------------------------------------------------------------------------------

constexpr const char* kXfceProperty = "/Gtk/CursorThemeName";

ThemeSetting read_xfce(const DesktopContext& context) {
    // The list tells a property that is not there from one that cannot be read.
    ToolResult list = run(context, {"xfconf-query", "-c", "xsettings", "-l"});
    if (!list.ok())
        return ThemeSetting::unreadable();
    std::stringstream lines(list.output);
    std::string line;
    bool listed = false;
    while (std::getline(lines, line))
        listed = listed || trimmed(line) == kXfceProperty;
    if (!listed)
        return ThemeSetting::unset();
    ToolResult read = run(context, {"xfconf-query", "-c", "xsettings", "-p", kXfceProperty});
    if (!read.ok())
        return ThemeSetting::unreadable();
    return ThemeSetting::set_to(std::string(trimmed(read.output)));
}

bool set_xfce(const DesktopContext& context, const std::string& theme) {
    return run(context, {"xfconf-query", "-c", "xsettings", "-p", kXfceProperty, "-n", "-t",
                         "string", "-s", theme})
        .ok();
}

bool put_back_xfce(const DesktopContext& context, const ThemeSetting& before) {
    if (before.state == ThemeSetting::kSet)
        return set_xfce(context, before.value);
    return run(context, {"xfconf-query", "-c", "xsettings", "-p", kXfceProperty, "-r"}).ok();
}

// --- sway ------------------------------------------------------------------------------------

// sway 1.7 takes a seat's cursor theme only from its configuration: when the configuration
// includes Tavirune's file, the theme goes there and sway reloads it.
std::string sway_file(const DesktopContext& context) {
    return context.settings_dir + "/" + kSwayIncludeName;
}

ThemeSetting read_sway(const DesktopContext& context) {
    posix::FileText file = posix::read_regular_file(sway_file(context));
    if (file.status == posix::FileText::kMissing)
        return ThemeSetting::unset();
    if (file.status != posix::FileText::kRead)
        return ThemeSetting::unreadable();
    return {ThemeSetting::kSet, file.text, sway_include_theme(file.text)};
}

// Whether the configuration sway runs now includes Tavirune's file; nothing when sway does
// not say.
std::optional<bool> sway_reads_our_file(const DesktopContext& context) {
    ToolResult config = run(context, {"swaymsg", "-t", "get_config"});
    if (!config.ok())
        return std::nullopt;
    return sway_includes(sway_config_text(config.output), sway_file(context), sway_config_dirs());
}

// Makes the include file hold this text (none: no file) and has sway read it again, but only
// when that changes what sway reads: a reload runs the user's exec_always lines once more.
bool make_sway_file(const DesktopContext& context, const std::optional<std::string>& text) {
    std::string path = sway_file(context);
    posix::FileText now = posix::read_regular_file(path);
    if (text ? now.status == posix::FileText::kRead && now.text == *text
             : now.status == posix::FileText::kMissing)
        return true;
    if (text) {
        std::string problem;
        if (!posix::write_file_atomically(path, *text, &problem)) {
            std::fprintf(stderr, "tavirune: %s %s\n", path.c_str(), problem.c_str());
            return false;
        }
    } else {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) {
            std::fprintf(stderr, "tavirune: cannot remove %s: %s\n", path.c_str(),
                         ec.message().c_str());
            return false;
        }
    }
    std::optional<bool> included = sway_reads_our_file(context);
    if (!included)
        return false;
    return !*included || run(context, {"swaymsg", "reload"}).ok();
}

void say_sway_cannot_take(const std::string& theme) {
    std::fprintf(stderr,
                 "tavirune: sway cannot be given the cursor theme name \"%s\" whole (a $, a "
                 "control character, both kinds of quote or a \\ at its end); left as it is\n",
                 theme.c_str());
}

bool set_sway(const DesktopContext& context, const std::string& theme) {
    std::optional<std::string> word = sway_config_word(theme);
    if (!word) {
        say_sway_cannot_take(theme);
        return false;
    }
    return make_sway_file(context, "seat * xcursor_theme " + *word + " " + cursor_size() + "\n");
}

bool put_back_sway(const DesktopContext& context, const ThemeSetting& before) {
    return make_sway_file(context, before.state == ThemeSetting::kSet
                                       ? std::optional<std::string>(before.value)
                                       : std::nullopt);
}

// Without the include, a run-time seat command: sway 1.7 takes it but shows it only after its
// configuration is reloaded. What the seat shows cannot be asked: the programs it starts have
// it in their environment.
ThemeSetting read_sway_seat(const DesktopContext&) {
    return ThemeSetting::set_to(environment_theme());
}

bool set_sway_seat(const DesktopContext& context, const std::string& theme) {
    // swaymsg joins its arguments into one command; the name, quoted, stays one argument of
    // it and cannot end it.
    std::optional<std::string> word = sway_command_word(theme);
    if (!word) {
        say_sway_cannot_take(theme);
        return false;
    }
    return run(context, {"swaymsg", "seat", "*", "xcursor_theme", *word, cursor_size()}).ok();
}

bool put_back_sway_seat(const DesktopContext& context, const ThemeSetting& before) {
    return set_sway_seat(context,
                         before.state == ThemeSetting::kSet ? before.value : environment_theme());
}

// --- Hyprland --------------------------------------------------------------------------------

ThemeSetting read_hyprland(const DesktopContext&) {
    return ThemeSetting::set_to(environment_theme());
}

bool set_hyprland(const DesktopContext& context, const std::string& theme) {
    return run(context, {"hyprctl", "setcursor", theme, cursor_size()}).ok();
}

bool put_back_hyprland(const DesktopContext& context, const ThemeSetting& before) {
    return set_hyprland(context,
                        before.state == ThemeSetting::kSet ? before.value : environment_theme());
}

// Where the desktop hands its programs the theme in their environment.
std::string environment_default(const DesktopContext&) {
    return environment_theme();
}

// --- The table -------------------------------------------------------------------------------

constexpr const char* kGnomeNames[] = {"gnome",          "ubuntu",          "budgie",
                                       "budgie-desktop", "unity",           "pantheon",
                                       "gnome-classic",  "gnome-flashback", nullptr};
constexpr const char* kCinnamonNames[] = {"x-cinnamon", "cinnamon", nullptr};
constexpr const char* kMateNames[] = {"mate", nullptr};
constexpr const char* kKdeNames[] = {"kde", nullptr};
constexpr const char* kXfceNames[] = {"xfce", nullptr};
constexpr const char* kSwayNames[] = {"sway", nullptr};
constexpr const char* kHyprlandNames[] = {"hyprland", nullptr};
constexpr const char* kNoNames[] = {nullptr};

const DesktopRow kDesktops[] = {
    {"gnome", kGnomeNames, nullptr, "gsettings",
     [](const DesktopContext& c) { return read_gsettings(c, kGnomeKey); },
     [](const DesktopContext& c, const std::string& t) { return set_gsettings(c, kGnomeKey, t); },
     [](const DesktopContext& c, const ThemeSetting& b) {
         return put_back_gsettings(c, kGnomeKey, b);
     },
     [](const DesktopContext& c) { return default_gsettings(c, kGnomeKey); }, true, false},
    {"cinnamon", kCinnamonNames, nullptr, "gsettings",
     [](const DesktopContext& c) { return read_gsettings(c, kCinnamonKey); },
     [](const DesktopContext& c, const std::string& t) {
         return set_gsettings(c, kCinnamonKey, t);
     },
     [](const DesktopContext& c, const ThemeSetting& b) {
         return put_back_gsettings(c, kCinnamonKey, b);
     },
     [](const DesktopContext& c) { return default_gsettings(c, kCinnamonKey); }, true, false},
    {"mate", kMateNames, nullptr, "gsettings",
     [](const DesktopContext& c) { return read_gsettings(c, kMateKey); },
     [](const DesktopContext& c, const std::string& t) { return set_gsettings(c, kMateKey, t); },
     [](const DesktopContext& c, const ThemeSetting& b) {
         return put_back_gsettings(c, kMateKey, b);
     },
     [](const DesktopContext& c) { return default_gsettings(c, kMateKey); }, true, false},
    {"kde", kKdeNames, nullptr, "plasma-apply-cursortheme", read_kde, set_kde, put_back_kde,
     default_kde, true, true},
    {"xfce", kXfceNames, nullptr, "xfconf-query", read_xfce, set_xfce, put_back_xfce,
     environment_default, true, false},
    {"sway", kSwayNames, "SWAYSOCK", "swaymsg", read_sway, set_sway, put_back_sway,
     environment_default, true, false},
    // sway without Tavirune's include file; chosen by theme mode, never recognised by itself.
    {"sway-seat", kNoNames, nullptr, "swaymsg", read_sway_seat, set_sway_seat, put_back_sway_seat,
     environment_default, false, false},
    {"hyprland", kHyprlandNames, "HYPRLAND_INSTANCE_SIGNATURE", "hyprctl", read_hyprland,
     set_hyprland, put_back_hyprland, environment_default, false, false},
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const DesktopRow* usable(const DesktopRow* row) {
    return row != nullptr && tool_on_path(row->tool) ? row : nullptr;
}

}  // namespace

const DesktopRow* detect_desktop() {
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    std::stringstream tokens(current != nullptr ? current : "");
    std::string token;
    while (std::getline(tokens, token, ':')) {
        token = lower(token);
        for (const DesktopRow& row : kDesktops) {
            for (const char* const* name = row.current_desktop; *name != nullptr; ++name) {
                if (token == *name)
                    return usable(&row);
            }
        }
    }
    for (const DesktopRow& row : kDesktops) {
        const char* value =
            row.session_variable != nullptr ? std::getenv(row.session_variable) : nullptr;
        if (value != nullptr && value[0] != '\0')
            return usable(&row);
    }
    return nullptr;
}

const DesktopRow* settle_desktop(const DesktopRow* row, const DesktopContext& context) {
    if (row == nullptr || std::strcmp(row->name, "sway") != 0)
        return row;
    return sway_reads_our_file(context).value_or(false) ? row : desktop_named("sway-seat");
}

const DesktopRow* desktop_named(const std::string& name) {
    for (const DesktopRow& row : kDesktops) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

std::string cursor_size() {
    const char* size = std::getenv("XCURSOR_SIZE");
    return size != nullptr && std::atoi(size) > 0 ? std::to_string(std::atoi(size)) : "24";
}

}  // namespace platform::cursortheme
