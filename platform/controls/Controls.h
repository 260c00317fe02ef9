// SPDX-License-Identifier: MIT
// What the built-in controls and the dialog manager share: colours of the era, drawing helpers,
// notifications and the scroll bars' state.
#pragma once

#include <memory>

#include "platform/user/User.h"
#include "platform/win16.h"

namespace platform::controls {

// The VGA palette that the controls are drawn in.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kHighlight = RGB(0, 0, 128);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);
constexpr COLORREF kGreyText = RGB(128, 128, 128);
// Dialogs wear the same light grey as the settings window and its labels.
constexpr COLORREF kDialogColour = kFace;

// Class names as the templates and CreateWindow know them.
constexpr char kListBoxClass[] = "LISTBOX";
constexpr char kButtonClass[] = "BUTTON";
constexpr char kStaticClass[] = "STATIC";
constexpr char kDialogClass[] = "#32770";

void register_list_box_class();
void register_button_class();
void register_static_class();
void register_dialog_class();

// The data a control keeps, typed.
template <typename T>
T* data_of(HWND hwnd) {
    return static_cast<T*>(user::control_data(hwnd).get());
}

// Sends WM_COMMAND(id, MAKELPARAM(hwnd, code)) to the control's parent.
void notify_parent(HWND hwnd, WORD code);
// Asks the parent for the control's colours, with the DC set to black on white first; the
// brush the parent answers with, or 0 when it leaves the control its own colours.
HBRUSH ask_colours(HWND hwnd, HDC hdc, int type);

// Measures a font: its cell height and average character width.
struct FontSize {
    int height = 0;
    int average_width = 0;
};
FontSize measure_font(HFONT font);
// The font a control draws with: its own, or the system font when it has none.
HFONT font_or_system(HFONT font);

void fill_rect(HDC hdc, const RECT& r, COLORREF colour);
void draw_line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour);

// True for the dialog manager's windows.
bool is_dialog(HWND hwnd);

// The scroll bars of windows with WS_HSCROLL or WS_VSCROLL: their range and position, and where
// the thumb sits along a bar of a given length (arrows included).
struct ScrollState {
    int min = 0;
    int max = 0;
    int pos = 0;
};
ScrollState scroll_state(HWND hwnd, int bar);
void forget_scroll_bars(HWND hwnd);
void reset_scroll_bars();
// The thumb's start and length along the bar, or false when the bar has nothing to scroll.
bool thumb_extent(HWND hwnd, int bar, int bar_length, int* start, int* length);
// Runs a drag of the thumb while the left button is held, sending SB_THUMBTRACK as it moves
// and SB_THUMBPOSITION when it is let go. grab is where along the bar the drag started.
void track_thumb(HWND hwnd, int bar, int bar_length, int grab);

}  // namespace platform::controls
