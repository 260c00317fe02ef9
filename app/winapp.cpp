// SPDX-License-Identifier: MIT
/* The shell: WinMain registers and creates the settings window; MAINWNDPROC routes its
   messages to the cursor engine, the settings window, the settings file and the installer. */
#include "app/winapp.h"

#include "engine/shapes.h"
#include "engine/slots.h"
#include "engine/tick.h"
#include "res/resource.h"
#include "store/install.h"
#include "store/settings.h"
#include "ui/about.h"
#include "ui/controls.h"
#include "ui/pictures.h"

HINSTANCE hInst;

static const char szClassName[] = "TaviRune";
static const char szTitle[] = "Tavirune";

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow) {
    WNDCLASS wc;
    MSG msg;
    HWND hwnd;

    (void)lpszCmdLine;
    // Set before CreateWindow, because WM_CREATE is handled inside that call and the handlers it
    // runs may already need the instance.
    hInst = hInstance;

    /* One copy at a time: bring the running one forward and leave everything else alone. */
    if (hPrevInstance) {
        hwnd = FindWindow(szClassName, szTitle);
        if (hwnd) {
            OpenIcon(hwnd);
            SetActiveWindow(hwnd);
        }
        return 0;
    }

    wc.style = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInst;
    // The icon, the menu and the window class all go by the one name in szClassName, so renaming
    // the class means renaming those two resources as well.
    wc.hIcon = LoadIcon(hInst, szClassName);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    wc.lpszMenuName = szClassName;
    wc.lpszClassName = szClassName;
    RegisterClass(&wc);

    hwnd =
        CreateWindow(szClassName, szTitle, WS_MINIMIZE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                     CW_USEDEFAULT, CW_USEDEFAULT, 350, 349, 0, 0, hInst, NULL);

    // An item added to the system menu reports through WM_SYSCOMMAND, not WM_COMMAND, which is why
    // IDM_SETTINGS is handled there.
    AppendMenu(GetSystemMenu(hwnd, FALSE), MF_STRING, IDM_SETTINGS, "Se&ttings...");

    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);

    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // WM_QUIT ends the loop because GetMessage returns 0 for it; its wParam is the 0 given to
    // PostQuitMessage.
    return msg.wParam;
}

static const char szInstallPrompt[] =
    "This will install Tavirune in your Program Manager's Startup group, so the cursor "
    "changes will take effect automatically when you run Windows.  You can uninstall by "
    "deleting the program item.";

LRESULT CALLBACK MAINWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    FARPROC lpfn;

    switch (msg) {
        case WM_CREATE:
            // The order matters: the shapes are captured before a slot can be changed, the slots
            // are reset before the settings fill them, and the list rows are selected once the
            // settings are in. The timer comes last, so that the first tick finds all of this
            // done.
            CaptureShapes();
            CreateControls(hwnd);
            ResetAllSlots();
            LoadSettings();
            SelectInitialRows();
            if (!SetTimer(hwnd, ID_TIMER, 50, NULL)) {
                MessageBox(hwnd, "Unable to run--no timer resources available", szTitle,
                           MB_OK | MB_ICONSTOP);
                // Returning -1 from WM_CREATE makes CreateWindow destroy the window and return 0.
                return -1;
            }
            return 0;

        case WM_DESTROY:
            // The timer stops first, so that no new tick is raised during the shut-down. The
            // settings are saved before the slots are reset, and the shapes are released only
            // after the slots have let go of them.
            KillTimer(hwnd, ID_TIMER);
            SaveSettings();
            ResetAllSlots();
            ReleaseShapes();
            DeleteObject(hFont);
            PostQuitMessage(0);
            return 0;

        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED)
                SaveSettings();
            return 0;

        case WM_PAINT:
            PaintSettingsWindow(hwnd);
            return 0;

        case WM_CTLCOLOR:
            // The high word of lParam is the kind of control; the brush to paint it with goes back
            // in the low word of the result.
            return MAKELRESULT(SetControlColors((HDC)wParam, HIWORD(lParam)), 0);

        case WM_DRAWITEM:
            DrawCursorItem((const DRAWITEMSTRUCT FAR*)lParam);
            return 1;

        case WM_MEASUREITEM:
            // Windows sends this while an owner-drawn list is being created, that is, from within
            // CreateControls, so it can't count on the later steps of WM_CREATE.
            MeasureCursorItem((MEASUREITEMSTRUCT FAR*)lParam);
            return 1;

        case WM_COMMAND:
            switch (wParam) {
                case ID_OKBUTTON:
                    // CloseWindow minimizes the window rather than destroying it: the program goes
                    // on animating, and the WM_SIZE that follows saves the settings.
                    CloseWindow(hwnd);
                    return 0;

                case IDM_INSTALL:
                    if (MessageBox(hwnd, szInstallPrompt, "Install Tavirune", MB_OKCANCEL) == IDOK)
                        InstallInStartup(hwnd, hInst);
                    return 0;

                case IDM_ABOUT:
                    // The dialog is modal, so DialogBox returns only once it has ended and the
                    // thunk can be freed straight after.
                    lpfn = MakeProcInstance((FARPROC)AboutDlgProc, hInst);
                    DialogBox(hInst, "AboutBox", hwnd, (DLGPROC)lpfn);
                    FreeProcInstance(lpfn);
                    return 0;

                case ID_ANIMLIST:
                    ApplyReplacement();
                    return 0;

                case ID_CURSORLIST:
                    if (HIWORD(lParam) == LBN_SELCHANGE)
                        ShowCursorChoice(hwnd);
                    return 0;
            }
            break;

        case WM_SYSCOMMAND:
            if (wParam == IDM_SETTINGS) {
                OpenIcon(hwnd);
                return 0;
            }
            // Every other system command, such as close or minimize, has to reach DefWindowProc to
            // work.
            break;

        case WM_TIMER:
            // The sample is skipped while the window is an icon; the cursor itself is stepped on
            // every tick.
            if (!IsIconic(hwnd))
                AnimateSample(hwnd);
            AnimateCursor();
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
