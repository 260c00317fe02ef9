// SPDX-License-Identifier: MIT
// The LISTBOX control: single-selection lists of text or owner-drawn rows, in one column or
// several, with scrolling, the mouse, the keyboard and notifications to the parent.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"

namespace platform::controls {

namespace {

// A multicolumn list that was never told its column width makes its columns this many
// average characters of its font wide, as lists always have.
constexpr int kDefaultColumnChars = 15;
// Gap in pixels between a row's left edge and its text.
constexpr int kTextIndent = 2;

// store_item fills one of the two: the text in a list with strings, otherwise the data.
// LB_SETITEMDATA can set the data in either kind.
struct Item {
    std::string text;
    LPARAM data = 0;
};

// State of one list, attached to its window in WM_CREATE. The selection is LB_ERR or an existing
// row, but the caret stays at 0 in an empty list and so needs checking before it is used as an
// index.
struct ListBox {
    DWORD style = 0;
    std::vector<Item> items;
    int selection = LB_ERR;
    int caret = 0;  // the row the focus rectangle marks
    int top = 0;    // first row shown; in a multicolumn list, the first row of a column
    // The layout divides by this, so it must stay above 0.
    int item_height = 16;
    int column_width = 0;
    // Set by LB_SETCOLUMNWIDTH, so that a later change of font leaves the chosen width alone.
    bool column_width_set = false;
    HFONT font = 0;
    bool focused = false;
    // Kept apart from focused because select takes the rectangle off for a moment while the list
    // still has the focus.
    bool caret_shown = false;
    // True from a press on a row until the button is released; mouse moves select rows only in
    // between.
    bool tracking = false;
    int requested_height = 0;  // the height the window was given, before fitting whole rows
    // True while fit_whole_rows moves the window, so the WM_SIZE this causes neither replaces
    // requested_height nor fits again.
    bool fitting = false;

    bool owner_draw() const { return style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
    bool has_strings() const { return !owner_draw() || (style & LBS_HASSTRINGS); }
    bool multicolumn() const { return style & LBS_MULTICOLUMN; }
    int count() const { return static_cast<int>(items.size()); }
    bool valid(int i) const { return i >= 0 && i < count(); }
};

ListBox* list_of(HWND hwnd) {
    return data_of<ListBox>(hwnd);
}

RECT client_of(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return rc;
}

// Whole rows that fit the client area's height, at least one.
int full_rows(HWND hwnd, const ListBox& lb) {
    return std::max(1, client_of(hwnd).bottom / lb.item_height);
}

// A column cut off at the right edge is not counted, though at least one is reported.
int full_columns(HWND hwnd, const ListBox& lb) {
    return std::max(1, client_of(hwnd).right / std::max(1, lb.column_width));
}

int column_count(HWND hwnd, const ListBox& lb) {
    int rows = full_rows(hwnd, lb);
    // Rounds up so that a part-filled last column counts: 10 items in columns of 4 rows give (10 +
    // 3) / 4 = 3.
    return (lb.count() + rows - 1) / rows;
}

// The largest first row that still fills the list.
int max_top(HWND hwnd, const ListBox& lb) {
    // Several columns scroll by whole columns: with 3 columns of 4 rows and room for 2, the
    // largest top is 1 * 4 = 4. A single column of 10 rows with room for 6 gives 4 as well.
    if (lb.multicolumn())
        return std::max(0, column_count(hwnd, lb) - full_columns(hwnd, lb)) * full_rows(hwnd, lb);
    return std::max(0, lb.count() - full_rows(hwnd, lb));
}

// Client coordinates, which lie outside the client area for rows scrolled away. With 4 rows to a
// column, top 4, columns 90 wide and rows 16 high, row 9 is in shown column 1, row 1: left 90, top
// 16, right 180, bottom 32.
RECT item_rect(HWND hwnd, const ListBox& lb, int index) {
    RECT client = client_of(hwnd);
    if (lb.multicolumn()) {
        int rows = full_rows(hwnd, lb);
        int column = index / rows - lb.top / rows;
        int row = index % rows;
        int left = column * lb.column_width;
        return RECT{left, row * lb.item_height, left + lb.column_width, (row + 1) * lb.item_height};
    }
    int y = (index - lb.top) * lb.item_height;
    return RECT{0, y, client.right, y + lb.item_height};
}

bool item_visible(HWND hwnd, const ListBox& lb, int index) {
    if (!lb.valid(index))
        return false;
    RECT client = client_of(hwnd);
    RECT r = item_rect(hwnd, lb, index);
    // A row showing only in part counts as visible.
    return r.right > 0 && r.left < client.right && r.bottom > 0 && r.top < client.bottom;
}

// The reverse of item_rect. Gives LB_ERR outside the client area and where no item lies.
int item_at(HWND hwnd, const ListBox& lb, int x, int y) {
    RECT client = client_of(hwnd);
    if (x < 0 || y < 0 || x >= client.right || y >= client.bottom)
        return LB_ERR;
    int index;
    if (lb.multicolumn()) {
        int rows = full_rows(hwnd, lb);
        int row = y / lb.item_height;
        // The strip under the last whole row belongs to no item; without this test a click there
        // would hit the first row of the next column.
        if (row >= rows)
            return LB_ERR;
        index = lb.top + (x / std::max(1, lb.column_width)) * rows + row;
    } else {
        index = lb.top + y / lb.item_height;
    }
    return lb.valid(index) ? index : LB_ERR;
}

void update_scroll_bar(HWND hwnd, const ListBox& lb) {
    int bar = lb.multicolumn() ? SB_HORZ : SB_VERT;
    // The style is read from the window itself, and a list without the matching bar has nothing to
    // update.
    if (!(GetWindowLong(hwnd, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))
        return;
    // The bar counts columns in a multicolumn list and rows otherwise. scroll converts with the
    // same unit, so the two must agree.
    int unit = lb.multicolumn() ? full_rows(hwnd, lb) : 1;
    SetScrollRange(hwnd, bar, 0, max_top(hwnd, lb) / unit, TRUE);
    SetScrollPos(hwnd, bar, lb.top / unit, TRUE);
}

void set_top(HWND hwnd, ListBox& lb, int top) {
    top = std::clamp(top, 0, max_top(hwnd, lb));
    // Rounds down to the first row of a column: with 4 rows, 6 becomes 4. item_rect and item_at
    // rely on this.
    if (lb.multicolumn())
        top -= top % full_rows(hwnd, lb);
    if (top != lb.top) {
        lb.top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // Done even when the top stays put, since the number of rows or the window's size may have
    // changed the range.
    update_scroll_bar(hwnd, lb);
}

// Scrolls no further than needed to bring the row in, and not at all if it is already among the
// whole rows or columns shown.
void make_visible(HWND hwnd, ListBox& lb, int index) {
    if (!lb.valid(index))
        return;
    if (lb.multicolumn()) {
        int rows = full_rows(hwnd, lb);
        // With 4 rows, 2 columns shown and top 0, row 13 is in column 3, so the top becomes (3 - 2
        // + 1) * 4 = 8 and columns 2 and 3 show.
        int column = index / rows, first = lb.top / rows, shown = full_columns(hwnd, lb);
        if (column < first)
            set_top(hwnd, lb, column * rows);
        else if (column >= first + shown)
            set_top(hwnd, lb, (column - shown + 1) * rows);
        return;
    }
    // With 6 rows shown from 0, row 9 gives a top of 9 - 6 + 1 = 4 and becomes the last whole row.
    int shown = full_rows(hwnd, lb);
    if (index < lb.top)
        set_top(hwnd, lb, index);
    else if (index >= lb.top + shown)
        set_top(hwnd, lb, index - shown + 1);
}

// Built from the list's fields as they are now, so callers change selection or caret_shown first
// and redraw afterwards.
UINT item_state(HWND hwnd, const ListBox& lb, int index) {
    UINT state = 0;
    if (index == lb.selection)
        state |= ODS_SELECTED;
    if (lb.caret_shown && index == lb.caret)
        state |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd))
        state |= ODS_DISABLED;
    return state;
}

// One row, on a DC whose colours the parent has had its say about. Text rows are always
// drawn whole; owner-drawn rows are drawn by the parent, told what changed.
void draw_item(HWND hwnd, const ListBox& lb, HDC hdc, int index, UINT action, HBRUSH background) {
    RECT r = item_rect(hwnd, lb, index);
    UINT state = item_state(hwnd, lb, index);
    // The parent does all the drawing here. The structure can live on the stack because
    // SendMessage returns only after the parent is done with it.
    if (lb.owner_draw()) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = GetWindowWord(hwnd, GWW_ID);
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = action;
        dis.itemState = state;
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = r;
        dis.itemData = lb.items[index].data;
        SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    // Saved because highlighted and disabled rows change it, and paint uses the same DC for the
    // rows that follow.
    COLORREF text_colour = GetTextColor(hdc);
    // Selection goes before disabling: a selected row keeps its highlight colours in a disabled
    // list.
    if (state & ODS_SELECTED) {
        fill_rect(hdc, r, kHighlight);
        SetTextColor(hdc, kHighlightText);
    } else {
        FillRect(hdc, &r, background);
        if (state & ODS_DISABLED)
            SetTextColor(hdc, kGreyText);
    }
    int old_mode = SetBkMode(hdc, TRANSPARENT);
    RECT text = r;
    text.left += kTextIndent;
    DrawText(hdc, lb.items[index].text.c_str(), -1, &text,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(hdc, old_mode);
    SetTextColor(hdc, text_colour);
    // DrawFocusRect inverts pixels, so it needs the freshly filled row beneath it; drawn over an
    // old rectangle it would wipe it out.
    if (state & ODS_FOCUS)
        DrawFocusRect(hdc, &r);
}

HBRUSH background_brush(HBRUSH asked) {
    return asked != 0 ? asked : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

// Draws one row at once, as a change of selection or focus does, outside of WM_PAINT.
void redraw_item(HWND hwnd, const ListBox& lb, int index, UINT action) {
    // Besides saving work, this catches an index that is not a row, such as the caret of an empty
    // list, which draw_item would use unchecked.
    if (!IsWindowVisible(hwnd) || !item_visible(hwnd, lb, index))
        return;
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old_font = SelectObject(hdc, font_or_system(lb.font));
    // The brush and colours are asked for again on each DC, because the parent sets them on the DC
    // it is handed.
    HBRUSH brush = background_brush(ask_colours(hwnd, hdc, CTLCOLOR_LISTBOX));
    draw_item(hwnd, lb, hdc, index, action, brush);
    SelectObject(hdc, old_font);
    ReleaseDC(hwnd, hdc);
}

void paint(HWND hwnd, const ListBox& lb) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HGDIOBJ old_font = SelectObject(hdc, font_or_system(lb.font));
    HBRUSH brush = background_brush(ask_colours(hwnd, hdc, CTLCOLOR_LISTBOX));
    RECT client = client_of(hwnd);
    // Fills the space around the rows too, since WM_ERASEBKGND leaves everything to this.
    FillRect(hdc, &client, brush);
    for (int i = lb.top; i < lb.count(); ++i) {
        RECT r = item_rect(hwnd, lb, i);
        // In a single column the first row below the edge ends the loop. With several columns the
        // row tops start over in each one, so only a column beyond the right edge ends it.
        if (r.left >= client.right || (!lb.multicolumn() && r.top >= client.bottom))
            break;
        if (item_visible(hwnd, lb, i))
            draw_item(hwnd, lb, hdc, i, ODA_DRAWENTIRE, brush);
    }
    SelectObject(hdc, old_font);
    EndPaint(hwnd, &ps);
}

// Moves the selection and the caret to a row (or takes the selection away with LB_ERR),
// drawing what changed in the order the rows see it: caret off, old row, new row, caret on.
void select(HWND hwnd, ListBox& lb, int index) {
    int old = lb.selection;
    bool caret_moves = lb.valid(index) && index != lb.caret;
    // The caret goes off while the old selection still stands, so that row is redrawn still
    // highlighted where it was selected. caret_shown is cleared first because item_state reads it.
    if (lb.caret_shown && caret_moves && lb.valid(lb.caret)) {
        lb.caret_shown = false;
        redraw_item(hwnd, lb, lb.caret, ODA_FOCUS);
    }
    // Changed before the old row is redrawn, so that the row comes out unselected.
    lb.selection = lb.valid(index) ? index : LB_ERR;
    if (lb.valid(old) && old != lb.selection)
        redraw_item(hwnd, lb, old, ODA_SELECT);
    if (lb.valid(index)) {
        lb.caret = index;
        // Scrolling comes before drawing the new row, as redraw_item skips rows out of view.
        make_visible(hwnd, lb, index);
        if (index != old)
            redraw_item(hwnd, lb, index, ODA_SELECT);
    }
    if (lb.focused && !lb.caret_shown) {
        lb.caret_shown = true;
        redraw_item(hwnd, lb, lb.caret, ODA_FOCUS);
    }
}

// A selection the user made is told to the parent; one made by message is not.
void select_by_user(HWND hwnd, ListBox& lb, int index) {
    if (!lb.valid(index) || index == lb.selection)
        return;
    // The selection is changed before the parent hears of it, so an LB_GETCURSEL sent from its
    // handler finds the new row.
    select(hwnd, lb, index);
    if (lb.style & LBS_NOTIFY)
        notify_parent(hwnd, LBN_SELCHANGE);
}

bool starts_with_ignoring_case(const std::string& text, const char* prefix) {
    // A prefix longer than the text cannot match, and an empty one matches any text.
    size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // The casts matter: toupper is undefined for negative values, which characters above 127
        // have where char is signed.
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The first row after `after` (a signed row number; -1 or anything out of range searches from
// row 0) that matches, going round past the last row to the rows before it. Lists with text
// match a prefix without regard to case; lists without text match the item data.
int find_item(const ListBox& lb, int after, LPARAM key) {
    int n = lb.count();
    if (n == 0)
        return LB_ERR;
    if (after < 0 || after >= n)
        after = -1;
    // The key is a pointer to text or a plain data value, depending on the kind of list.
    const char* prefix = lb.has_strings() ? reinterpret_cast<const char*>(key) : nullptr;
    if (lb.has_strings() && prefix == nullptr)
        return LB_ERR;
    // The row the search starts after is itself tried last: with 5 rows and after = 3 the order is
    // 4, 0, 1, 2, 3.
    for (int k = 1; k <= n; ++k) {
        int i = (after + k) % n;
        bool match =
            prefix ? starts_with_ignoring_case(lb.items[i].text, prefix) : lb.items[i].data == key;
        if (match)
            return i;
    }
    return LB_ERR;
}

// Without LBS_NOINTEGRALHEIGHT a list that shows more than one row drops the part of a row
// left over at its bottom; one lower than a row keeps its height, so it never vanishes.
void fit_whole_rows(HWND hwnd, ListBox& lb) {
    // Rows of variable height have no common multiple to fit, and a call during a fit must not
    // start another.
    if ((lb.style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || lb.fitting)
        return;
    user::Window* w = user::window(hwnd);
    if (w == nullptr)
        return;
    int height = w->rect.bottom - w->rect.top;
    int frame = height - client_of(hwnd).bottom;
    // Works from the height once asked for, not the present one, so a change of font can win back
    // height given up before. Asked for 104 with a frame of 4 and rows of 16, the client's 100
    // leaves 4 over, so the window becomes 100 high with 6 rows.
    int client = lb.requested_height - frame;
    int wanted = lb.requested_height;
    if (client > lb.item_height && client % lb.item_height != 0)
        wanted -= client % lb.item_height;
    if (wanted != height) {
        lb.fitting = true;
        MoveWindow(hwnd, w->rect.left, w->rect.top, w->rect.right - w->rect.left, wanted, TRUE);
        lb.fitting = false;
    }
}

void set_default_column_width(ListBox& lb) {
    // An average character 7 pixels wide gives columns of 105.
    if (!lb.column_width_set)
        lb.column_width = kDefaultColumnChars * measure_font(lb.font).average_width;
}

void create(HWND hwnd, const CREATESTRUCT* cs) {
    auto lb = std::make_shared<ListBox>();
    lb->style = static_cast<DWORD>(cs->style);
    lb->requested_height = cs->cy;
    lb->item_height = measure_font(0).height;
    set_default_column_width(*lb);
    // Attached before the parent is asked anything, so that messages sent back to the list from
    // WM_MEASUREITEM find their state.
    user::set_control_data(hwnd, lb);
    if (lb->owner_draw()) {
        // The row size is asked once, for row 0, and holds for every row.
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = GetWindowWord(hwnd, GWW_ID);
        mis.itemID = 0;
        mis.itemWidth = static_cast<UINT>(client_of(hwnd).right);
        // Filled in beforehand, so a parent that ignores the message leaves the font's height in
        // force.
        mis.itemHeight = static_cast<UINT>(lb->item_height);
        SendMessage(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        // The state is looked up again in case the parent destroyed the list while answering. A
        // height of 0 is refused because the layout divides by it.
        if (ListBox* still = list_of(hwnd); still != nullptr && mis.itemHeight > 0)
            still->item_height = static_cast<int>(mis.itemHeight);
    }
    if (ListBox* still = list_of(hwnd)) {
        fit_whole_rows(hwnd, *still);
        update_scroll_bar(hwnd, *still);
    }
}

void scroll(HWND hwnd, ListBox& lb, WPARAM code, LPARAM lParam) {
    int unit = lb.multicolumn() ? full_rows(hwnd, lb) : 1;
    // Paging a single column keeps one row in common: with 6 rows shown it moves by 5. Several
    // columns page by all those shown.
    int page = lb.multicolumn() ? full_columns(hwnd, lb) : std::max(1, full_rows(hwnd, lb) - 1);
    int position = lb.top / unit;
    switch (code) {
        case SB_LINEUP:
            position -= 1;
            break;
        case SB_LINEDOWN:
            position += 1;
            break;
        case SB_PAGEUP:
            position -= page;
            break;
        case SB_PAGEDOWN:
            position += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // For the thumb the position comes in the low word of lParam, in the bar's units.
            position = static_cast<int16_t>(LOWORD(lParam));
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            position = max_top(hwnd, lb) / unit;
            break;
        default:
            return;
    }
    // Turns bar units back into rows. A position past either end needs no check here, as set_top
    // clamps it.
    set_top(hwnd, lb, position * unit);
}

void key_down(HWND hwnd, ListBox& lb, WPARAM vkey) {
    int n = lb.count();
    if (n == 0)
        return;
    // With no selection, moves are counted from the caret.
    int from = lb.valid(lb.selection) ? lb.selection : lb.caret;
    // Left and Right jump a whole column in a multicolumn list; in a single column they move one
    // row, like Up and Down.
    int rows = lb.multicolumn() ? full_rows(hwnd, lb) : 1;
    int page =
        lb.multicolumn() ? rows * full_columns(hwnd, lb) : std::max(1, full_rows(hwnd, lb) - 1);
    int to;
    switch (vkey) {
        case VK_UP:
            to = from - 1;
            break;
        case VK_DOWN:
            to = from + 1;
            break;
        case VK_LEFT:
            to = from - rows;
            break;
        case VK_RIGHT:
            to = from + rows;
            break;
        case VK_PRIOR:
            to = from - page;
            break;
        case VK_NEXT:
            to = from + page;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = n - 1;
            break;
        default:
            return;
    }
    // With nothing selected yet, the first move selects the row the caret is on.
    if (!lb.valid(lb.selection) && (vkey == VK_UP || vkey == VK_DOWN))
        to = lb.caret;
    // Moves stop at the ends. With 10 rows in columns of 4, Right from row 7 asks for 11 and lands
    // on 9; Up from row 0 stays there and, with no change, tells the parent nothing.
    select_by_user(hwnd, lb, std::clamp(to, 0, n - 1));
}

// A typed character selects the next row that begins with it.
void char_typed(HWND hwnd, ListBox& lb, char c) {
    // Control characters such as Enter and Backspace also arrive as WM_CHAR and must not start a
    // search.
    if (!lb.has_strings() || static_cast<unsigned char>(c) < ' ')
        return;
    char prefix[2] = {c, '\0'};
    // The search starts after the caret, so typing the same letter again steps through the rows
    // that begin with it.
    int found = find_item(lb, lb.caret, reinterpret_cast<LPARAM>(prefix));
    if (found != LB_ERR)
        select_by_user(hwnd, lb, found);
}

void mouse_down(HWND hwnd, LPARAM lParam, bool double_click) {
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    ListBox* still = list_of(hwnd);  // the parent may have answered the focus by anything
    if (still == nullptr)
        return;
    // The signed casts keep coordinates left of or above the list negative, so that item_at
    // rejects them.
    int index = item_at(hwnd, *still, static_cast<int16_t>(LOWORD(lParam)),
                        static_cast<int16_t>(HIWORD(lParam)));
    if (index == LB_ERR)
        return;
    still->tracking = true;
    // With the capture the list goes on hearing of moves and of the release when the pointer
    // leaves it.
    SetCapture(hwnd);
    select_by_user(hwnd, *still, index);
    // The parent may have destroyed the list while handling LBN_SELCHANGE, so the old pointer is
    // not used again.
    still = list_of(hwnd);
    if (double_click && still != nullptr && (still->style & LBS_NOTIFY))
        notify_parent(hwnd, LBN_DBLCLK);
}

LRESULT store_item(HWND hwnd, ListBox& lb, int at, LPARAM lParam) {
    Item item;
    if (lb.has_strings()) {
        const char* text = reinterpret_cast<const char*>(lParam);
        item.text = text ? text : "";
    } else {
        item.data = lParam;
    }
    // A row out of range, -1 included, means the end of the list.
    if (at < 0 || at > lb.count())
        at = lb.count();
    lb.items.insert(lb.items.begin() + at, std::move(item));
    // Keeps the same item selected when one goes in at or before it: selection 3 becomes 4 after
    // an insertion at 2. An appended item, now at count - 1, moves nothing.
    if (lb.valid(lb.selection) && lb.selection >= at && at != lb.count() - 1)
        lb.selection++;
    update_scroll_bar(hwnd, lb);
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handled before the lookup below, since this message is what creates the state.
    if (msg == WM_CREATE) {
        create(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
        return 0;
    }
    ListBox* lb = list_of(hwnd);
    if (lb == nullptr)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    // Row numbers are signed 16-bit values, so a wParam of 0xFFFF means -1.
    int index = static_cast<int16_t>(wParam);
    switch (msg) {
        case WM_PAINT:
            paint(hwnd, *lb);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the rows and the space below them are painted together
        case WM_SIZE:
            // A size set from outside becomes the new height to fit; one set by fit_whole_rows
            // itself does not.
            if (!lb->fitting) {
                user::Window* w = user::window(hwnd);
                lb->requested_height = w->rect.bottom - w->rect.top;
                fit_whole_rows(hwnd, *lb);
            }
            // A larger window may leave the top too far down, and a new number of rows shifts the
            // column starts; set_top corrects both.
            set_top(hwnd, *lb, lb->top);
            return 0;
        case WM_SETFONT:
            lb->font = static_cast<HFONT>(wParam);
            // Owner-drawn rows keep the height the parent gave. The new height has to be in place
            // before the window is fitted and the top adjusted.
            if (!lb->owner_draw())
                lb->item_height = measure_font(lb->font).height;
            set_default_column_width(*lb);
            fit_whole_rows(hwnd, *lb);
            set_top(hwnd, *lb, lb->top);
            if (LOWORD(lParam))
                InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return lb->font;
        case WM_GETDLGCODE:
            // Neither Tab nor all keys are claimed, so IsDialogMessage still handles Tab, Enter
            // and Esc for a list in a dialog.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_SETFOCUS:
            lb->focused = true;
            lb->caret_shown = true;
            redraw_item(hwnd, *lb, lb->caret, ODA_FOCUS);
            notify_parent(hwnd, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Cleared before the redraw, so that the row is drawn without its focus rectangle.
            lb->caret_shown = false;
            redraw_item(hwnd, *lb, lb->caret, ODA_FOCUS);
            lb->focused = false;
            notify_parent(hwnd, LBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            mouse_down(hwnd, lParam, false);
            return 0;
        case WM_LBUTTONDBLCLK:
            mouse_down(hwnd, lParam, true);
            return 0;
        case WM_MOUSEMOVE:
            if (lb->tracking && (wParam & MK_LBUTTON)) {
                int under = item_at(hwnd, *lb, static_cast<int16_t>(LOWORD(lParam)),
                                    static_cast<int16_t>(HIWORD(lParam)));
                // Dragging off the rows keeps the last selection.
                if (under != LB_ERR)
                    select_by_user(hwnd, *lb, under);
            }
            return 0;
        case WM_LBUTTONUP:
            if (lb->tracking) {
                lb->tracking = false;
                // Another window may have taken the capture since, and it must not lose it here.
                if (GetCapture() == hwnd)
                    ReleaseCapture();
            }
            return 0;
        case WM_KEYDOWN:
            key_down(hwnd, *lb, wParam);
            return 0;
        case WM_CHAR:
            char_typed(hwnd, *lb, static_cast<char>(wParam));
            return 0;
        case WM_VSCROLL:
            if (!lb->multicolumn())
                scroll(hwnd, *lb, wParam, lParam);
            return 0;
        case WM_HSCROLL:
            if (lb->multicolumn())
                scroll(hwnd, *lb, wParam, lParam);
            return 0;
        case WM_NCDESTROY:
            forget_scroll_bars(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);

        case LB_ADDSTRING:
            return store_item(hwnd, *lb, lb->count(), lParam);
        case LB_INSERTSTRING:
            return store_item(hwnd, *lb, index, lParam);
        case LB_DELETESTRING: {
            if (!lb->valid(index))
                return LB_ERR;
            lb->items.erase(lb->items.begin() + index);
            // Deleting the selected row leaves nothing selected; a selection further down moves up
            // with its item.
            if (lb->selection == index)
                lb->selection = LB_ERR;
            else if (lb->selection > index)
                lb->selection--;
            // The caret follows its item up, or stays at its row number if that row was deleted.
            // Deleting the last of 5 rows with the caret on it clamps 4 to 3, and an emptied list
            // gives 0.
            lb->caret = std::clamp(lb->caret > index ? lb->caret - 1 : lb->caret, 0,
                                   std::max(0, lb->count() - 1));
            set_top(hwnd, *lb, lb->top);
            InvalidateRect(hwnd, nullptr, TRUE);
            return lb->count();
        }
        case LB_RESETCONTENT:
            lb->items.clear();
            lb->selection = LB_ERR;
            lb->caret = 0;
            lb->top = 0;
            update_scroll_bar(hwnd, *lb);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case LB_GETCOUNT:
            return lb->count();
        case LB_GETCURSEL:
            return lb->selection;
        case LB_GETCARETINDEX:
            return lb->caret;
        case LB_SETCURSEL:
            if (!lb->valid(index)) {
                // -1 clears the selection yet still returns LB_ERR; other bad rows leave the
                // selection as it was.
                if (index == -1)
                    select(hwnd, *lb, LB_ERR);
                return LB_ERR;
            }
            // Goes to select directly, so the parent gets no LBN_SELCHANGE for a change made by
            // message.
            select(hwnd, *lb, index);
            return index;
        case LB_GETSEL:
            return lb->valid(index) ? (index == lb->selection ? 1 : 0) : LB_ERR;
        case LB_SETSEL:
            // A single-selection list has no use for it.
            return LB_ERR;
        case LB_GETTEXT: {
            if (!lb->valid(index) || lParam == 0)
                return LB_ERR;
            if (!lb->has_strings()) {
                // A list without strings hands out the item's data value in place of text, and its
                // size as the length.
                std::memcpy(reinterpret_cast<void*>(lParam), &lb->items[index].data,
                            sizeof(LPARAM));
                return sizeof(LPARAM);
            }
            const std::string& text = lb->items[index].text;
            // Copies the terminator as well, so the caller's buffer must hold one byte more than
            // LB_GETTEXTLEN reports.
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        case LB_GETTEXTLEN:
            if (!lb->valid(index))
                return LB_ERR;
            return lb->has_strings() ? static_cast<LRESULT>(lb->items[index].text.size())
                                     : static_cast<LRESULT>(sizeof(LPARAM));
        case LB_GETITEMDATA:
            if (!lb->valid(index))
                return LB_ERR;
            return lb->items[index].data;
        case LB_SETITEMDATA:
            if (!lb->valid(index))
                return LB_ERR;
            lb->items[index].data = lParam;
            return LB_OKAY;
        case LB_FINDSTRING:
            return find_item(*lb, index, lParam);
        case LB_SELECTSTRING: {
            int found = find_item(*lb, index, lParam);
            // No match leaves the selection alone, and a match is not notified to the parent.
            if (found != LB_ERR)
                select(hwnd, *lb, found);
            return found;
        }
        case LB_GETTOPINDEX:
            return lb->top;
        case LB_SETTOPINDEX:
            if (!lb->valid(index))
                return LB_ERR;
            // The row asked for need not end up first: near the end the top is clamped, and in a
            // multicolumn list it falls back to the start of its column.
            set_top(hwnd, *lb, index);
            return LB_OKAY;
        case LB_GETITEMRECT: {
            if (!lb->valid(index) || lParam == 0)
                return LB_ERR;
            *reinterpret_cast<RECT*>(lParam) = item_rect(hwnd, *lb, index);
            return LB_OKAY;
        }
        case LB_SETCOLUMNWIDTH:
            // At least one pixel, so that a width of 0 cannot reach the layout.
            lb->column_width = std::max(1, static_cast<int>(wParam));
            lb->column_width_set = true;
            set_top(hwnd, *lb, lb->top);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void register_list_box_class() {
    // Without CS_DBLCLKS the second click would arrive as another WM_LBUTTONDOWN, and LBN_DBLCLK
    // would never be sent.
    user::register_system_class(kListBoxClass, ListBoxProc, CS_DBLCLKS, 0, 0);
}

}  // namespace platform::controls
