// SPDX-License-Identifier: MIT
// How much the desktop asks windows to be enlarged on a high-density screen: 1 or 2.
#include "platform/x11/DesktopScale.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <X11/Xlib.h>
#include <X11/Xresource.h>

namespace platform::x11 {

namespace {

// Settles the scale by asking up to three sources in a fixed order, where the first usable answer
// wins. The overload that takes a display gathers the two environment values and the resource
// string, and the other one decides from those texts alone.
constexpr double kDoubleDpi = 144.0;

// A whole number of at least 1, alone in the text.
std::optional<long> whole_number(const char* text) {
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    char* end = nullptr;
    // strtol leaves errno untouched on success, so an old error would otherwise make a good number
    // look out of range.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // "2x" stops at the x and "1.5" at the point, so both are refused.
    if (errno != 0 || *end != '\0' || value < 1)
        return std::nullopt;
    return value;
}

std::optional<double> xft_dpi(const char* resources) {
    if (resources == nullptr)
        return std::nullopt;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr)
        return std::nullopt;
    std::optional<double> dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        char* end = nullptr;
        double number = std::strtod(value.addr, &end);
        // Text after the number is tolerated here.
        if (end != value.addr && number > 0)
            dpi = number;
    }
    // The value points into the database, so it is parsed before this.
    XrmDestroyDatabase(database);
    return dpi;
}

}  // namespace

int desktop_scale(const char* tavirune_scale, const char* gdk_scale, const char* resources) {
    // A 3 is passed over, not clamped.
    if (auto own = whole_number(tavirune_scale); own && *own <= 2)
        return static_cast<int>(*own);
    // A GDK_SCALE of 1 ends the search, even at 192 dpi.
    if (auto gdk = whole_number(gdk_scale))
        return *gdk >= 2 ? 2 : 1;
    if (auto dpi = xft_dpi(resources); dpi && *dpi >= kDoubleDpi)
        return 2;
    return 1;
}

int desktop_scale(Display* dpy) {
    const char* own = std::getenv("TAVIRUNE_SCALE");
    if (own != nullptr && *own != '\0' && std::strcmp(own, "1") != 0 && std::strcmp(own, "2") != 0)
        std::fprintf(stderr, "tavirune: TAVIRUNE_SCALE is 1 or 2, not \"%s\"; ignored\n", own);
    return desktop_scale(own, std::getenv("GDK_SCALE"),
                         dpy != nullptr ? XResourceManagerString(dpy) : nullptr);
}

}  // namespace platform::x11
