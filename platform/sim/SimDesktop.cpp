// The simulated desktop: a deterministic, headless host with a virtual clock, a scripted user,
// other programs' windows, failure injection and screenshots.
#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <cstring>

#include "platform/Input.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"

namespace platform::sim {

namespace {

constexpr COLORREF kDesktopColour = RGB(0, 128, 128);

// The desktop's own cursors as a user first sees them. '.' transparent, 'X' black,
// 'O' white, '~' inverted; 32 columns at most, the rest transparent.
struct StandardArt {
    int hot_x;
    int hot_y;
    std::vector<const char*> rows;
};

const StandardArt& art_for(int std_index) {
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
    switch (std_index) {
    case user::kWait:
        return wait;
    case user::kIBeam:
        return ibeam;
    case user::kSizeWE:
        return size_we;
    case user::kSizeNS:
        return size_ns;
    case user::kSizeNWSE:
        return size_nwse;
    case user::kSizeNESW:
        return size_nesw;
    default:
        return arrow;
    }
}

LRESULT CALLBACK OtherWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        char title[64];
        GetWindowText(hwnd, title, sizeof title);
        RECT rc;
        GetClientRect(hwnd, &rc);
        SetBkMode(hdc, TRANSPARENT);
        DrawText(hdc, title, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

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

uint32_t rgb(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

bool mask_bit(const std::array<uint8_t, 128>& mask, int x, int y) {
    return (mask[y * 4 + x / 8] >> (7 - x % 8)) & 1;
}

// The AND/XOR rule: screen = (screen AND and-bit) XOR xor-bit, over every colour bit.
void draw_picture(gdi::Surface& screen, const user::CursorPicture& pic, int left, int top) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int sx = left + x, sy = top + y;
            if (!screen.contains(sx, sy))
                continue;
            uint32_t p = screen.pixel(sx, sy);
            if (!mask_bit(pic.and_mask, x, y))
                p = 0;
            if (mask_bit(pic.xor_mask, x, y))
                p ^= 0xFFFFFF;
            screen.set_pixel(sx, sy, p);
        }
}

}  // namespace

SimDesktop::SimDesktop() {
    std::fill(std::begin(m_lockable), std::end(m_lockable), true);
}

SimDesktop::~SimDesktop() = default;

void SimDesktop::wait(std::optional<uint64_t> deadline_ms) {
    if (m_script.empty())
        throw ScriptExhausted();
    Step& step = m_script.front();
    if (step.action) {
        auto action = std::move(step.action);
        m_script.pop_front();
        action();
        return;
    }
    if (!step.started) {
        step.started = true;
        step.until = m_now + step.pause_ms;
    }
    uint64_t target = step.until;
    if (deadline_ms && *deadline_ms < target)
        target = *deadline_ms;
    m_now = std::max(m_now, target);
    if (m_now >= step.until)
        m_script.pop_front();
}

bool SimDesktop::shape_block_lockable(int std_index) {
    return std_index < 0 || std_index >= 16 || m_lockable[std_index];
}

void SimDesktop::set_shape_block_lockable(int std_index, bool lockable) {
    if (std_index >= 0 && std_index < 16)
        m_lockable[std_index] = lockable;
}

void SimDesktop::fill_initial_shape(int std_index, uint8_t* block) {
    const StandardArt& art = art_for(std_index);
    CURSORSHAPE header{};
    header.xHotSpot = static_cast<int16_t>(art.hot_x);
    header.yHotSpot = static_cast<int16_t>(art.hot_y);
    header.cx = 32;
    header.cy = 32;
    header.cbWidth = 4;
    header.Planes = 1;
    header.BitsPixel = 1;
    std::memcpy(block, &header, sizeof header);
    uint8_t* and_mask = block + 12;
    uint8_t* xor_mask = block + 140;
    std::memset(and_mask, 0xFF, 128);
    std::memset(xor_mask, 0x00, 128);
    for (size_t y = 0; y < art.rows.size() && y < 32; ++y) {
        const char* row = art.rows[y];
        for (int x = 0; x < 32 && row[x] != '\0'; ++x) {
            bool a = row[x] == '.' || row[x] == '~';
            bool x_bit = row[x] == 'O' || row[x] == '~';
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            if (!a)
                and_mask[y * 4 + x / 8] &= static_cast<uint8_t>(~bit);
            if (x_bit)
                xor_mask[y * 4 + x / 8] |= bit;
        }
    }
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
        if (record.box == box && record.open) {
            record.open = false;
            record.result = result;
        }
    }
}

void SimDesktop::fatal_exit(const std::string& message) { throw FatalExit(message); }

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

void SimDesktop::move_pointer(int x, int y) { input::pointer_moved(x, y); }

void SimDesktop::press(int button) { input::button_changed(button, true); }

void SimDesktop::release(int button) { input::button_changed(button, false); }

void SimDesktop::click(int x, int y, int button) {
    move_pointer(x, y);
    press(button);
    release(button);
}

void SimDesktop::double_click(int x, int y) {
    click(x, y);
    click(x, y);
}

void SimDesktop::key(int vkey) {
    input::key_changed(vkey, true);
    input::key_changed(vkey, false);
}

void SimDesktop::alt_key(int vkey) {
    input::key_changed(VK_MENU, true);
    input::key_changed(vkey, true);
    input::key_changed(vkey, false);
    input::key_changed(VK_MENU, false);
}

const BoxRecord* SimDesktop::open_box() const {
    for (auto it = m_boxes.rbegin(); it != m_boxes.rend(); ++it)
        if (it->open)
            return &*it;
    return nullptr;
}

bool SimDesktop::answer_box(int id) {
    const BoxRecord* record = open_box();
    if (record == nullptr)
        return false;
    // The box's buttons sit in a row along its bottom; find the one with this id by its label
    // order, as a user would, and click its middle.
    static const std::vector<std::pair<UINT, std::vector<int>>> layouts = {
        {MB_OK, {IDOK}},
        {MB_OKCANCEL, {IDOK, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
        {MB_YESNO, {IDYES, IDNO}},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
    };
    std::vector<int> ids = {IDOK};
    for (const auto& [type, list] : layouts)
        if ((record->style & 0x000F) == type)
            ids = list;
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end())
        return false;
    int index = static_cast<int>(it - ids.begin());
    RECT r;
    GetWindowRect(record->box, &r);
    RECT client;
    GetClientRect(record->box, &client);
    int n = static_cast<int>(ids.size());
    int buttons_w = n * 68 + (n - 1) * 14;
    POINT origin{0, 0};
    ClientToScreen(record->box, &origin);
    int x = origin.x + (client.right - buttons_w) / 2 + index * (68 + 14) + 34;
    int y = origin.y + client.bottom - 16 - 13;
    click(x, y);
    return true;
}

bool SimDesktop::choose_menu_item(const std::string& text) {
    HWND popup = FindWindow("#32768", nullptr);
    if (popup == 0)
        return false;
    // The popup lists its menu's items top to bottom.
    HMENU hmenu = user::popup_menu_of(popup);
    int count = GetMenuItemCount(hmenu);
    int y = 2;
    for (int i = 0; i < count; ++i) {
        char item[128] = {};
        GetMenuString(hmenu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
        bool separator = GetMenuItemID(hmenu, i) == 0 && item[0] == '\0';
        int h = separator ? 8 : 18;
        std::string label = item;
        if (label == text || label.substr(0, label.find('\t')) == text) {
            POINT p{20, y + h / 2};
            ClientToScreen(popup, &p);
            click(p.x, p.y);
            return true;
        }
        y += h;
    }
    return false;
}

HWND SimDesktop::add_window(OtherWindow kind, RECT rect, const std::string& title) {
    if (m_other_instance == 0)
        m_other_instance = kernel::new_instance();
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
    RegisterClass(&wc);
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (kind == OtherWindow::Sizable)
        style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    HWND hwnd = CreateWindow(class_name, title.c_str(), style, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, 0, 0,
                             m_other_instance, nullptr);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
    return hwnd;
}

RECT SimDesktop::icon_rect(HWND hwnd) const {
    user::Window* w = user::window(hwnd);
    if (w == nullptr || !w->minimized)
        return RECT{0, 0, 0, 0};
    int x = 8 + std::max(0, w->icon_slot) * 80 + 16, y = m_height - 64;
    return RECT{x, y, x + 32, y + 32};
}

gdi::Surface SimDesktop::screenshot() const {
    gdi::Surface screen(m_width, m_height, gdi::Surface::Format::Rgb);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            screen.set_pixel(x, y, rgb(kDesktopColour));
    // Icons of minimised windows along the bottom, each with its title below.
    for (HWND hwnd : user::state().z_order) {
        user::Window* w = user::window(hwnd);
        if (w == nullptr || !w->visible || !w->minimized)
            continue;
        RECT r = icon_rect(hwnd);
        user::CursorPicture icon;
        if (user::icon_picture(w->cls->wc.hIcon, &icon))
            draw_picture(screen, icon, r.left, r.top);
        gdi::Surface label(80, 16, gdi::Surface::Format::Rgb);
        HDC dc = gdi::create_window_dc(&label, POINT{0, 0}, RECT{0, 0, 80, 16});
        RECT all{0, 0, 80, 16};
        HBRUSH bg = CreateSolidBrush(kDesktopColour);
        FillRect(dc, &all, bg);
        DeleteObject(bg);
        HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawText(dc, w->title.c_str(), -1, &all, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        gdi::delete_window_dc(dc);
        blit(screen, label, r.left - 24, r.bottom + 2);
    }
    for (HWND hwnd : user::state().z_order) {
        user::Window* w = user::window(hwnd);
        if (w == nullptr || !w->visible || w->minimized || !w->surface)
            continue;
        blit(screen, *w->surface, w->rect.left, w->rect.top);
    }
    user::CursorPicture pic;
    if (cursor_on_screen(&pic)) {
        POINT p = input::pointer();
        draw_picture(screen, pic, p.x - pic.hot_x, p.y - pic.hot_y);
    }
    return screen;
}

bool SimDesktop::save_screenshot(const std::string& path) const {
    return gdi::write_png(screenshot(), path);
}

bool SimDesktop::cursor_on_screen(user::CursorPicture* out) const {
    return user::cursor_picture(GetCursor(), out);
}

}  // namespace platform::sim
