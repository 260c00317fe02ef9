// SPDX-License-Identifier: MIT
// A scripted tour of the real program on the simulated desktop, filmed and photographed.
#include "Tour.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/Rects.h"

#include "GifRecorder.h"
#include "platform/Input.h"
#include "platform/Platform.h"
#include "platform/gdi/Png.h"
#include "platform/sim/SimDesktop.h"
#include "ui/controls.h"

namespace demo {

namespace {

using platform::gdi::Surface;
using platform::sim::OtherWindow;
using Target = std::function<POINT()>;

// The catalogue rows the tour gives to the cursors.
constexpr int kArrowRadioactive = 10;
constexpr int kBomb = 12;
constexpr int kPencil = 33;
constexpr int kSizeRotateWE = 19;
constexpr int kSizePulsatingNS = 24;

// Far more virtual time than the tour takes.
constexpr uint64_t kLongestTourMs = 180000;

// The other programs, to the right of where the settings window opens.
constexpr RECT kTextField{400, 24, 632, 120};
constexpr RECT kSizable{400, 140, 632, 290};
constexpr RECT kBusy{400, 310, 632, 400};

HWND main_window() {
    return FindWindow("TaviRune", "Tavirune");
}
HWND about_box() {
    return FindWindow(nullptr, "About Tavirune");
}

POINT centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

RECT window_rect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

RECT grown(RECT r, int by) {
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

Surface cut(const Surface& screen, RECT r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, screen.width());
    r.bottom = std::min(r.bottom, screen.height());
    Surface part(r.right - r.left, r.bottom - r.top, Surface::Format::Rgb);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            part.set_pixel(x - r.left, y - r.top, screen.pixel(x, y));
    return part;
}

// The part of a list's row that shows in the list's client area, or nothing when the row is
// out of view or cut at its side. The cursor list is less than a row high, so its rows always
// show only their top part.
std::optional<RECT> visible_row(HWND list, int row) {
    RECT client;
    GetClientRect(list, &client);
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    if (r.left < 0 || r.top < 0 || r.right > client.right || r.top >= client.bottom ||
        r.right <= r.left)
        return std::nullopt;
    r.bottom = std::min(r.bottom, client.bottom);
    return r;
}

class Tour {
public:
    explicit Tour(const TourOptions& options) : m_options(options) {
        m_sim.set_windows_directory(options.windows_dir);
    }

    TourResult run();

private:
    struct Step {
        std::function<void()> action;  // or, when empty, a wait
        uint32_t wait_ms = 0;
        bool started = false;
        uint64_t until = 0;
    };

    // --- Building the script --------------------------------------------------------
    static Step act(std::function<void()> action) {
        Step s;
        s.action = std::move(action);
        return s;
    }
    static Step wait_step(uint32_t ms) {
        Step s;
        s.wait_ms = ms;
        return s;
    }
    void then(std::function<void()> action) { m_steps.push_back(act(std::move(action))); }
    void wait(uint32_t ms) { m_steps.push_back(wait_step(ms)); }
    void glide(Target target, uint32_t ms) {
        then([this, target, ms] { insert_glide(target(), ms); });
    }
    void click(Target target, uint32_t glide_ms = 600) {
        glide(target, glide_ms);
        then([this, target] {
            POINT p = target();
            m_sim.click(p.x, p.y);
        });
    }
    // Scrolls the row into view with the list's scroll arrow, then clicks it.
    void pick(HWND* list, int row) {
        then([this, list, row] { insert_scroll_into_view(*list, row); });
        click([list, row] {
            RECT r = visible_row(*list, row).value_or(RECT{0, 0, 0, 0});
            POINT p = centre(r);
            ClientToScreen(*list, &p);
            return p;
        });
    }
    void shot(const std::string& name, std::function<RECT()> area) {
        then([this, name, area] {
            Surface screen = m_sim.screenshot();
            const std::string path = m_options.out_dir + "/" + name;
            if (!platform::gdi::write_png(cut(screen, area()), path))
                fail("cannot write " + path);
        });
    }
    void build();

    // --- Steps decided while the program runs -------------------------------------------
    void insert_front(std::vector<Step> steps) {
        m_steps.insert(m_steps.begin(), std::make_move_iterator(steps.begin()),
                       std::make_move_iterator(steps.end()));
    }
    void insert_glide(POINT end, uint32_t ms);
    void insert_scroll_into_view(HWND list, int row);

    // --- Running ----------------------------------------------------------------------
    void drive();
    void capture_if_due();
    void fail(const std::string& why) {
        if (m_error.empty())
            m_error = why;
    }

    TourOptions m_options;
    platform::sim::SimDesktop m_sim;
    GifRecorder m_film;
    std::deque<Step> m_steps;
    uint64_t m_next_frame = 0;
    std::string m_error;
};

void Tour::insert_glide(POINT end, uint32_t ms) {
    const POINT start = platform::input::pointer();
    const int n = std::max<int>(1, static_cast<int>(ms / m_options.frame_ms));
    std::vector<Step> steps;
    for (int i = 1; i <= n; ++i) {
        // Eased, so the pointer sets off and arrives gently, as a hand moves.
        const double t = static_cast<double>(i) / n;
        const double e = t * t * (3 - 2 * t);
        const int x =
            start.x + static_cast<int>((end.x - start.x) * e + (end.x > start.x ? .5 : -.5));
        const int y =
            start.y + static_cast<int>((end.y - start.y) * e + (end.y > start.y ? .5 : -.5));
        steps.push_back(act([this, x, y] { m_sim.move_pointer(x, y); }));
        steps.push_back(wait_step(m_options.frame_ms));
    }
    insert_front(std::move(steps));
}

void Tour::insert_scroll_into_view(HWND list, int row) {
    if (visible_row(list, row))
        return;
    RECT client;
    GetClientRect(list, &client);
    RECT first{};
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    RECT wanted{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&wanted));
    // The arrow at the end of the bar that leads towards the row, in the bar beyond the client
    // area: vertical on the right of a one-column list, horizontal below a multi-column one.
    const bool across = (GetWindowLong(list, GWL_STYLE) & LBS_MULTICOLUMN) != 0;
    POINT arrow;
    if (across) {
        const bool forward = wanted.left >= client.right || wanted.right > client.right;
        arrow = POINT{forward ? client.right - 8 : 8, client.bottom + 8};
    } else {
        const bool forward = wanted.top >= client.bottom;
        arrow = POINT{client.right + 8, forward ? client.bottom - 8 : 8};
    }
    ClientToScreen(list, &arrow);
    std::vector<Step> steps;
    const POINT now = platform::input::pointer();
    // Two clicks in one place soon after each other make a double click, which the bar does not
    // take as a second step; so every other click lands a little to one side of the arrow's
    // middle, as a hurried hand's would.
    const int side = across ? std::abs(now.y - arrow.y) : std::abs(now.x - arrow.x);
    if (side > 8 || (across ? now.x != arrow.x : now.y != arrow.y)) {
        steps.push_back(act([this, arrow] { insert_glide(arrow, 500); }));
        steps.push_back(wait_step(150));
    } else if (side == 0) {
        (across ? arrow.y : arrow.x) += 5;
    }
    steps.push_back(act([this, arrow] { m_sim.click(arrow.x, arrow.y); }));
    steps.push_back(wait_step(m_options.frame_ms));
    steps.push_back(act([this, list, row] { insert_scroll_into_view(list, row); }));
    insert_front(std::move(steps));
}

void Tour::build() {
    // The other programs, and a moment to see the program sitting as an icon.
    then([this] {
        m_sim.add_window(OtherWindow::TextField, kTextField, "Text field");
        m_sim.add_window(OtherWindow::Sizable, kSizable, "Sizing borders");
        m_sim.add_window(OtherWindow::Busy, kBusy, "Busy");
        m_sim.move_pointer(300, 250);
    });
    wait(500);

    // The icon's menu, then "Settings...".
    click([this] { return centre(m_sim.icon_rect(main_window())); }, 800);
    wait(500);
    glide(
        [this] {
            // Without the item the pointer stays, and choosing it below fails the tour.
            return m_sim.popup_item_point("Se&ttings...").value_or(platform::input::pointer());
        },
        400);
    wait(200);
    then([this] {
        if (!m_sim.choose_menu_item("Se&ttings..."))
            fail("the icon's menu has no Settings... item");
    });
    wait(600);

    // A picture for each of five cursors, picked in the lists.
    pick(&hwndAnimList, kArrowRadioactive);
    wait(900);
    // In the replacement list's order, so its scroll bar only ever goes down.
    const std::pair<int, int> choices[] = {
        {1, kBomb}, {3, kSizeRotateWE}, {4, kSizePulsatingNS}, {2, kPencil}};
    for (auto [iStd, iAnim] : choices) {
        pick(&hwndCursorList, iStd);
        wait(200);
        pick(&hwndAnimList, iAnim);
        wait(700);
    }
    shot("settings.png", [] { return grown(window_rect(main_window()), 12); });

    // The new cursors over the other programs' windows.
    glide([] { return POINT{kTextField.left + 90, kTextField.top + 60}; }, 700);
    wait(700);
    glide([] { return POINT{kSizable.left + 120, kSizable.top + 2}; }, 600);
    wait(700);
    glide([] { return POINT{kSizable.left + 2, kSizable.top + 90}; }, 600);
    wait(700);
    glide([] { return POINT{kBusy.left + 110, kBusy.top + 55}; }, 600);
    wait(900);

    // The About box, from the menu bar.
    click([this] { return centre(m_sim.menu_bar_item_rect(main_window(), 1)); }, 800);
    wait(1000);
    shot("about.png", [] {
        return grown(platform::united(window_rect(main_window()), window_rect(about_box())), 12);
    });
    click([] { return centre(window_rect(GetDlgItem(about_box(), IDOK))); }, 600);
    wait(400);

    // OK: back to an icon, and the cursors go on animating everywhere.
    click([] { return centre(window_rect(hwndOK)); }, 700);
    wait(400);
    glide([] { return POINT{kBusy.left + 120, kBusy.top + 50}; }, 800);
    wait(1200);
    shot("desktop.png", [this] { return RECT{0, 0, m_sim.screen_width(), m_sim.screen_height()}; });
    wait(800);
}

void Tour::capture_if_due() {
    const uint64_t now = m_sim.now_ms();
    if (now < m_next_frame)
        return;
    m_film.add(m_sim.screenshot(), now);
    while (m_next_frame <= now)
        m_next_frame += m_options.frame_ms;
}

void Tour::drive() {
    capture_if_due();
    // A step that never comes true (a row that cannot be scrolled into view) must not run the
    // tour on for ever.
    if (m_sim.now_ms() > kLongestTourMs)
        fail("the tour did not end within " + std::to_string(kLongestTourMs / 1000) + " s");
    if (!m_error.empty())
        m_steps.clear();
    if (m_steps.empty()) {
        // The end of the tour is the end of the program.
        PostMessage(main_window(), WM_CLOSE, 0, 0);
        return;
    }
    Step& step = m_steps.front();
    if (step.action) {
        std::function<void()> action = std::move(step.action);
        m_steps.pop_front();
        action();
        m_sim.then([this] { drive(); });
        return;
    }
    const uint64_t now = m_sim.now_ms();
    if (!step.started) {
        step.started = true;
        step.until = now + step.wait_ms;
    }
    if (now >= step.until) {
        m_steps.pop_front();
        m_sim.then([this] { drive(); });
        return;
    }
    // Waits stop at every frame, so the film sees what happened in them.
    const uint64_t until = std::min(step.until, m_next_frame);
    m_sim.pause(static_cast<uint32_t>(until - now));
    m_sim.then([this] { drive(); });
}

TourResult Tour::run() {
    TourResult result;
    build();
    m_sim.then([this] { drive(); });
    platform::start(m_sim);
    char no_arguments[] = "";
    try {
        result.exit_code =
            WinMain(platform::program_instance(), 0, no_arguments, SW_SHOWMINNOACTIVE);
    } catch (const platform::sim::ScriptExhausted&) {
        fail("the program was still running when the tour ended");
    } catch (const platform::sim::FatalExit& e) {
        fail(std::string("the program ended fatally: ") + e.what());
    }
    platform::stop();
    if (m_error.empty() && !m_steps.empty())
        fail("the program ended before the tour did");
    if (m_error.empty() && result.exit_code != 0)
        fail("the program ended with code " + std::to_string(result.exit_code));

    result.frames = m_film.frame_count();
    result.film_area = m_film.crop();
    // A build without giflib photographs only.
    if (GifRecorder::can_write()) {
        const std::string film = m_options.out_dir + "/tour.gif";
        if (std::optional<std::string> error = m_film.write(film)) {
            fail(*error);
        } else {
            result.film = true;
            // giflib makes its files private; these are for showing.
            std::error_code ignored;
            std::filesystem::permissions(
                film,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                ignored);
        }
    }
    result.error = m_error;
    return result;
}

}  // namespace

TourResult run_tour(const TourOptions& options) {
    Tour tour(options);
    return tour.run();
}

}  // namespace demo
