// SPDX-License-Identifier: MIT
// The dialog manager: modal dialogs built from the program's dialog templates, their keyboard
// (Tab, Enter, Esc) and their default handling of the messages a dialog procedure leaves.
#include <algorithm>
#include <memory>

#include "platform/Host.h"
#include "platform/controls/Controls.h"
#include "platform/kernel/Kernel.h"
#include "platform/resource_table.h"

namespace platform::controls {

namespace {

// Fonts in templates are sized in points for a 96-dot-per-inch screen.
constexpr int kDotsPerInch = 96;

// State of one running dialog. DialogBox shares ownership of it with the window, so the font and
// the result can still be read once the window is gone.
struct Dialog {
    DLGPROC proc = nullptr;
    HFONT font = 0;
    bool done = false;
    int result = 0;
    HWND saved_focus = 0;  // the control that gets the focus back when the dialog is active
};

// The class name is checked before the cast, because control data is untyped. The result is also
// null for a dialog window whose state is not attached yet, as during its creation.
Dialog* dialog_of(HWND hwnd) {
    user::Window* w = user::window(hwnd);
    if (w == nullptr || w->cls == nullptr || w->cls->name != kDialogClass)
        return nullptr;
    return data_of<Dialog>(hwnd);
}

// Turns template units into pixels, adding half the divisor so the quotient rounds to the nearest:
// 50 units with a base of 7 and a divisor of 4 give (350 + 2) / 4 = 88.
int scale(int units, int base, int divisor) {
    return (units * base + divisor / 2) / divisor;
}

// A control's own visibility counts, not its dialog's: the dialog is still hidden when its
// first control is chosen for the focus.
bool takes_tab(HWND hwnd) {
    user::Window* w = user::window(hwnd);
    return w != nullptr && w->visible && w->enabled && (w->style & WS_TABSTOP);
}

HWND first_tab_item(HWND hdlg) {
    return GetNextDlgTabItem(hdlg, 0, FALSE);
}

bool is_push_button(HWND hwnd, LRESULT code) {
    return hwnd != 0 && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

// Which button is the default is not stored in the dialog; the children are asked in order and the
// first to report DLGC_DEFPUSHBUTTON wins.
HWND default_button(HWND hdlg) {
    user::Window* w = user::window(hdlg);
    if (w == nullptr)
        return 0;
    for (HWND child : w->children) {
        if (SendMessage(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            return child;
    }
    return 0;
}

// Sent rather than posted, so the dialog procedure may already have ended the dialog when this
// returns.
void command(HWND hdlg, int id, HWND control) {
    SendMessage(hdlg, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(control, BN_CLICKED));
}

// Enter presses the push button that has the focus, else the default push button; a dialog
// without one hears IDOK.
void press_default(HWND hdlg) {
    HWND focus = GetFocus();
    if (focus != 0 && focus != hdlg &&
        is_push_button(focus, SendMessage(focus, WM_GETDLGCODE, 0, 0))) {
        command(hdlg, GetWindowWord(focus, GWW_ID), focus);
        return;
    }
    HWND button = default_button(hdlg);
    // A disabled default button swallows Enter. IDOK goes out just when no child calls itself the
    // default.
    if (button != 0 && IsWindowEnabled(button))
        command(hdlg, GetWindowWord(button, GWW_ID), button);
    else if (button == 0)
        command(hdlg, IDOK, GetDlgItem(hdlg, IDOK));
}

void restore_focus(HWND hdlg, Dialog& d) {
    HWND target = d.saved_focus;
    // The saved control may have been destroyed or disabled since it was noted. Then the first tab
    // stop takes its place, and the dialog itself if there is none.
    if (target == 0 || !IsWindow(target) || !user::is_descendant(hdlg, target) ||
        !IsWindowEnabled(target))
        target = first_tab_item(hdlg);
    SetFocus(target != 0 ? target : hdlg);
}

LRESULT default_handling(HWND hwnd, Dialog& d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CTLCOLOR: {
            // The high word says what kind of control is asking. Lists, edit fields and scroll
            // bars get the system's colours; the others take on the dialog's grey.
            int type = HIWORD(lParam);
            if (type == CTLCOLOR_LISTBOX || type == CTLCOLOR_EDIT || type == CTLCOLOR_SCROLLBAR)
                return DefWindowProc(hwnd, msg, wParam, lParam);
            HDC hdc = static_cast<HDC>(wParam);
            SetBkColor(hdc, kDialogColour);
            SetTextColor(hdc, kBlack);
            return static_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
        }
        case WM_ERASEBKGND: {
            HDC hdc = static_cast<HDC>(wParam);
            // The dialog asks itself for its background by message, so a dialog procedure that
            // answers WM_CTLCOLOR chooses this brush too.
            auto brush = static_cast<HBRUSH>(
                SendMessage(hwnd, WM_CTLCOLOR, hdc, MAKELPARAM(hwnd, CTLCOLOR_DLG)));
            RECT rc{};
            GetClientRect(hwnd, &rc);
            FillRect(hdc, &rc,
                     brush != 0 ? brush : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
            return 1;
        }
        case WM_CLOSE:
            // Closing a dialog is asking it to cancel; the dialog procedure decides.
            PostMessage(hwnd, WM_COMMAND, IDCANCEL,
                        MAKELPARAM(GetDlgItem(hwnd, IDCANCEL), BN_CLICKED));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != 0) {
                restore_focus(hwnd, d);
            } else {
                HWND focus = GetFocus();
                // Focus on the dialog itself is not recorded, so the control noted earlier stays
                // the one to return to.
                if (focus != 0 && user::is_descendant(hwnd, focus) && focus != hwnd)
                    d.saved_focus = focus;
            }
            return 0;
        case WM_SETFOCUS:
            restore_focus(hwnd, d);
            return 0;
        case WM_GETFONT:
            return d.font;
        case WM_COMMAND:
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// The dialog procedure sees every message first; what it leaves (returns FALSE for) gets the
// dialog's default handling.
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Holds a reference for the whole call, so d stays valid even if the procedure destroys the
    // window.
    std::shared_ptr<void> keep = user::control_data(hwnd);
    Dialog* d = dialog_of(hwnd);
    if (d == nullptr)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    // The procedure is null until DialogBox has made the controls; messages before that get the
    // default handling alone.
    if (d->proc != nullptr) {
        BOOL handled = d->proc(hwnd, msg, wParam, lParam);
        // The procedure's value becomes the message's result, which is how a brush it returns for
        // WM_CTLCOLOR reaches the control that asked.
        if (handled)
            return handled;
        // The procedure may have destroyed the window while leaving the message, and the default
        // handling needs a live one.
        if (!IsWindow(hwnd))
            return 0;
    }
    return default_handling(hwnd, *d, msg, wParam, lParam);
}

// Gives 0 when the template names no usable font; the controls are then sent no WM_SETFONT.
// Otherwise the caller owns the font and must delete it.
HFONT template_font(const DialogTemplate& t) {
    if (!(t.style & DS_SETFONT) || t.face == nullptr || t.point_size == 0)
        return 0;
    // The era's dialogs write their text in the bold weight of the face they name.
    int height = -((t.point_size * kDotsPerInch + 36) / 72);
    // The negative height asks for a character height, not a cell height. Eight points give (8 *
    // 96 + 36) / 72 = 11, passed as -11.
    return CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, t.face);
}

// Puts the dialog where the template says, relative to the owner's client area, with its
// client area the template's size, and keeps it on the screen.
void place(HWND hdlg, HWND owner, const DialogTemplate& t, FontSize base) {
    // Horizontal units are quarters of the average character width, vertical ones eighths of the
    // font height: with a font 6 wide and 13 high, 200 by 100 units become 300 by 163 pixels.
    int client_w = scale(t.cx, base.average_width, 4), client_h = scale(t.cy, base.height, 8);
    RECT wr{}, cr{};
    GetWindowRect(hdlg, &wr);
    GetClientRect(hdlg, &cr);
    // Window size less client size is what the frame and caption take; adding it leaves the client
    // area at the template's size.
    int width = client_w + (wr.right - wr.left) - cr.right;
    int height = client_h + (wr.bottom - wr.top) - cr.bottom;
    POINT origin{0, 0};
    if (owner != 0)
        ClientToScreen(owner, &origin);
    int x = origin.x + scale(t.x, base.average_width, 4);
    int y = origin.y + scale(t.y, base.height, 8);
    // The lower bound is applied last, so a dialog larger than the screen starts at 0 and keeps
    // its top left corner in view. On a 640-pixel screen a 300-pixel dialog asked for at 400 moves
    // to 340.
    x = std::max(0, std::min(x, host().screen_width() - width));
    y = std::max(0, std::min(y, host().screen_height() - height));
    MoveWindow(hdlg, x, y, width, height, FALSE);
}

void create_controls(HWND hdlg, HINSTANCE hinst, const DialogTemplate& t, HFONT font,
                     FontSize base) {
    for (uint16_t i = 0; i < t.count; ++i) {
        const DialogItemTemplate& item = t.items[i];
        // WS_CHILD is added whatever the template says. The id travels in the menu argument, cut
        // to 16 bits, so -1 arrives as 65535.
        HWND control =
            CreateWindow(item.class_name, item.text ? item.text : "", item.style | WS_CHILD,
                         scale(item.x, base.average_width, 4), scale(item.y, base.height, 8),
                         scale(item.cx, base.average_width, 4), scale(item.cy, base.height, 8),
                         hdlg, static_cast<HMENU>(static_cast<uint16_t>(item.id)), hinst, nullptr);
        if (control != 0 && font != 0)
            SendMessage(control, WM_SETFONT, font, 0);
    }
}

// Ends when EndDialog has set done, when the window is gone, or on WM_QUIT. The first two are
// tested again after each message, as handling one can cause either.
void run_dialog_loop(HWND hdlg, const Dialog& d) {
    // As a message box's loop, but the dialog's keys are looked at before they are sent on.
    MSG msg;
    while (!d.done && IsWindow(hdlg)) {
        // GetMessage returns 0 for WM_QUIT. It is posted again so that the loop outside this
        // dialog sees it as well.
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // A TRUE answer means the message has been dealt with, dispatching included; sending it on
        // here would deliver it twice.
        if (!IsDialogMessage(hdlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

}  // namespace

bool is_dialog(HWND hwnd) {
    return dialog_of(hwnd) != nullptr;
}

void register_dialog_class() {
    user::register_system_class(kDialogClass, DialogWndProc, 0, 0, 0);
}

}  // namespace platform::controls

using namespace platform;
using namespace platform::controls;

// Builds the dialog hidden, lets the procedure initialise it, then shows it and loops until it
// ends. Returns EndDialog's value, or -1 when the template is not found or the window cannot be
// created.
int WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc) {
    const ResourceEntry* entry = kernel::find_entry(hinst, lpszDlgTemp, kRtDialog);
    if (entry == nullptr || entry->data == nullptr)
        return -1;
    const auto& t = *static_cast<const DialogTemplate*>(entry->data);

    auto d = std::make_shared<Dialog>();
    d->font = template_font(t);
    FontSize base = measure_font(d->font);
    // The top-level window above hwndOwner is the one disabled, while the position is reckoned
    // from hwndOwner itself.
    user::Window* owner_window = user::top_level_of(user::window(hwndOwner));
    HWND owner_top = owner_window ? owner_window->hwnd : 0;
    HWND previous_focus = GetFocus();

    // WS_VISIBLE is taken out so that nothing shows before WM_INITDIALOG has run. The size of 100
    // by 100 lasts only until place sets the real one.
    DWORD style = (t.style & ~WS_VISIBLE & ~WS_CHILD) | WS_POPUP;
    HWND hdlg = CreateWindow(kDialogClass, t.caption ? t.caption : "", style, 0, 0, 100, 100,
                             owner_top, 0, hinst, nullptr);
    if (hdlg == 0) {
        if (d->font != 0)
            DeleteObject(d->font);
        return -1;
    }
    // From here on dialog_of recognises the window; until now its messages went to DefWindowProc.
    user::set_control_data(hdlg, d);
    place(hdlg, hwndOwner != 0 && IsWindow(hwndOwner) ? hwndOwner : 0, t, base);
    create_controls(hdlg, hinst, t, d->font, base);

    // The procedure comes in only now, so WM_INITDIALOG is the first message it sees.
    d->proc = dlgprc;
    HWND first = first_tab_item(hdlg);
    // TRUE accepts the control offered in wParam for the focus; FALSE says the procedure has
    // placed the focus itself.
    BOOL set_focus = dlgprc ? dlgprc(hdlg, WM_INITDIALOG, first, 0) : TRUE;
    if (set_focus) {
        d->saved_focus = first;
    } else {
        HWND focus = GetFocus();
        // A focus outside the dialog is not kept; 0 makes restore_focus pick the first tab stop.
        d->saved_focus = focus != 0 && user::is_descendant(hdlg, focus) ? focus : 0;
    }

    bool disabled_owner = false;
    // If the procedure called EndDialog during WM_INITDIALOG, the dialog is never shown and the
    // owner never disabled.
    if (!d->done && IsWindow(hdlg)) {
        ShowWindow(hdlg, SW_SHOWNORMAL);
        // An owner that was already disabled, say by an outer dialog, is left alone and so is not
        // enabled by mistake afterwards.
        if (owner_top != 0 && IsWindowEnabled(owner_top)) {
            EnableWindow(owner_top, FALSE);
            disabled_owner = true;
        }
        run_dialog_loop(hdlg, *d);
    }
    int result = d->result;

    // The owner is enabled before the dialog is destroyed, so that it can take the activation
    // back.
    if (disabled_owner && IsWindow(owner_top))
        EnableWindow(owner_top, TRUE);
    if (IsWindow(hdlg))
        DestroyWindow(hdlg);
    if (d->font != 0)
        DeleteObject(d->font);
    if (user::Window* owner = user::window(owner_top))
        user::activate(owner);
    // Comes after the activation, which may move the focus itself.
    if (previous_focus != 0 && IsWindow(previous_focus) && IsWindowEnabled(previous_focus))
        SetFocus(previous_focus);
    return result;
}

// Only marks the dialog as finished. The window lives on until the loop in DialogBox notices, so
// the procedure can go on using it after this call.
void WINAPI EndDialog(HWND hwndDlg, int nResult) {
    Dialog* d = dialog_of(hwndDlg);
    if (d == nullptr)
        return;
    d->done = true;
    d->result = nResult;
}

// TRUE means the message is used up, either as a dialog key or by being dispatched here, and the
// caller must not dispatch it again.
BOOL WINAPI IsDialogMessage(HWND hwndDlg, MSG* lpmsg) {
    if (lpmsg == nullptr || dialog_of(hwndDlg) == nullptr)
        return FALSE;
    if (lpmsg->hwnd != hwndDlg && !user::is_descendant(hwndDlg, lpmsg->hwnd))
        return FALSE;
    if (lpmsg->message == WM_KEYDOWN) {
        HWND target = lpmsg->hwnd;
        // The control the key is meant for says which keys it wants for itself; the dialog window
        // claims none.
        LRESULT code = target == hwndDlg
                           ? 0
                           : SendMessage(target, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(lpmsg));
        switch (lpmsg->wParam) {
            case VK_TAB:
                // A list box asks for arrows and characters but not for Tab, so Tab moves on from
                // it.
                if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
                    bool back = GetKeyState(VK_SHIFT) < 0;
                    HWND next = GetNextDlgTabItem(hwndDlg, GetFocus(), back ? TRUE : FALSE);
                    if (next != 0)
                        SetFocus(next);
                    return TRUE;
                }
                break;
            case VK_RETURN:
                if (!(code & DLGC_WANTALLKEYS)) {
                    press_default(hwndDlg);
                    return TRUE;
                }
                break;
            case VK_ESCAPE:
                if (!(code & DLGC_WANTALLKEYS)) {
                    // Esc sends IDCANCEL even if the dialog has no such button.
                    command(hwndDlg, IDCANCEL, GetDlgItem(hwndDlg, IDCANCEL));
                    return TRUE;
                }
                break;
            default:
                break;
        }
    }
    TranslateMessage(lpmsg);
    DispatchMessage(lpmsg);
    return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtl, BOOL fPrevious) {
    user::Window* w = user::window(hwndDlg);
    if (w == nullptr)
        return 0;
    const std::vector<HWND>& children = w->children;
    int n = static_cast<int>(children.size());
    if (n == 0)
        return 0;
    auto here = std::find(children.begin(), children.end(), hwndCtl);
    // An unknown control, 0 included, starts the walk one step outside the list: forward the first
    // child tried is 0, backward it is n - 1.
    int start = here == children.end() ? (fPrevious ? 0 : n - 1)
                                       : static_cast<int>(here - children.begin());
    // A step back is taken as n - 1 steps forward, which keeps the index from going negative: with
    // 5 children, from 0, it tries 4, then 3.
    int step = fPrevious ? n - 1 : 1;
    // The last round comes back to the starting control, so a lone tab stop is its own neighbour.
    for (int k = 1; k <= n; ++k) {
        HWND candidate = children[(start + k * step) % n];
        if (takes_tab(candidate))
            return candidate;
    }
    return 0;
}

LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, int idDlgItem, UINT uMsg, WPARAM wParam,
                                  LPARAM lParam) {
    HWND item = GetDlgItem(hwndDlg, idDlgItem);
    return item != 0 ? SendMessage(item, uMsg, wParam, lParam) : 0;
}
