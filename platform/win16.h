// SPDX-License-Identifier: MIT
// Our Win16-shaped programming interface: the types, constants and calls the program uses.
//
// Everything here is declared by this project from the numeric values the program relies
// on. Handles are small integers into the platform's tables; LPARAM and LRESULT are wide
// enough to carry a pointer.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------
// Basic types

#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI
#define EXPORT

// These widths are fixed on purpose: a host's long may be 64 bits, but LONG stays at 32 and WORD
// wraps at 65536, as 16-bit arithmetic expects.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
// UINT is 16 bits here, not the host's unsigned int. A value wider than that loses its upper bits
// when passed, and in arithmetic a UINT is promoted to a signed int.
typedef uint16_t UINT;
typedef int BOOL;
typedef uint16_t ATOM;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef BYTE* LPBYTE;

// WPARAM cannot hold a pointer, and a negative number loses its sign: -1 is stored as 0xFFFF and
// reads back as 65535 unless it is cast through int16_t first.
typedef uint16_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD COLORREF;

typedef uint16_t HANDLE;
// All the handle names below are aliases of one 16-bit type, so the compiler accepts an HDC where
// an HWND is wanted, and overloads cannot tell them apart.
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HRSRC;
typedef HANDLE HCURSOR;
typedef HANDLE HICON;
typedef HANDLE HMENU;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBITMAP;
typedef HANDLE HBRUSH;
typedef HANDLE HPEN;
typedef HANDLE HFONT;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// clang-format off
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
// clang-format on
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)(w))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
// Each half is cut to 16 bits before joining, so a negative low word cannot spill into the high
// one. The high half is widened to DWORD before the shift to keep its top bit. With lo = 5 and hi
// = -1 the bits are 0xFFFF0005, which as a LONG is -65531.
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
// The DWORD step stops sign extension where LPARAM is 64 bits: lo = 5 and hi = -1 give
// 0x00000000FFFF0005, a positive value. A reader who wants signed coordinates back must cast
// LOWORD and HIWORD to int16_t.
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)(DWORD)MAKELONG(lo, hi))

// A resource named by number travels as a "pointer" whose value is the number.
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
// True for any value below 0x10000, so a null pointer also counts as a number, namely 0. Test this
// before reading the argument as a string.
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)
// The selector part of a far pointer: here, everything above the low 16 bits, so that a
// pointer into real memory never has a zero one.
#define SELECTOROF(p) (((uintptr_t)(p)) >> 16)

#define _MAX_PATH 260

// This type carries no parameter list, so a procedure stored in it must be cast back to its real
// type before it is called.
typedef void (*FARPROC)();
// A window procedure's result is pointer-sized, while a dialog procedure returns a plain int-sized
// BOOL. The two types are not interchangeable, and a pointer may not fit in a dialog procedure's
// result.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT, DWORD);

// The coordinates are host ints, not 16-bit words, so a packed LPARAM cannot be overlaid on a
// POINT. Unpack its two halves one at a time.
struct POINT {
    int x;
    int y;
};

// By GDI convention right and bottom lie just outside the area: left = 10 and right = 30 cover
// columns 10 to 29, a width of right - left = 20.
struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The size and position fields run cy, cx, y, x, the reverse of CreateWindow's arguments. Fill and
// read them by name, since a positional initializer would swap them without a compiler error.
struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    // Windows uses -1 here for an empty list box. In this 16-bit unsigned field that becomes
    // 0xFFFF, and a comparison with a plain -1 fails because the field is promoted to 65535.
    // Compare with (UINT)-1.
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    LPARAM itemData;
};

// This travels the other way from DRAWITEMSTRUCT: the owner answers WM_MEASUREITEM by writing
// itemHeight, and the control then uses that value for its layout.
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    LPARAM itemData;
};

// tmHeight is tmAscent plus tmDescent, so 13 above the baseline and 3 below make 16.
// tmExternalLeading is not included and must be added to get the distance between lines of text.
struct TEXTMETRIC {
    int tmHeight;
    int tmAscent;
    int tmDescent;
    int tmInternalLeading;
    int tmExternalLeading;
    int tmAveCharWidth;
    int tmMaxCharWidth;
    int tmWeight;
};

// ---------------------------------------------------------------------------------------
// Messages

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// The handler must call BeginPaint and EndPaint even when it draws nothing. BeginPaint clears the
// update region, and while that region remains, WM_PAINT keeps coming.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// This ends the message loop: GetMessage returns 0 when it takes this message, so a window
// procedure normally never sees it.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
// One message serves every kind of control. In the 16-bit layout wParam is the HDC, the low word
// of lParam is the control's window and the high word is a CTLCOLOR_ code. The brush to paint with
// is the return value.
#define WM_CTLCOLOR 0x0019
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
// The 16-bit packing differs from Win32: wParam is the whole command or control id, the low word
// of lParam is the control's window and the high word is the notification code. A 16-bit HWND is
// what lets both fit.
#define WM_COMMAND 0x0111
// Windows keeps the low four bits of wParam for itself, so mask with 0xFFF0 before comparing with
// an SC_ value. For example, 0xF012 & 0xFFF0 is 0xF010, which is SC_MOVE.
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// Client-area mouse messages carry client coordinates in lParam and MK_ bits in wParam. The WM_NC
// mouse messages carry screen coordinates and a hit-test code instead, so the two groups cannot
// share unpacking code unchanged.
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
// Numbers from here up have meaning only to the window class that receives them, and the button
// and list box messages below both start from this base.
#define WM_USER 0x0400

// WM_SIZE types
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// System commands
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

// Hit-test codes
#define HTERROR (-2)
// The two negative codes keep their sign in an LRESULT but not in a WPARAM, where -1 becomes
// 0xFFFF.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTREDUCE 8
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

// Virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F4 0x73

// Mouse-message key state bits (wParam)
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// ---------------------------------------------------------------------------------------
// Window and class styles

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this style a window gets a second WM_LBUTTONDOWN instead of WM_LBUTTONDBLCLK. With it, a
// double click arrives as down, up, double-click, up.
#define CS_DBLCLKS 0x0008

#define WS_OVERLAPPED 0x00000000L
// This is the top bit of the style, so GetWindowLong returns a negative LONG for a popup window.
// Cast the result to DWORD before comparing whole styles.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits together, WS_BORDER | WS_DLGFRAME. A nonzero result from style & WS_CAPTION may mean
// only a border, so test that the result equals WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The meaning depends on the
// window: controls in a dialog use the group and tab-stop reading, captioned windows the box
// reading.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L

// The value is -32768, because 0x8000 is narrowed to 16 bits and then sign-extended. Comparing an
// int with plain 0x8000, which is 32768, would not match.
#define CW_USEDEFAULT ((int)(int16_t)0x8000)

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// Window words
#define GWL_STYLE (-16)
// Negative offsets reach the window's built-in fields, while offsets from 0 up address the
// cbWndExtra bytes. The prefix tells which call to use: GetWindowLong for GWL_ and GetWindowWord
// for GWW_.
#define GWW_ID (-12)

// ---------------------------------------------------------------------------------------
// Controls

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BN_CLICKED 0

#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)

#define SS_LEFT 0x00000000L
// These alignment and icon kinds are numbers, not independent flags: SS_CENTER | SS_RIGHT is 3,
// the same as SS_ICON. Mask out the kind and compare it. SS_NOPREFIX is a separate bit that may be
// added.
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_NOPREFIX 0x00000080L

#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
// An owner-drawn list box without this style keeps the LPARAM given to LB_ADDSTRING as the item's
// data instead of storing a string.
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L

// These numbers overlap the button messages: LB_INSERTSTRING and BM_GETSTATE are both 0x0402.
// Sending one to the wrong class of window raises no error but asks for something else.
#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETSEL (WM_USER + 6)
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETSEL (WM_USER + 8)
#define LB_GETCURSEL (WM_USER + 9)
// The buffer passed in lParam has no stated size. Ask LB_GETTEXTLEN first and allow one more byte
// for the closing zero.
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_SELECTSTRING (WM_USER + 13)
#define LB_GETTOPINDEX (WM_USER + 15)
#define LB_FINDSTRING (WM_USER + 16)
#define LB_SETCOLUMNWIDTH (WM_USER + 22)
#define LB_SETTOPINDEX (WM_USER + 24)
#define LB_GETITEMRECT (WM_USER + 25)
#define LB_GETITEMDATA (WM_USER + 26)
#define LB_SETITEMDATA (WM_USER + 27)
#define LB_GETCARETINDEX (WM_USER + 32)
#define LB_OKAY 0
// Check for this while the result is still a signed LRESULT. Once stored in a UINT it is 65535 and
// looks like an index.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// A notification code arrives in the high word of WM_COMMAND's lParam, where -2 reads as 0xFFFE.
// Cast this constant to WORD before comparing it with HIWORD(lParam).
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4

#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004

#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010

#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// Scroll bars: which bar, and the requests WM_HSCROLL and WM_VSCROLL carry in wParam.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_LINEUP 0
// Horizontal and vertical requests share numbers, so only the message, WM_HSCROLL or WM_VSCROLL,
// tells left from up. Listing both names as cases in one switch is a duplicate-case error.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// ---------------------------------------------------------------------------------------
// Menus, message boxes, dialogs

#define MF_STRING 0x0000
#define MF_BYCOMMAND 0x0000
// Being zero, this cannot be tested with &. An item is enabled when neither MF_GRAYED nor
// MF_DISABLED is set.
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
// With this flag, AppendMenu's idNewItem holds the handle of the submenu instead of a command id.
// Both are 16 bits wide, so the handle fits.
#define MF_POPUP 0x0010
#define MF_END 0x0080
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800

#define MB_OK 0x0000
// The button sets are numbers, so choose just one: MB_OKCANCEL | MB_ABORTRETRYIGNORE is 3, which
// means MB_YESNOCANCEL. Icon and modality values occupy other digits and can be added, as in
// MB_YESNO | MB_ICONQUESTION = 0x0024.
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// ---------------------------------------------------------------------------------------
// Cursors and icons

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)

// Has the same number as IDC_ARROW. The call, LoadIcon or LoadCursor, decides which resource is
// meant.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)

// The window manager's picture of a cursor: this header, then the AND mask, then the XOR
// mask, each cy rows of cbWidth bytes, top row first.
struct CURSORSHAPE {
    int16_t xHotSpot;
    int16_t yHotSpot;
    int16_t cx;
    int16_t cy;
    // This row size locates both masks. The AND mask starts at byte 12 and the XOR mask at 12 + cy
    // * cbWidth. For a 32 by 32 one-bit cursor with cbWidth 4, each mask is 128 bytes, the XOR
    // mask starts at 140 and the whole block is 268 bytes.
    int16_t cbWidth;
    BYTE Planes;
    BYTE BitsPixel;
};
// Five 16-bit fields and two bytes make 12 with no padding. A field added or widened would move
// the masks that follow the header, so the build stops here.
static_assert(sizeof(CURSORSHAPE) == 12, "CURSORSHAPE is 12 bytes");

// ---------------------------------------------------------------------------------------
// GDI

#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r)) | (((WORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
// Red is the lowest byte, the reverse of the usual web order: RGB(0x12, 0x34, 0x56) is 0x00563412.
// The cast to BYTE keeps 0x12 here, and the two macros below shift 0x34 and 0x56 down.
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16

#define SRCCOPY 0x00CC0020UL
#define SRCPAINT 0x00EE0086UL
// The third byte of each code is a truth table built from pattern 0xF0, source 0xCC and
// destination 0xAA. Here 0xCC & 0xAA gives 0x88, and SRCINVERT is 0xCC ^ 0xAA = 0x66. Drawing a
// mask with SRCAND and then an image with SRCPAINT or SRCINVERT gives a transparent picture.
#define SRCAND 0x008800C6UL
#define SRCINVERT 0x00660046UL
#define SRCERASE 0x00440328UL
#define NOTSRCCOPY 0x00330008UL
#define DSTINVERT 0x00550009UL
#define PATCOPY 0x00F00021UL
#define PATINVERT 0x005A0049UL
#define BLACKNESS 0x00000042UL
#define WHITENESS 0x00FF0062UL

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

#define TRANSPARENT 1
#define OPAQUE 2

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
// Pitch and family share one byte in CreateFont's fbPitchAndFamily, so OR one of each:
// VARIABLE_PITCH | FF_SWISS is 0x22.
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
// Vertical centring and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
// Makes DrawText measure instead of draw: it changes the caller's rectangle to fit the text. Pass
// a copy if the original bounds are still needed.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800

// ---------------------------------------------------------------------------------------
// DDEML

typedef DWORD HCONV;
typedef DWORD HSZ;
typedef DWORD HDDEDATA;
typedef HDDEDATA(CALLBACK* PFNCALLBACK)(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2,
                                        HDDEDATA hData, DWORD dwData1, DWORD dwData2);

#define CF_TEXT 1
#define CP_WINANSI 1004
#define APPCMD_CLIENTONLY 0x00000010L
// In an execute transaction the command string goes in pData, and the item and format arguments of
// DdeClientTransaction are not used.
#define XTYP_EXECUTE 0x4050
#define DMLERR_NO_ERROR 0
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_SYS_ERROR 0x400F

// ---------------------------------------------------------------------------------------
// KERNEL

HRSRC WINAPI FindResource(HINSTANCE hInstance, LPCSTR lpszName, LPCSTR lpszType);
// Resources are used in steps: FindResource gives an HRSRC, LoadResource turns it into an HGLOBAL,
// and LockResource gives the bytes. SizeofResource wants the HRSRC, not the HGLOBAL, and the
// compiler cannot catch a mix-up because both are 16-bit integers.
HGLOBAL WINAPI LoadResource(HINSTANCE hInstance, HRSRC hrsrc);
void* WINAPI LockResource(HGLOBAL hglb);
BOOL WINAPI FreeResource(HGLOBAL hglb);
DWORD WINAPI SizeofResource(HINSTANCE hInstance, HRSRC hrsrc);

void* WINAPI GlobalLock(HGLOBAL hglb);
BOOL WINAPI GlobalUnlock(HGLOBAL hglb);

// Puts the Windows directory in the buffer and returns its length, or 0 when it cannot be
// had. When the buffer is too small, returns the size needed (including the zero) and
// leaves the buffer alone.
UINT WINAPI GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath);
int WINAPI GetModuleFileName(HINSTANCE hInstance, LPSTR lpszFilename, int cbFileName);

FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE hInstance);
void WINAPI FreeProcInstance(FARPROC lpProc);

// Because this is marked noreturn, the compiler may drop whatever follows the call. Do any needed
// saving or clean-up before it.
[[noreturn]] void WINAPI FatalAppExit(UINT fuAction, LPCSTR lpszMessageText);

// ---------------------------------------------------------------------------------------
// USER: classes, windows and the message loop

ATOM WINAPI RegisterClass(const WNDCLASS* lpwc);
// For a child window, hmenu carries the control's id instead of a menu. WM_CREATE is handled
// before this returns, so the caller's variable for the new window is not yet set while that
// handler runs.
HWND WINAPI CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                         int nWidth, int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                         void* lpvParam);
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow);
void WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI IsIconic(HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
// Despite the name this minimizes the window and does not destroy it. Use DestroyWindow to end it.
void WINAPI CloseWindow(HWND hwnd);
BOOL WINAPI OpenIcon(HWND hwnd);
HWND WINAPI FindWindow(LPCSTR lpszClassName, LPCSTR lpszTitle);
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetActiveWindow();
HWND WINAPI GetParent(HWND hwnd);
HWND WINAPI GetDlgItem(HWND hwndDlg, int idControl);
void WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL fRepaint);
void WINAPI GetClientRect(HWND hwnd, RECT* lprc);
void WINAPI GetWindowRect(HWND hwnd, RECT* lprc);
void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz);
int WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, int cbMax);
LONG WINAPI GetWindowLong(HWND hwnd, int nOffset);
WORD WINAPI GetWindowWord(HWND hwnd, int nOffset);
void WINAPI ClientToScreen(HWND hwnd, POINT* lppt);
void WINAPI ScreenToClient(HWND hwnd, POINT* lppt);

BOOL WINAPI GetMessage(MSG* lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax);
// Call this before DispatchMessage: it turns key-down messages into WM_CHAR messages, without
// which typed characters never reach the window.
BOOL WINAPI TranslateMessage(const MSG* lpmsg);
// The result is a 32-bit LONG although window procedures return LRESULT, so a pointer may not
// survive it. Use SendMessage when the answer matters.
LONG WINAPI DispatchMessage(const MSG* lpmsg);
LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so anything lParam points to must stay alive until then.
// SendMessage waits for the answer, so a local variable will do there.
BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
LRESULT WINAPI DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam);

// The interval is a 16-bit count of milliseconds, at most 65535. Asking for 70000 would pass 4464.
UINT WINAPI SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc);
BOOL WINAPI KillTimer(HWND hwnd, UINT idTimer);
// The count wraps to 0 after about 49.7 days. Subtract as DWORD to get elapsed time: from
// 0xFFFFFFF0 to 0x00000010 gives 0x20, or 32 ms. Comparing two readings with < fails across the
// wrap.
DWORD WINAPI GetTickCount();

HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetFocus();
HWND WINAPI SetCapture(HWND hwnd);
void WINAPI ReleaseCapture();
HWND WINAPI GetCapture();

// ---------------------------------------------------------------------------------------
// USER: painting

HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT* lpps);
void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* lpps);
HDC WINAPI GetDC(HWND hwnd);
// Pairs with GetDC. A DC from BeginPaint goes back through EndPaint, and one from
// CreateCompatibleDC through DeleteDC.
int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
void WINAPI InvalidateRect(HWND hwnd, const RECT* lprc, BOOL fErase);
void WINAPI ValidateRect(HWND hwnd, const RECT* lprc);
int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
void WINAPI FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
void WINAPI InvertRect(HDC hdc, const RECT* lprc);
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON hicon);
void WINAPI DrawFocusRect(HDC hdc, const RECT* lprc);
int WINAPI DrawText(HDC hdc, LPCSTR lpsz, int cb, RECT* lprc, UINT fuFormat);

// ---------------------------------------------------------------------------------------
// USER: menus, boxes and dialogs

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL fRevert);
HMENU WINAPI GetMenu(HWND hwnd);
BOOL WINAPI AppendMenu(HMENU hmenu, UINT fuFlags, UINT idNewItem, LPCSTR lpNewItem);
int WINAPI GetMenuItemCount(HMENU hmenu);
UINT WINAPI GetMenuItemID(HMENU hmenu, int pos);
int WINAPI GetMenuString(HMENU hmenu, UINT idItem, LPSTR lpsz, int cbMax, UINT fuFlags);

int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle);
void WINAPI MessageBeep(UINT uAlert);

int WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc);
// Sets the value DialogBox will return. The dialog procedure keeps running after this call until
// it returns by itself.
void WINAPI EndDialog(HWND hwndDlg, int nResult);
// Nonzero means the message has already been processed, so the loop must skip TranslateMessage and
// DispatchMessage for it.
BOOL WINAPI IsDialogMessage(HWND hwndDlg, MSG* lpmsg);
HWND WINAPI GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtl, BOOL fPrevious);
LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, int idDlgItem, UINT uMsg, WPARAM wParam,
                                  LPARAM lParam);

int WINAPI SetScrollPos(HWND hwnd, int fnBar, int nPos, BOOL fRedraw);
int WINAPI GetScrollPos(HWND hwnd, int fnBar);
void WINAPI SetScrollRange(HWND hwnd, int fnBar, int nMin, int nMax, BOOL fRedraw);
void WINAPI GetScrollRange(HWND hwnd, int fnBar, int* lpnMin, int* lpnMax);

// ---------------------------------------------------------------------------------------
// USER: cursors, icons, input

HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR pszCursor);
HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR pszIcon);
HCURSOR WINAPI CreateCursor(HINSTANCE hinst, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                            const void* lpvANDplane, const void* lpvXORplane);
BOOL WINAPI DestroyCursor(HCURSOR hcur);
HCURSOR WINAPI SetCursor(HCURSOR hcur);
HCURSOR WINAPI GetCursor();
void WINAPI GetCursorPos(POINT* lppt);
// The signed type makes the key-down test simple: the top bit is set while the key is down, so the
// result is negative. This reads the key now, while GetKeyState reports it as of the last message
// taken from the queue.
int16_t WINAPI GetAsyncKeyState(int vkey);
int16_t WINAPI GetKeyState(int vkey);

// ---------------------------------------------------------------------------------------
// GDI

HGDIOBJ WINAPI GetStockObject(int fnObject);
// Returns the object that was selected before. Keep it and select it back before deleting your own
// object, since an object must not be deleted while a DC still holds it.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj);
BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj);
// Rows in lpvBits are padded to 16-bit words: a one-bit bitmap 20 pixels wide needs 3 bytes a row
// but takes 4.
HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT cbPlanes, UINT cbBits,
                            const void* lpvBits);
// Pass the window's DC, not a new memory DC. A new memory DC holds a one-pixel monochrome bitmap,
// so a bitmap made to match it would be monochrome.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int nWidth, int nHeight);
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
BOOL WINAPI BitBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc,
                   int nXSrc, int nYSrc, DWORD dwRop);
BOOL WINAPI PatBlt(HDC hdc, int nX, int nY, int nWidth, int nHeight, DWORD dwRop);
HPEN WINAPI CreatePen(int fnPenStyle, int nWidth, COLORREF clrref);
HBRUSH WINAPI CreateSolidBrush(COLORREF clrref);
DWORD WINAPI MoveTo(HDC hdc, int nXPos, int nYPos);
// The end point itself is not drawn, but it becomes the current position, so joined lines do not
// paint their shared corner twice.
BOOL WINAPI LineTo(HDC hdc, int nXEnd, int nYEnd);
BOOL WINAPI Rectangle(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF clrref);
COLORREF WINAPI GetBkColor(HDC hdc);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF clrref);
COLORREF WINAPI GetTextColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int fnBkMode);
COLORREF WINAPI SetPixel(HDC hdc, int nXPos, int nYPos, COLORREF clrref);
COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos);
// A positive nHeight is the height of the whole character cell, and a negative one is the
// character height without internal leading. The sign therefore changes the size of the text.
HFONT WINAPI CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight,
                        BYTE fbItalic, BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet,
                        BYTE fbOutputPrecision, BYTE fbClipPrecision, BYTE fbQuality,
                        BYTE fbPitchAndFamily, LPCSTR lpszFace);
BOOL WINAPI TextOut(HDC hdc, int nXStart, int nYStart, LPCSTR lpszString, int cbString);
// Width and height come back packed in one DWORD: LOWORD is the width and HIWORD the height.
DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR lpszString, int cbString);
BOOL WINAPI GetTextMetrics(HDC hdc, TEXTMETRIC* lptm);

// ---------------------------------------------------------------------------------------
// DDEML (client side)

UINT WINAPI DdeInitialize(DWORD* pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
// Call this last, after conversations are disconnected and string handles freed, because those
// calls belong to the instance it closes.
BOOL WINAPI DdeUninitialize(DWORD idInst);
HSZ WINAPI DdeCreateStringHandle(DWORD idInst, LPCSTR psz, int iCodePage);
BOOL WINAPI DdeFreeStringHandle(DWORD idInst, HSZ hsz);
HCONV WINAPI DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, const void* pCC);
BOOL WINAPI DdeDisconnect(HCONV hConv);
HDDEDATA WINAPI DdeClientTransaction(const void* pData, DWORD cbData, HCONV hConv, HSZ hszItem,
                                     UINT wFmt, UINT wType, DWORD dwTimeout, DWORD* pdwResult);
// Reading the error also resets it to DMLERR_NO_ERROR, so store the result if it is needed more
// than once.
UINT WINAPI DdeGetLastError(DWORD idInst);

// ---------------------------------------------------------------------------------------
// The program's entry point, called by the platform's start-up code.

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow);
