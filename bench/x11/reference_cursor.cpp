// SPDX-License-Identifier: MIT
// The wakeup benchmark's reference: a client that hands the X server a catalogue row as one
// animated cursor (XRenderCreateAnimCursor: the same frames, drawn as the X11 host draws them,
// at the row's pace), sets it on the root window and then only waits until SIGTERM, so that the
// server animates the cursor by itself.
//
//   tavirune_reference_cursor ROW
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/theme/CursorInk.h"
#include "platform/theme/ThemeCatalogue.h"
#include "platform/x11/PixelImage.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

namespace {

volatile sig_atomic_t g_ending = 0;

void on_term(int) {
    g_ending = 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace platform::theme;
    int row_index = argc == 2 ? std::atoi(argv[1]) : -1;
    std::optional<ThemeRow> info = row(row_index);
    if (!info || info->frames < 1) {
        std::fprintf(stderr, "usage: %s ROW (a catalogue row with frames)\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    Window root = DefaultRootWindow(dpy);
    XRenderPictFormat* argb = XRenderFindStandardFormat(dpy, PictStandardARGB32);
    std::vector<XAnimCursor> frames;
    for (int k = 0; k < info->frames; ++k) {
        std::optional<platform::CursorPicture> picture = frame_picture(row_index, k);
        if (!picture)
            return 1;
        CursorPixels pixels = pixels_from_masks(picture->and_mask.data(), picture->xor_mask.data());
        Pixmap pixmap = XCreatePixmap(dpy, root, kCursorSize, kCursorSize, 32);
        GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
        XImage image =
            platform::x11::pixel_image(pixels.data(), kCursorSize, kCursorSize, kCursorSize, 32);
        XPutImage(dpy, pixmap, gc, &image, 0, 0, 0, 0, kCursorSize, kCursorSize);
        XFreeGC(dpy, gc);
        Picture source = XRenderCreatePicture(dpy, pixmap, argb, 0, nullptr);
        XFreePixmap(dpy, pixmap);
        Cursor cursor = XRenderCreateCursor(dpy, source, static_cast<unsigned>(picture->hot_x),
                                            static_cast<unsigned>(picture->hot_y));
        XRenderFreePicture(dpy, source);
        frames.push_back(XAnimCursor{cursor, info->delay_ms});
    }
    Cursor animated = XRenderCreateAnimCursor(dpy, static_cast<int>(frames.size()), frames.data());
    XDefineCursor(dpy, root, animated);
    XSync(dpy, False);

    struct sigaction action {};
    action.sa_handler = on_term;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    while (!g_ending)
        pause();
    XUndefineCursor(dpy, root);
    XCloseDisplay(dpy);
    return 0;
}
