// SPDX-License-Identifier: MIT
// Screens captured one after another, kept as what changed, written out as a looping GIF.
#include "GifRecorder.h"

#ifdef TAVIRUNE_DEMO_GIF
#include <gif_lib.h>
#endif

#include "platform/Rects.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace demo {

namespace {

int width_of(const RECT& r) {
    return r.right - r.left;
}
int height_of(const RECT& r) {
    return r.bottom - r.top;
}

// The bounding box of the pixels in which two screens of one size differ; empty when none do.
std::optional<RECT> difference(const platform::gdi::Surface& a, const platform::gdi::Surface& b) {
    // The inverted box stands for "no difference yet": left stays INT_MAX until a differing pixel
    // is merged, and the test after the loops relies on that.
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < a.height(); ++y) {
        const uint32_t* ra = a.row(y);
        const uint32_t* rb = b.row(y);
        // Equal rows are passed over whole, so only rows with a change are searched pixel by
        // pixel. Both surfaces are read by a's width and height, which is why add compares the
        // sizes first.
        if (std::memcmp(ra, rb, sizeof(uint32_t) * static_cast<size_t>(a.width())) == 0)
            continue;
        for (int x = 0; x < a.width(); ++x)
            if (ra[x] != rb[x]) {
                // Right and bottom are exclusive: a lone change at (5, 7) gives {5, 7, 6, 8}, one
                // pixel wide and high.
                box = platform::united(box, RECT{x, y, x + 1, y + 1});
            }
    }
    if (box.left == INT_MAX)
        return std::nullopt;
    return box;
}

#ifdef TAVIRUNE_DEMO_GIF
// GIF delays are in hundredths of a second.
int centiseconds(uint64_t ms) {
    // Rounds to the nearest hundredth, then clamps: 44 ms gives 4, 45 ms gives 5, and 4 ms would
    // give 0 but becomes 2. The upper limit is what the format's 16-bit delay field holds.
    return static_cast<int>(std::clamp<uint64_t>((ms + 5) / 10, 2, 65535));
}
#endif

}  // namespace

uint8_t GifRecorder::index_of(uint32_t colour) {
    auto it = m_palette.find(colour);
    if (it != m_palette.end())
        return it->second;
    if (m_colours.size() < 256) {
        uint8_t index = static_cast<uint8_t>(m_colours.size());
        m_colours.push_back(colour);
        m_palette.emplace(colour, index);
        return index;
    }
    // The desktop has few colours; should a picture bring more, the nearest one stands in.
    auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    int best = 0;
    long best_distance = LONG_MAX;
    // Squared distance over the three low bytes: 0x102030 against 0x102133 gives 0 + 1 + 9 = 10.
    // On a tie the earlier entry wins.
    for (size_t i = 0; i < m_colours.size(); ++i) {
        long d = 0;
        for (int shift : {0, 8, 16}) {
            long e = channel(colour, shift) - channel(m_colours[i], shift);
            d += e * e;
        }
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<int>(i);
        }
    }
    m_palette.emplace(colour, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
}

// The first screen is stored whole and later ones only as their changed box. A screen of another
// size is dropped, and an equal one stores nothing, so the previous frame lasts until the next
// stored time.
void GifRecorder::add(const platform::gdi::Surface& screen, uint64_t time_ms) {
    RECT rect{0, 0, screen.width(), screen.height()};
    if (m_last) {
        if (m_last->width() != screen.width() || m_last->height() != screen.height())
            return;
        std::optional<RECT> changed = difference(*m_last, screen);
        if (!changed)
            return;
        rect = *changed;
        // Before the first change m_changed is only a zero rectangle, not a real area, so it is
        // replaced rather than united.
        m_changed = m_any_change ? platform::united(m_changed, rect) : rect;
        m_any_change = true;
    }
    Frame frame;
    frame.rect = rect;
    frame.time_ms = time_ms;
    frame.pixels.reserve(static_cast<size_t>(width_of(rect) * height_of(rect)));
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            frame.pixels.push_back(index_of(screen.pixel(x, y)));
    m_frames.push_back(std::move(frame));
    m_last = screen;
}

RECT GifRecorder::crop() const {
    if (!m_any_change || m_frames.empty())
        return RECT{0, 0, 0, 0};
    const RECT& whole = m_frames.front().rect;
    // With a margin of 8, a change at {4, 50, 60, 90} grows to {-4, 42, 68, 98}; cutting it to the
    // first, whole screen brings left back to 0.
    RECT r{m_changed.left - m_margin, m_changed.top - m_margin, m_changed.right + m_margin,
           m_changed.bottom + m_margin};
    return platform::intersected(r, whole);
}

bool GifRecorder::can_write() {
#ifdef TAVIRUNE_DEMO_GIF
    return true;
#else
    return false;
#endif
}

std::optional<std::string> GifRecorder::write(const std::string& path) const {
    if (m_frames.empty())
        return std::string("nothing was recorded");
#ifndef TAVIRUNE_DEMO_GIF
    return std::string("cannot write ") + path + ": this build of the demo has no giflib";
#else
    // A single screen shows whole; otherwise only the part that moves.
    const RECT area = m_any_change ? crop() : m_frames.front().rect;

    int bits = 1;
    // A GIF colour table has a power of two entries: 5 colours need 3 bits and 8 entries, the
    // spare ones black.
    while ((1 << bits) < static_cast<int>(m_colours.size()))
        ++bits;
    std::vector<GifColorType> colours(static_cast<size_t>(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < m_colours.size(); ++i)
        colours[i] = GifColorType{static_cast<GifByteType>(m_colours[i] >> 16),
                                  static_cast<GifByteType>(m_colours[i] >> 8),
                                  static_cast<GifByteType>(m_colours[i])};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    if (map == nullptr)
        return std::string("out of memory for the colour map");

    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        GifFreeMapObject(map);
        return std::string("cannot create ") + path + ": " + GifErrorString(error);
    }
    // Extension blocks, used below for looping and delays, belong to GIF89a, so the version is set
    // before the header goes out.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width_of(area), height_of(area), bits, 0, map) == GIF_OK;
    // giflib keeps its own copy of the map, so ours is freed here whether or not the call
    // succeeded.
    GifFreeMapObject(map);

    // Loop for ever.
    static const unsigned char kNetscape[] = "NETSCAPE2.0";
    static const unsigned char kLoop[] = {1, 0, 0};
    // From here ok guards each write, so nothing more is written after the first failure. The 11
    // leaves out the string's closing null.
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;

    std::vector<GifPixelType> line;
    for (size_t i = 0; ok && i < m_frames.size(); ++i) {
        const Frame& f = m_frames[i];
        // Frames at 0, 100 and 350 ms show for 100 ms, 250 ms and the final hold. The unsigned
        // subtraction needs times that never decrease.
        const uint64_t shown_ms =
            i + 1 < m_frames.size() ? m_frames[i + 1].time_ms - f.time_ms : m_final_hold_ms;
        GraphicsControlBlock gcb{};
        // The earlier picture must stay in place, because later frames redraw only their changed
        // box.
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = centiseconds(shown_ms);
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&gcb, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
             GIF_OK;

        // Every change lies inside the area, which was made from them; only the first, whole
        // screen is cut down to it.
        const RECT r = platform::intersected(f.rect, area);
        ok = ok && EGifPutImageDesc(gif, r.left - area.left, r.top - area.top, width_of(r),
                                    height_of(r), false, nullptr) == GIF_OK;
        line.resize(static_cast<size_t>(width_of(r)));
        for (int y = r.top; ok && y < r.bottom; ++y) {
            // Index of the row's first visible pixel within the frame's own box: for a box 40
            // wide, two rows down and five columns in, 2 * 40 + 5 = 85.
            const size_t start =
                static_cast<size_t>((y - f.rect.top) * width_of(f.rect) + (r.left - f.rect.left));
            std::copy_n(f.pixels.begin() + static_cast<std::ptrdiff_t>(start), line.size(),
                        line.begin());
            ok = EGifPutLine(gif, line.data(), width_of(r)) == GIF_OK;
        }
    }
    // Read before closing, since EGifCloseFile releases gif.
    const int write_error = gif->Error;
    // The close comes first in the condition so that it runs even after a failed write; the
    // earlier write error, if there is one, is the one reported.
    if (EGifCloseFile(gif, &error) != GIF_OK && ok) {
        ok = false;
    }
    if (!ok)
        return std::string("cannot write ") + path + ": " +
               GifErrorString(write_error ? write_error : error);
    return std::nullopt;
#endif
}

}  // namespace demo
