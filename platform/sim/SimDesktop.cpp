// SPDX-License-Identifier: MIT
// The simulated desktop: a deterministic, headless host with a virtual clock, a scripted user,
// other programs' windows, failure injection and screenshots.
#include "platform/sim/SimDesktop.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/Platform.h"
#include "platform/gdi/Png.h"

namespace platform::sim {

namespace {

// Plays a scripted user against the program without a display. Calls to then and pause queue
// steps, and each wait takes up the front one, either running an action or moving the virtual
// clock m_now, so time passes only as the script says. Actions feed the pointer and keys in
// through the input functions and find their targets through the query functions. Message boxes
// are logged in m_boxes as they open and close, which is how answer_box knows where to click.
// Screenshots are composed on request from the windows' surfaces, icons and cursor.
constexpr COLORREF kDesktopColour = RGB(0, 128, 128);

// The desktop's own cursors as a user first sees them. '.' transparent, 'X' black,
// 'O' white, '~' inverted; 32 columns at most, the rest transparent.
struct StandardArt {
    int hot_x;
    int hot_y;
    std::vector<const char*> rows;
};

// An index without a picture of its own gets the arrow. The pictures are static, so the returned
// reference stays valid.
const StandardArt& art_for(int std_index) {
    // The pictures keep their rows packed.
    // clang-format off
    static const StandardArt arrow{0, 0,
                                   {"X", "XX", "XOX", "XOOX", "XOOOX", "XOOOOX", "XOOOOOX",
                                    "XOOOOOOX", "XOOOOOOOX", "XOOOOOOOOX", "XOOOOOXXXXX",
                                    "XOOXOOX", "XOX.XOOX", "XX..XOOX", "X....XOOX", ".....XOOX",
                                    "......XOOX", "......XOOX", ".......XX"}};
    static const StandardArt wait{15, 15,
                                  {"", "", "", "", "", "",
                                   "..........XXXXXXXXXXXX", "..........XOOOOOOOOOOX",
                                   "..........XXXXXXXXXXXX", "...........XOOOOOOOOX",
                                   "...........XOXOXOXOOX", "...........XOOXOXOXOX",
                                   "............XOOXOXOX", ".............XOOXOX",
                                   "..............XOOX", "..............XOOX",
                                   ".............XOOOOX", "............XOOOXOOX",
                                   "...........XOOOOOOOOX", "...........XOOOXOXOOX",
                                   "...........XOOXOXOXOX", "..........XXXXXXXXXXXX",
                                   "..........XOOOOOOOOOOX", "..........XXXXXXXXXXXX"}};
    static const StandardArt ibeam{15, 15,
                                   {"", "", "", "", "", "", "", "",
                                    "............XXX.XXX", "...............X",
                                    "...............X", "...............X", "...............X",
                                    "...............X", "...............X", "...............X",
                                    "...............X", "...............X", "...............X",
                                    "...............X", "...............X", "...............X",
                                    "...............X", "............XXX.XXX"}};
    static const StandardArt size_we{15, 15,
                                     {"", "", "", "", "", "", "", "", "", "", "",
                                      ".........X...........X", "........XX...........XX",
                                      ".......XOX...........XOX", "......XOOXXXXXXXXXXXXOOX",
                                      ".....XOOOOOOOOOOOOOOOOOOX", "......XOOXXXXXXXXXXXXOOX",
                                      ".......XOX...........XOX", "........XX...........XX",
                                      ".........X...........X"}};
    static const StandardArt size_ns{15, 15,
                                     {"", "", "", "", "", "", "...............X",
                                      "..............XOX", ".............XOOOX",
                                      "............XOOOOOX", "...........XXXXOXXXX",
                                      "..............XOX", "..............XOX",
                                      "..............XOX", "..............XOX",
                                      "..............XOX", "..............XOX",
                                      "..............XOX", "..............XOX",
                                      "..............XOX", "...........XXXXOXXXX",
                                      "............XOOOOOX", ".............XOOOX",
                                      "..............XOX", "...............X"}};
    static const StandardArt size_nwse{15, 15,
                                       {"", "", "", "", "", "", "", "",
                                        "........XXXXXXX", "........XOOOOX", "........XOOOX",
                                        "........XOOOOX", "........XOXOOOX", "........XX.XOOOX",
                                        "............XOOOX", ".............XOOOX.XX",
                                        "..............XOOOXOX", "...............XOOOOX",
                                        "..............XOOOOOX", ".............XOOOOOOX",
                                        "............XXXXXXXX"}};
    static const StandardArt size_nesw{15, 15,
                                       {"", "", "", "", "", "", "", "",
                                        "............XXXXXXXX", ".............XOOOOOOX",
                                        "..............XOOOOOX", "...............XOOOOX",
                                        "..............XOOOXOX", ".............XOOOX.XX",
                                        "............XOOOX", "........XX.XOOOX",
                                        "........XOXOOOX", "........XOOOOX", "........XOOOX",
                                        "........XOOOOX", "........XXXXXXX"}};
    // clang-format on
    switch (std_index) {
        case kWait:
            return wait;
        case kIBeam:
            return ibeam;
        case kSizeWE:
            return size_we;
        case kSizeNS:
            return size_ns;
        case kSizeNWSE:
            return size_nwse;
        case kSizeNESW:
            return size_nesw;
        default:
            return arrow;
    }
}

// Window procedure shared by the windows that add_window makes. It writes the window's title in
// the middle of the client area, which lets a screenshot tell them apart, and leaves the rest to
// DefWindowProc.
LRESULT CALLBACK OtherWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        // Longer titles are cut to 63 characters and the terminating zero.
        char title[64];
        GetWindowText(hwnd, title, sizeof title);
        RECT rc;
        GetClientRect(hwnd, &rc);
        SetBkMode(hdc, TRANSPARENT);
        DrawText(hdc, title, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // EndPaint has to match BeginPaint on this path before it returns.
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Copies src opaquely with its top left corner at (x, y), clipping pixel by pixel. Negative
// positions are fine: with x = -10, the first column drawn is column 10 of src.
void blit(gdi::Surface& screen, const gdi::Surface& src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= screen.height())
            continue;
        for (int sx = 0; sx < src.width(); ++sx) {
            int dx = x + sx;
            if (dx >= 0 && dx < screen.width())
                screen.set_pixel(dx, dy, src.pixel(sx, sy));
        }
    }
}

// A COLORREF keeps red in its lowest byte, while surface pixels keep it in the highest. The
// desktop colour is 0x808000 as a COLORREF and 0x008080 as a pixel.
uint32_t rgb(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// True for reversed rectangles as well as for those of no width or height.
bool is_empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

POINT centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The AND/XOR rule: screen = (screen AND and-bit) XOR xor-bit, over every colour bit.
void draw_picture(gdi::Surface& screen, const CursorPicture& pic, int left, int top) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int sx = left + x, sy = top + y;
            if (!screen.contains(sx, sy))
                continue;
            uint32_t p = screen.pixel(sx, sy);
            // A clear AND bit blackens the pixel before the XOR bit is applied, so the order
            // matters. Clear AND gives black or, with XOR, white; set AND keeps the pixel or, with
            // XOR, inverts it: 0x008080 becomes 0xFF7F7F.
            if (!mask_bit(pic.and_mask.data(), x, y))
                p = 0;
            if (mask_bit(pic.xor_mask.data(), x, y))
                p ^= 0xFFFFFF;
            screen.set_pixel(sx, sy, p);
        }
}

// An icon's title as the desktop writes it under the icon, drawn as any program draws.
gdi::Surface icon_title(const std::string& title) {
    constexpr int kWidth = 80, kHeight = 16;
    // The text is drawn into a memory bitmap and then copied out pixel by pixel, so the label goes
    // through the same text drawing as the program's own windows.
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(0, kWidth, kHeight);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH bg = CreateSolidBrush(kDesktopColour);
    // Filled with the desktop colour because blit copies every pixel; any other background would
    // show as a box around the title.
    FillRect(dc, &all, bg);
    // The brush was only passed to FillRect and never selected, so it can go at once, unlike the
    // bitmap.
    DeleteObject(bg);
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawText(dc, title.c_str(), -1, &all, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    gdi::Surface label(kWidth, kHeight, gdi::Surface::Format::Rgb);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            label.set_pixel(x, y, rgb(GetPixel(dc, x, y)));
    // The old font and bitmap go back first, since a bitmap must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return label;
}

}  // namespace

SimDesktop::SimDesktop() {
    // Every shape starts out lockable; a script makes single ones fail through
    // set_shape_block_lockable.
    std::fill(std::begin(m_lockable), std::end(m_lockable), true);
}

SimDesktop::~SimDesktop() = default;

// Takes up at most one step per call: it runs one action, or moves the clock towards the end of
// one pause. It may return before the deadline, so a caller that needs a certain time has to check
// the clock and wait again.
void SimDesktop::wait(std::optional<uint64_t> deadline_ms) {
    // With the script used up no further input can come, so this throws even when a deadline was
    // given, instead of waiting for ever.
    if (m_script.empty())
        throw ScriptExhausted();
    Step& step = m_script.front();
    if (step.action) {
        // The action is moved out and its step removed before it runs. An action that queues steps
        // or gets into wait again then finds the script already past itself, and step is not
        // touched after the removal.
        auto action = std::move(step.action);
        m_script.pop_front();
        action();
        return;
    }
    // A pause is timed from the first wait that reaches it, not from when it was queued. Its end
    // is fixed then, so being cut short by deadlines does not lengthen it.
    if (!step.started) {
        step.started = true;
        step.until = m_now + step.pause_ms;
    }
    // The nearer of the pause's end and the deadline wins. At 100 with a pause of 50, until is
    // 150; a deadline of 120 moves the clock to 120 and keeps the step, and a next wait without a
    // deadline reaches 150 and removes it.
    uint64_t target = step.until;
    if (deadline_ms && *deadline_ms < target)
        target = *deadline_ms;
    // A deadline already in the past must not turn the clock back; the time then stays as it is.
    m_now = std::max(m_now, target);
    if (m_now >= step.until)
        m_script.pop_front();
}

bool SimDesktop::shape_block_lockable(int std_index) {
    // Indexes outside 0 to 15 have no switch and count as lockable; the range test also guards the
    // array access.
    return std_index < 0 || std_index >= 16 || m_lockable[std_index];
}

void SimDesktop::set_shape_block_lockable(int std_index, bool lockable) {
    if (std_index >= 0 && std_index < 16)
        m_lockable[std_index] = lockable;
}

// Turns the drawn picture for a standard cursor into AND and XOR masks. Rows and columns that the
// picture leaves out keep what the blank block holds.
ShapeBlock SimDesktop::initial_shape(int std_index) {
    const StandardArt& art = art_for(std_index);
    ShapeBlock block = ShapeBlock::blank(art.hot_x, art.hot_y);
    for (size_t y = 0; y < art.rows.size() && y < 32; ++y) {
        const char* row = art.rows[y];
        for (int x = 0; x < 32 && row[x] != '\0'; ++x) {
            // 'X' clears the AND bit, 'O' clears it and sets the XOR bit, '~' sets only the XOR
            // bit, and '.' touches neither. These are the four cases that draw_picture tells
            // apart.
            if (row[x] != '.' && row[x] != '~')
                set_mask_bit(block.and_mask.data(), x, static_cast<int>(y), false);
            if (row[x] == 'O' || row[x] == '~')
                set_mask_bit(block.xor_mask.data(), x, static_cast<int>(y), true);
        }
    }
    return block;
}

void SimDesktop::message_box_shown(HWND box, HWND owner, const std::string& text,
                                   const std::string& caption, UINT style) {
    BoxRecord record;
    record.box = box;
    record.owner = owner;
    record.text = text;
    record.caption = caption;
    record.style = style;
    m_boxes.push_back(record);
}

void SimDesktop::message_box_closed(HWND box, int result) {
    for (BoxRecord& record : m_boxes) {
        // Only an open record is closed, so an earlier record with the same handle keeps the
        // result it already has.
        if (record.box == box && record.open) {
            record.open = false;
            record.result = result;
        }
    }
}

void SimDesktop::fatal_exit(const std::string& message) {
    // Thrown rather than ending the process, so whoever runs the simulation can catch it and see
    // the message. Control does not return to the caller.
    throw FatalExit(message);
}

// Queues an action and runs nothing yet; wait runs it when its turn comes. Returning the desktop
// lets steps be chained, as in then(a).pause(100).then(b).
SimDesktop& SimDesktop::then(std::function<void()> action) {
    Step step;
    step.action = std::move(action);
    m_script.push_back(std::move(step));
    return *this;
}

SimDesktop& SimDesktop::pause(uint32_t ms) {
    Step step;
    step.pause_ms = ms;
    m_script.push_back(std::move(step));
    return *this;
}

void SimDesktop::move_pointer(int x, int y) {
    input::pointer_moved(x, y);
}

void SimDesktop::press(int button) {
    input::button_changed(button, true);
}

void SimDesktop::release(int button) {
    input::button_changed(button, false);
}

// The pointer moves first so that the press and release happen at the given point, and it stays
// there afterwards.
void SimDesktop::click(int x, int y, int button) {
    move_pointer(x, y);
    press(button);
    release(button);
}

// No pause lies between the two clicks, and nothing here advances m_now, so they differ neither in
// place nor in virtual time.
void SimDesktop::double_click(int x, int y) {
    click(x, y);
    click(x, y);
}

void SimDesktop::key(int vkey) {
    input::key_changed(vkey, true);
    input::key_changed(vkey, false);
}

// Alt goes down before the key and up after it, so both changes of the key happen while Alt is
// held.
void SimDesktop::alt_key(int vkey) {
    input::key_changed(VK_MENU, true);
    input::key_changed(vkey, true);
    input::key_changed(vkey, false);
    input::key_changed(VK_MENU, false);
}

const BoxRecord* SimDesktop::open_box() const {
    // Searched from the newest record back, so when one box has opened over another, the upper one
    // is found. The pointer refers to the entry in m_boxes, not to a copy.
    for (auto it = m_boxes.rbegin(); it != m_boxes.rend(); ++it)
        if (it->open)
            return &*it;
    return nullptr;
}

// Answers the newest open box by clicking the middle of the button with this id, as a user would.
// False means that no box is open or that the button has no area to click. True says only that the
// click was made, not that the box has closed.
bool SimDesktop::answer_box(int id) {
    const BoxRecord* record = open_box();
    if (record == nullptr)
        return false;
    RECT button = query::box_button_rect(record->box, id);
    if (is_empty(button))
        return false;
    POINT p = centre(button);
    click(p.x, p.y);
    return true;
}

std::optional<POINT> SimDesktop::popup_item_point(const std::string& text) const {
    HWND popup = query::open_popup_menu();
    HMENU hmenu = query::popup_menu(popup);
    // Without an open popup the count is 0, so the loop is skipped and nothing is returned.
    int count = popup != 0 ? GetMenuItemCount(hmenu) : 0;
    for (int i = 0; i < count; ++i) {
        char item[128] = {};
        GetMenuString(hmenu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
        std::string label = item;
        // Matches the whole label or just the part before the tab that sets off a shortcut: "Save"
        // finds "Save\tCtrl+S". Without a tab, substr yields the whole label again. Any '&' in a
        // label is not stripped, so text has to include it. The first match wins.
        if (label == text || label.substr(0, label.find('\t')) == text) {
            // On the label, a little in from the row's left end.
            RECT row = query::popup_item_rect(popup, i);
            return POINT{row.left + 20, centre(row).y};
        }
    }
    return std::nullopt;
}

bool SimDesktop::choose_menu_item(const std::string& text) {
    std::optional<POINT> p = popup_item_point(text);
    if (!p)
        return false;
    click(p->x, p->y);
    return true;
}

HWND SimDesktop::add_window(OtherWindow kind, RECT rect, const std::string& title) {
    // One instance is made on first use and then shared, so all these windows belong to the same
    // other program.
    if (m_other_instance == 0)
        m_other_instance = new_instance();
    // Cursor and background belong to the class, so kinds with different cursors need different
    // classes. The remaining kinds, Sizable among them, share the plain one and differ only in
    // window style.
    const char* class_name = kind == OtherWindow::TextField ? "SimTextField"
                             : kind == OtherWindow::Busy    ? "SimBusy"
                                                            : "SimPlain";
    WNDCLASS wc{};
    wc.lpfnWndProc = OtherWindowProc;
    wc.hInstance = m_other_instance;
    wc.hCursor = LoadCursor(0, kind == OtherWindow::TextField ? IDC_IBEAM
                               : kind == OtherWindow::Busy    ? IDC_WAIT
                                                              : IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = class_name;
    // Runs for every window, so a second one of the same kind registers its class again with the
    // same values; the result is not checked.
    RegisterClass(&wc);
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (kind == OtherWindow::Sizable)
        style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    HWND hwnd =
        CreateWindow(class_name, title.c_str(), style, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, 0, 0, m_other_instance, nullptr);
    // Shown without activation, so the program under the script does not lose its active window
    // just because another one appears.
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    // Has the window painted right away, so its title is there without waiting for a message loop.
    UpdateWindow(hwnd);
    return hwnd;
}

// An all-zero rectangle, which is_empty recognises, stands for a handle that is not a top-level
// window.
RECT SimDesktop::icon_rect(HWND hwnd) const {
    std::optional<WindowView> view = query::top_level(hwnd);
    return view ? view->icon_rect : RECT{0, 0, 0, 0};
}

RECT SimDesktop::menu_bar_item_rect(HWND hwnd, int index) const {
    return query::menu_bar_item_rect(hwnd, index);
}

// Paints from back to front: desktop, icons with titles, normal windows, then the cursor. Later
// drawing covers earlier, so the order of these passes decides what is visible.
gdi::Surface SimDesktop::screenshot() const {
    gdi::Surface screen(m_width, m_height, gdi::Surface::Format::Rgb);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            screen.set_pixel(x, y, rgb(kDesktopColour));
    // The views are gathered once for both passes below; handles for which there is no view are
    // left out.
    std::vector<WindowView> shown;
    for (HWND hwnd : query::top_levels()) {
        if (std::optional<WindowView> view = query::top_level(hwnd))
            shown.push_back(std::move(*view));
    }
    // Icons of minimised windows along the bottom, each with its title below.
    for (const WindowView& view : shown) {
        if (view.state() != WindowState::Minimized)
            continue;
        const RECT& r = view.icon_rect;
        if (view.icon)
            draw_picture(screen, *view.icon, r.left, r.top);
        // The label is 80 wide and the icon picture 32, so starting 24 to the left centres one
        // under the other: 24 + 32 + 24 = 80.
        blit(screen, icon_title(view.title), r.left - 24, r.bottom + 2);
    }
    for (const WindowView& view : shown) {
        // Drawn in the order the query lists them, so a later window covers an earlier one. A
        // window without a surface yet is passed over.
        if (view.state() == WindowState::Normal && view.surface != nullptr)
            blit(screen, *view.surface, view.surface_origin.x, view.surface_origin.y);
    }
    CursorPicture pic;
    if (cursor_on_screen(&pic)) {
        POINT p = input::pointer();
        // The picture is shifted so that its hot spot falls on the pointer: with the pointer at
        // (100, 50) and a hot spot of (15, 15), it starts at (85, 35). Coming last, its inverting
        // pixels act on the finished picture.
        draw_picture(screen, pic, p.x - pic.hot_x, p.y - pic.hot_y);
    }
    return screen;
}

bool SimDesktop::save_screenshot(const std::string& path) const {
    return gdi::write_png(screenshot(), path);
}

// False when the current cursor has no picture to show; screenshot then leaves the cursor out and
// does not read pic.
bool SimDesktop::cursor_on_screen(CursorPicture* out) const {
    return query::cursor_picture(GetCursor(), out);
}

}  // namespace platform::sim
