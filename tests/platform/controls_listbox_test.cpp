// SPDX-License-Identifier: MIT
// LISTBOX: searching and selecting, notifications, owner-drawn and multicolumn rows, integral
// height, the keyboard, scrolling and colours.
#include <string>
#include <vector>

#include "tests/platform/controls_harness.h"

namespace {

using namespace controls_test;
using tavirune::test::RunInChild;

// Drives LISTBOX controls inside a recording parent window and checks their answers, the notices
// they send, their owner-draw requests and their pixels. Messages sent with SendMessage are
// answered at once and checked on the next line; mouse and most keyboard input goes through script
// steps that RunScript plays. What the parent hears gathers in the harness's globals, so a test
// empties them just before the action it wants to observe. Two kinds of list recur: one that
// copies its text, and an owner-drawn multicolumn one whose rows carry just a caller's value.
constexpr DWORD kTextList = WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
// Without LBS_HASSTRINGS an owner-drawn list does not keep text: the lParam of LB_ADDSTRING
// becomes the row's item data. LBS_NOTIFY is what makes a list report selection changes and double
// clicks.
constexpr DWORD kPictureList =
    WS_BORDER | WS_HSCROLL | LBS_MULTICOLUMN | LBS_OWNERDRAWFIXED | LBS_NOTIFY;

// The order and spelling carry the search cases: rows 1 to 3 share a beginning, row 3 extends row
// 2, and row 5 differs in case. The addresses of these elements also serve as item data, so the
// array has to outlive the lists.
const char* const kNames[] = {"(default)", "Arrow",        "Arrow - Large", "Arrow - Large, Hollow",
                              "Hourglass", "arrow - small"};

// The list has no LBS_SORT, so row numbers equal indexes into kNames. height is the outer height
// asked for, border included, and the list may shrink it to whole rows unless extra forbids that.
HWND FilledTextList(HWND parent, int height = 140, DWORD extra = 0) {
    HWND list = MakeControl("LISTBOX", "", kTextList | extra, 10, 10, 200, height, parent, 106);
    for (const char* name : kNames)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    return list;
}

// after is the row before the first one searched, with -1 for the top. expected is the matching
// row, or LB_ERR.
struct SearchCase {
    int after;
    const char* text;
    int expected;
};

// Runs each case through LB_FINDSTRING and then LB_SELECTSTRING, which must agree on the row. For
// {3, "arrow"} the search looks at row 4, "Hourglass", passes it, and matches "arrow - small" in
// row 5.
TEST(ControlsListBox, SelectStringSearchesAfterTheRowWrapsAndMatchesPrefixesIgnoringCase) {
    static const SearchCase cases[] = {
        {-1, "arrow", 1},         // from the top
        {0, "(default)", 0},      // rows 1.. first, then row 0
        {0, "Arrow - Large", 2},  // its own row, not the longer name after it
        {2, "ARROW - LARGE", 3},  // the next match after row 2
        {3, "arrow", 5},
        {5, "arrow", 1},  // past the last row, back to the top
        {-1, "", 0},      // the empty prefix matches the first row
        {99, "Hour", 4},  // a start out of range searches from the top
        {-1, "Zebra", LB_ERR},
        {0, "Arrow - Large, Hollow, Big", LB_ERR},
    };
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND list = FilledTextList(parent);
        for (const SearchCase& c : cases) {
            SCOPED_TRACE(std::string("after ") + std::to_string(c.after) + " \"" + c.text + "\"");
            // The selection carries over from case to case, and a failed search has to leave it
            // alone: "Hour" selects row 4, and "Zebra" after it must still find 4 selected.
            int before = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
            EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(c.after),
                                  reinterpret_cast<LPARAM>(c.text)),
                      c.expected);
            EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), before) << "LB_FINDSTRING selected";
            EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(c.after),
                                  reinterpret_cast<LPARAM>(c.text)),
                      c.expected);
            EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0),
                      c.expected == LB_ERR ? before : c.expected);
        }
        EXPECT_TRUE(g_notices.empty()) << "a selection made by message notified the parent";
    });
}

// Searches a list that holds no text, so matching compares the item data value itself and not the
// characters behind it.
TEST(ControlsListBox, OwnerDrawnListWithoutStringsSearchesItemData) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND list = MakeControl("LISTBOX", "", kPictureList, 12, 27, 238, 40, parent, 115);
        // Bound by reference so that &name is the address of the array element. A loop variable
        // held by value would give its own address instead, and the later comparisons with
        // &kNames[i] would fail.
        for (const char* const& name : kNames)
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&name));
        std::string copy = kNames[1];
        // The search starts after row 0, so it reaches row 0 last, by wrapping round.
        EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(&kNames[0])), 0);
        EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(&kNames[3])), 3);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
        // The same text at another address is another item's data: no match.
        EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(copy.c_str())),
                  LB_ERR);
        EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 4, 0), reinterpret_cast<LPARAM>(&kNames[4]));
        LPARAM data = 0;
        // For such a row LB_GETTEXT writes the item data into the buffer and returns its size, so
        // the buffer needs room for an LPARAM.
        EXPECT_EQ(SendMessage(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&data)),
                  static_cast<LRESULT>(sizeof data));
        EXPECT_EQ(data, reinterpret_cast<LPARAM>(&kNames[2]));
        EXPECT_TRUE(g_notices.empty());
    });
}

// Goes through the query messages on a small list, including rows out of range and an emptied
// list, none of which may notify the parent.
TEST(ControlsListBox, TextRowsAreCopiedAndTheListAnswersItsQueries) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND list = MakeControl("LISTBOX", "", kTextList, 10, 10, 200, 140, parent, 106);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
        // An array and not a literal, because the text is overwritten after the list has taken it.
        char name[] = "Hourglass";
        EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)), 0);
        // If the list kept the pointer, LB_GETTEXT below would give "Xourglass".
        name[0] = 'X';
        EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("I-Beam")), 1);
        char out[32] = {};
        EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 0, 0), 9);
        // The returned length leaves out the terminating zero, though the buffer needs room for
        // it.
        EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(out)), 9);
        EXPECT_STREQ(out, "Hourglass");
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 1, 1234), LB_OKAY);
        EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 1234);
        EXPECT_EQ(SendMessage(list, LB_GETTEXT, 5, reinterpret_cast<LPARAM>(out)), LB_ERR);
        EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 7, 0), LB_ERR);
        EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), 1);
        // -1 clears the selection, and the answer is LB_ERR even though that succeeded. The next
        // line tells this apart from a refusal, since row 1 was selected before.
        EXPECT_EQ(SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
        // Gives LB_RESETCONTENT a selection to drop along with the rows.
        SendMessage(list, LB_SETCURSEL, 0, 0);
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
        HFONT font =
            CreateFont(14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, FF_ROMAN, "MS Sans Serif");
        SendMessage(list, WM_SETFONT, font, 0);
        EXPECT_EQ(SendMessage(list, WM_GETFONT, 0, 0), font);
        EXPECT_TRUE(g_notices.empty());
    });
}

// Reads the notices right after SetFocus with no message loop in between, so they must have been
// sent and not posted.
TEST(ControlsListBox, SetFocusNotifiesBeforeReturningAndTheOldListHearsFirst) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND first = FilledTextList(parent);
        HWND second = MakeControl("LISTBOX", "", kTextList, 250, 10, 200, 140, parent, 107);
        SetFocus(first);
        ASSERT_EQ(g_notices.size(), 1u);
        EXPECT_EQ(g_notices[0].id, 106);
        EXPECT_EQ(g_notices[0].from, first);
        EXPECT_EQ(g_notices[0].code, LBN_SETFOCUS);
        g_notices.clear();

        SetFocus(second);
        ASSERT_EQ(g_notices.size(), 2u);
        // The list that loses the focus reports first, then the one that gains it; a parent
        // tracking the focused list depends on that order.
        EXPECT_EQ(g_notices[0].from, first);
        EXPECT_EQ(g_notices[0].code, LBN_KILLFOCUS);
        EXPECT_EQ(g_notices[1].from, second);
        EXPECT_EQ(g_notices[1].code, LBN_SETFOCUS);
        g_notices.clear();

        SetFocus(second);  // it has the focus already
        EXPECT_TRUE(g_notices.empty());
    });
}

// Clicks one row, clicks it again, then double-clicks the row below, checking which notices each
// produces.
TEST(ControlsListBox, ClickTakesTheFocusSelectsTheRowAndNotifies) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND list = FilledTextList(parent);
        HWND other = MakeControl("LISTBOX", "", kTextList, 250, 10, 200, 140, parent, 107);
        // Puts the focus elsewhere first, so that the click has to move it and both lists report.
        SetFocus(other);
        g_notices.clear();
        RECT row{};
        // The rectangle is in the list's client coordinates; Click and OnScreen turn points in it
        // into screen positions.
        SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
        sim.then([&] { Click(sim, list, row.left + 5, row.top + 2); })
            .then([&] {
                EXPECT_EQ(GetFocus(), list);
                EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
                // One press gives three notices in order: the old list loses the focus, this one
                // gains it, and then the selection changes.
                ASSERT_EQ(g_notices.size(), 3u);
                EXPECT_EQ(g_notices[0].from, other);
                EXPECT_EQ(g_notices[0].code, LBN_KILLFOCUS);
                EXPECT_EQ(g_notices[1].code, LBN_SETFOCUS);
                EXPECT_EQ(g_notices[2].from, list);
                EXPECT_EQ(g_notices[2].id, 106);
                EXPECT_EQ(g_notices[2].code, LBN_SELCHANGE);
                g_notices.clear();
            })
            .pause(1000)
            .then([&] { Click(sim, list, row.left + 5, row.top + 2); })  // the same row again
            .then([&] { EXPECT_TRUE(g_notices.empty()); })
            .pause(1000)
            .then([&] {
                // Two pixels below row 2 lies in row 3. The pause of a second before this step
                // keeps its first press from pairing with the earlier click.
                POINT p = OnScreen(list, row.left + 5, row.bottom + 2);
                sim.double_click(p.x, p.y);
            })
            .then([&] {
                EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
                // The first press of the pair moves the selection and reports it; the second adds
                // LBN_DBLCLK without another LBN_SELCHANGE.
                ASSERT_EQ(g_notices.size(), 2u);
                EXPECT_EQ(g_notices[0].code, LBN_SELCHANGE);
                EXPECT_EQ(g_notices[1].code, LBN_DBLCLK);
            });
        RunScript(sim);
    });
}

// The user clicks a row and at once a button, faster than the program takes the messages:
// the button's click must not go to the list, which still holds the mouse from its row's press
// when the input comes, nor may the move to the button drag the list's selection along.
TEST(ControlsListBox, AButtonClickedRightAfterARowGetsItsClick) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND list = FilledTextList(parent);
        HWND ok = MakeControl("BUTTON", "OK", BS_PUSHBUTTON, 262, 26, 74, 34, parent, 116);
        RECT row{};
        SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
        sim.then([&] {
               // Pressed without a release, so the next step begins with the list holding the
               // mouse.
               POINT p = OnScreen(list, row.left + 5, row.top + 2);
               sim.move_pointer(p.x, p.y);
               sim.press();
           })
            .then([&] {
                // The rest of the test means nothing unless the list has the capture at this
                // point, hence ASSERT.
                ASSERT_EQ(GetCapture(), list);
                g_notices.clear();
                // All of it before the program takes any of it.
                sim.release();
                // The middle of the 74 by 34 button.
                POINT p = OnScreen(ok, 37, 17);
                sim.move_pointer(p.x, p.y);
                sim.press();
                sim.release();
            })
            .then([&] {
                // Row 2 still being selected shows that the pointer's move to the button was not
                // taken as a drag over the rows.
                EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
                ASSERT_EQ(NoticesFrom(ok).size(), 1u);
                EXPECT_EQ(NoticesFrom(ok)[0].code, BN_CLICKED);
                EXPECT_EQ(GetCapture(), 0);
            });
        RunScript(sim);
    });
}

// Follows an owner-drawn list from its one measuring request through layout and first painting to
// the draws caused by selection and focus.
TEST(ControlsListBox, OwnerDrawnMulticolumnListMeasuresOnceAndDrawsEachRow) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        // Room for two rows and a half under the border and the scroll bar.
        HWND list = MakeControl("LISTBOX", "", kPictureList, 12, 27, 238, 2 + 16 + 80, parent, 115);
        // The request comes while the list is being created, before it has any rows. The parent
        // answers with a height of 32, on which the layout below rests.
        ASSERT_EQ(g_measures.size(), 1u);
        EXPECT_EQ(g_measures[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
        EXPECT_EQ(g_measures[0].CtlID, 115u);
        EXPECT_EQ(g_measures[0].itemID, 0u);
        for (const char* const& name : kNames)
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&name));
        EXPECT_EQ(g_measures.size(), 1u) << "rows are measured once, not per row";

        // Columns are 15 average characters of the list's font wide; rows fill a column top to
        // bottom, then the next.
        HDC hdc = CreateCompatibleDC(0);
        TEXTMETRIC tm{};
        GetTextMetrics(hdc, &tm);
        DeleteDC(hdc);
        // A new memory device context carries the default font, and this list was never sent
        // WM_SETFONT, so the metrics read from one are expected to fit the other.
        const int column = 15 * tm.tmAveCharWidth;
        RECT client{};
        GetClientRect(list, &client);
        // 98 less 2 for the border and 16 for the scroll bar leaves 80, which is cut to 2 * 32 =
        // 64.
        ASSERT_EQ(client.bottom, 64) << "two whole 32-pixel rows";
        for (int i = 0; i < 6; ++i) {
            RECT r{};
            ASSERT_EQ(SendMessage(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)), LB_OKAY);
            // With two rows to a column, i / 2 picks the column and i % 2 the place in it: row 3
            // starts at (column, 32).
            EXPECT_EQ(r.left, (i / 2) * column) << "row " << i;
            EXPECT_EQ(r.top, (i % 2) * 32) << "row " << i;
            EXPECT_EQ(r.right - r.left, column);
            EXPECT_EQ(r.bottom - r.top, 32);
        }

        // Empties the log so that it holds just the draws of this first painting.
        g_draws.clear();
        UpdateWindow(parent);
        // A column that is partly in view counts as shown. With a client 236 wide and columns of
        // 105 that is 2 + 1 = 3 columns, so all six rows are drawn.
        int shown = client.right / column + (client.right % column ? 1 : 0);
        ASSERT_EQ(g_draws.size(), static_cast<size_t>(std::min(6, 2 * shown)));
        for (const DRAWITEMSTRUCT& d : g_draws) {
            EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_LISTBOX));
            EXPECT_EQ(d.CtlID, 115u);
            EXPECT_EQ(d.hwndItem, list);
            EXPECT_EQ(d.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
            EXPECT_EQ(d.itemState, 0u);
            EXPECT_EQ(d.itemData, reinterpret_cast<LPARAM>(&kNames[d.itemID]));
            EXPECT_NE(d.hDC, 0);
        }

        // A selection by message is drawn at once: the row is told it is selected.
        g_draws.clear();
        SendMessage(list, LB_SETCURSEL, 1, 0);
        // Nothing was selected before, so there is no old row to draw again.
        ASSERT_EQ(g_draws.size(), 1u);
        EXPECT_EQ(g_draws[0].itemID, 1u);
        EXPECT_EQ(g_draws[0].itemAction, static_cast<UINT>(ODA_SELECT));
        EXPECT_EQ(g_draws[0].itemState, static_cast<UINT>(ODS_SELECTED));
        EXPECT_EQ(g_draws[0].rcItem.top, 32);

        // With the focus, the caret row hears ODA_FOCUS; moving the selection undraws the old.
        g_draws.clear();
        SetFocus(list);
        ASSERT_EQ(g_draws.size(), 1u);
        EXPECT_EQ(g_draws[0].itemAction, static_cast<UINT>(ODA_FOCUS));
        EXPECT_EQ(g_draws[0].itemState, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
        g_draws.clear();
        SendMessage(list, LB_SETCURSEL, 0, 0);
        // The old row is undone in the reverse of the order it was built up, focus first and then
        // selection; the new row gains its selection and then the focus. itemState tells how the
        // row stands after each step, so row 1 goes from selected to 0.
        ASSERT_EQ(g_draws.size(), 4u);
        EXPECT_EQ(g_draws[0].itemID, 1u);
        EXPECT_EQ(g_draws[0].itemAction, static_cast<UINT>(ODA_FOCUS));
        EXPECT_EQ(g_draws[0].itemState, static_cast<UINT>(ODS_SELECTED));
        EXPECT_EQ(g_draws[1].itemID, 1u);
        EXPECT_EQ(g_draws[1].itemAction, static_cast<UINT>(ODA_SELECT));
        EXPECT_EQ(g_draws[1].itemState, 0u);
        EXPECT_EQ(g_draws[2].itemID, 0u);
        EXPECT_EQ(g_draws[2].itemAction, static_cast<UINT>(ODA_SELECT));
        EXPECT_EQ(g_draws[3].itemID, 0u);
        EXPECT_EQ(g_draws[3].itemAction, static_cast<UINT>(ODA_FOCUS));
        EXPECT_EQ(g_draws[3].itemState, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
    });
}

// Compares the client and window heights of lists that were asked for a height which is not a
// whole number of rows.
TEST(ControlsListBox, HeightShrinksToWholeRowsUnlessTold) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HDC hdc = CreateCompatibleDC(0);
        TEXTMETRIC tm{};
        GetTextMetrics(hdc, &tm);
        DeleteDC(hdc);
        const int row = tm.tmHeight;
        // With rows of 13 pixels this is 2 + 65 + 6 = 73, which the fitted list shrinks to 67 and
        // the exact one keeps.
        const int height = 2 + 5 * row + row / 2;  // border, five rows and half of one

        HWND fitted = FilledTextList(parent, height);
        RECT client{}, window{};
        GetClientRect(fitted, &client);
        GetWindowRect(fitted, &window);
        EXPECT_EQ(client.bottom, 5 * row);
        EXPECT_EQ(window.bottom - window.top, 2 + 5 * row);

        HWND exact = FilledTextList(parent, height, LBS_NOINTEGRALHEIGHT);
        GetWindowRect(exact, &window);
        EXPECT_EQ(window.bottom - window.top, height);

        // A new font means new rows, fitted again against the height the list was given.
        HFONT big =
            CreateFont(2 * row, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
        SendMessage(fitted, WM_SETFONT, big, 0);
        GetClientRect(fitted, &client);
        // A positive font height is the height of the whole cell, so rows become twice as tall.
        // The five and a half old rows then have room for two new ones.
        EXPECT_EQ(client.bottom, 2 * (2 * row));

        // A list lower than one row keeps its height rather than vanish: the cursor list.
        HWND pictures = MakeControl("LISTBOX", "", kPictureList, 12, 27, 238, 40, parent, 115);
        GetWindowRect(pictures, &window);
        // 40 less the border and the scroll bar leaves 22 pixels, not enough for one 32-pixel row.
        EXPECT_EQ(window.bottom - window.top, 40);
    });
}

// style also chooses the list to use. from is the row selected beforehand, -1 for none, and
// expected is the row selected after the key.
struct KeyCase {
    DWORD style;
    int from;
    int vkey;
    int expected;
};

// In the single column a page moves one row less than is visible, 3 to 7, so one row stays as a
// landmark. In the multicolumn list Left and Right move a column of two rows, and a page moves 2 *
// 2 = 4. Moves past either end stop there: from row 1, Left would reach -1 and gives 0, and from
// row 18 a page ends at 19.
TEST(ControlsListBox, KeysMoveTheSelectionAndNotify) {
    // 20 rows; the single column shows 5 whole rows, the multicolumn list 2 rows a column and
    // 2 whole columns.
    static const KeyCase cases[] = {
        {kTextList, -1, VK_DOWN, 0},    {kTextList, 3, VK_DOWN, 4},
        {kTextList, 3, VK_UP, 2},       {kTextList, 0, VK_UP, 0},
        {kTextList, 19, VK_DOWN, 19},   {kTextList, 3, VK_RIGHT, 4},
        {kTextList, 3, VK_LEFT, 2},     {kTextList, 3, VK_HOME, 0},
        {kTextList, 3, VK_END, 19},     {kTextList, 3, VK_NEXT, 7},
        {kTextList, 7, VK_PRIOR, 3},    {kTextList, 18, VK_NEXT, 19},
        {kPictureList, 3, VK_RIGHT, 5}, {kPictureList, 3, VK_LEFT, 1},
        {kPictureList, 1, VK_LEFT, 0},  {kPictureList, 3, VK_DOWN, 4},
        {kPictureList, 3, VK_NEXT, 7},  {kPictureList, 19, VK_RIGHT, 19},
    };
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HDC hdc = CreateCompatibleDC(0);
        TEXTMETRIC tm{};
        GetTextMetrics(hdc, &tm);
        DeleteDC(hdc);
        HWND text =
            MakeControl("LISTBOX", "", kTextList, 10, 10, 200, 2 + 5 * tm.tmHeight, parent, 106);
        int column = 15 * tm.tmAveCharWidth;
        // The width holds the border, two whole columns and 10 pixels of a third, which must not
        // count towards a page. The height holds the border, two 32-pixel rows and the scroll bar.
        HWND pictures = MakeControl("LISTBOX", "", kPictureList, 10, 200, 2 + 2 * column + 10,
                                    2 + 64 + 16, parent, 115);
        // The elements stay null; their addresses alone serve as distinct item data.
        static const char* const rows[20] = {};
        for (int i = 0; i < 20; ++i) {
            SendMessage(text, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("row"));
            SendMessage(pictures, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&rows[i]));
        }
        for (const KeyCase& c : cases) {
            HWND list = c.style == kTextList ? text : pictures;
            SCOPED_TRACE(std::string(list == text ? "single column" : "multicolumn") + ", from " +
                         std::to_string(c.from) + ", key " + std::to_string(c.vkey));
            SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(c.from), 0);
            g_notices.clear();
            // Sent straight to the list, so the cases need no focus and no running loop.
            SendMessage(list, WM_KEYDOWN, static_cast<WPARAM>(c.vkey), 0);
            EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), c.expected);
            // A key that leaves the selection where it was, such as Up on row 0, must not notify.
            bool moved = c.expected != c.from;
            ASSERT_EQ(g_notices.size(), moved ? 1u : 0u);
            if (moved) {
                EXPECT_EQ(g_notices[0].code, LBN_SELCHANGE);
            }
        }

        // The keyboard reaches the list that has the focus, and keeps the selection in view.
        SendMessage(text, LB_SETCURSEL, 0, 0);
        // Simulated keys go to the focused window, and the notice for gaining the focus is cleared
        // before they are counted.
        SetFocus(text);
        g_notices.clear();
        sim.then([&] {
               for (int i = 0; i < 7; ++i)
                   sim.key(VK_DOWN);
           })
            .then([&] {
                EXPECT_EQ(SendMessage(text, LB_GETCURSEL, 0, 0), 7);
                // With five rows in view, row 7 is kept visible as the last of them: 7 - 5 + 1 =
                // 3. The scroll bar has to agree with the top row.
                EXPECT_EQ(SendMessage(text, LB_GETTOPINDEX, 0, 0), 3);
                EXPECT_EQ(GetScrollPos(text, SB_VERT), 3);
                EXPECT_EQ(NoticesFrom(text).size(), 7u);
            });
        RunScript(sim);
    });
}

// Scrolls 20 rows in a view of five, first by messages and then with the mouse on the bar itself.
TEST(ControlsListBox, ScrollingMovesTheTopRowWithinTheRange) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HDC hdc = CreateCompatibleDC(0);
        TEXTMETRIC tm{};
        GetTextMetrics(hdc, &tm);
        DeleteDC(hdc);
        HWND list =
            MakeControl("LISTBOX", "", kTextList, 10, 10, 200, 2 + 5 * tm.tmHeight, parent, 106);
        for (int i = 0; i < 20; ++i)
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("row"));
        int low = -1, high = -1;
        GetScrollRange(list, SB_VERT, &low, &high);
        EXPECT_EQ(low, 0);
        // The range ends at the last useful top row, 20 - 5 = 15, so scrolling never leaves blank
        // space under the rows.
        EXPECT_EQ(high, 15);
        SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
        SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
        // A page is one row less than the view: 1 + 4 = 5.
        EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 5);
        // The thumb's position travels in the low word of lParam.
        SendMessage(list, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(12, 0));
        EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 12);
        EXPECT_EQ(GetScrollPos(list, SB_VERT), 12);
        SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
        EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 15);
        SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 15);
        SendMessage(list, LB_SETCURSEL, 2, 0);  // scrolled back into view
        // Row 2 was above the view, so it becomes the top row.
        EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 2);
        EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 9, 0), LB_OKAY);
        EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 9);
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, 10, reinterpret_cast<LPARAM>(&r));
        // Item rectangles follow the scrolling: with row 9 on top, row 10 starts one row down.
        EXPECT_EQ(r.top, tm.tmHeight);

        // Clicking the scroll bar's lower arrow scrolls a row, as the bar tells the list.
        RECT window{};
        GetWindowRect(list, &window);
        // Eight pixels in from the window's corner falls inside the arrow. The step is only queued
        // here and runs in RunScript, when row 9 is still on top, so the click gives 10.
        sim.then([&] { sim.click(window.right - 8, window.bottom - 8); }).then([&] {
            EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 10);
        });

        // The thumb sits after the upper arrow at the top and is dragged to the bottom; the
        // track above it then pages back up.
        const int length = 5 * tm.tmHeight, x = window.right - 9;
        // Taken now as a screen position, which the later steps use to aim at the bar.
        const POINT top = OnScreen(list, 0, 0);
        sim.then([&] { SendMessage(list, LB_SETTOPINDEX, 0, 0); })
            .then([&] {
                EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);
                // The upper arrow takes 16 pixels, so 20 lies a little way into the thumb while
                // the list is at the top.
                sim.move_pointer(x, top.y + 20);
                sim.press();
            })
            .then([&] { sim.move_pointer(x, top.y + 20 + (length - 48) / 2); })
            .then([&] {
                // The thumb can travel the bar's length less two arrows and itself, 16 pixels
                // each, and was dragged half of that. With rows of 13 the travel is 65 - 48 = 17,
                // and 8 of it is 8 * 15 / 17, about row 7; the range allows for rounding.
                int middle = SendMessage(list, LB_GETTOPINDEX, 0, 0);
                EXPECT_GE(middle, 6);
                EXPECT_LE(middle, 9);
                // Drags beyond the end of the track, where the position has to stop at 15.
                sim.move_pointer(x, top.y + 20 + length);
            })
            .then([&] { sim.release(); })
            .then([&] {
                EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 15);
                EXPECT_EQ(GetScrollPos(list, SB_VERT), 15);
                // Letting go of the thumb must also give up the mouse, or the click that follows
                // would still belong to the drag.
                EXPECT_EQ(GetCapture(), 0);
            })
            .pause(1000)
            .then([&] { sim.click(x, top.y + 20); })
            .then([&] { EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 11); });
        // By the last step the thumb is at the bottom, so the same spot 20 pixels down is now
        // track above it, and a click there pages up from 15 to 11.
        RunScript(sim);
    });
}

// Reads pixels at places chosen to hold one known colour: below the last row for the background,
// and the right end of the selected row for the highlight.
TEST(ControlsListBox, AsksItsParentForColoursAndDrawsTheSelectionInHighlight) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND list = FilledTextList(parent, 200);
        SendMessage(list, LB_SETCURSEL, 1, 0);
        RECT client{}, row{}, last{};
        GetClientRect(list, &client);
        SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
        SendMessage(list, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&last));
        // The background sample lies just under the last row, so the list has to be taller than
        // its six rows.
        ASSERT_LT(last.bottom + 2, client.bottom);

        g_colour_requests.clear();
        // The parent answers WM_CTLCOLOR with this brush. Red differs from both the list's own
        // white and the highlight, so finding it shows that the answer was used.
        g_answer_brush = CreateSolidBrush(RGB(255, 0, 0));
        // Marks the whole list for painting, and UpdateWindow then paints it before returning, so
        // the pixels can be read without a message loop.
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
        ASSERT_FALSE(g_colour_requests.empty());
        EXPECT_EQ(g_colour_requests[0].from, list);
        EXPECT_EQ(g_colour_requests[0].type, CTLCOLOR_LISTBOX);
        EXPECT_EQ(PixelOf(list, 5, last.bottom + 1), RGB(255, 0, 0)) << "the brush paints";
        // Near the right edge the row's short text has ended and the highlight shows alone.
        EXPECT_EQ(PixelOf(list, row.right - 2, row.top + 1), RGB(0, 0, 128));
        // The background is red and the highlight dark blue here, so white pixels in the left half
        // of the row can come just from the letters.
        bool white_text = false;
        for (int x = row.left; x < row.right / 2; ++x)
            for (int y = row.top; y < row.bottom; ++y)
                white_text = white_text || PixelOf(list, x, y) == RGB(255, 255, 255);
        EXPECT_TRUE(white_text) << "the selected row's text is white";

        // Answered with 0, the list shows its own white.
        g_answer_brush = 0;
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
        EXPECT_EQ(PixelOf(list, 5, last.bottom + 1), RGB(255, 255, 255));
    });
}

}  // namespace
