// SPDX-License-Identifier: MIT
// Installation of the program into Program Manager's Startup group, by a DDE conversation.
#include "store/install.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/winapp.h"

// The longest path the host allows, its zero included, so that any module path fits.
#define CB_MODULEPATH 4096
#define CB_COMMAND 160
// The AddItem command: its own 30 characters, the path, two quotes when the path needs them
// and the two zero bytes that are sent after the text.
#define CB_ADDITEMCMD (CB_MODULEPATH + 30 + 2 + 2)

#define DDE_TIMEOUT 60111L

// Characters that would split or end an argument of an execute command if left bare.
#define SZ_SYNTAXCHARS "(),[] "

static char szModulePath[CB_MODULEPATH];
static char szCreateGroupCmd[CB_COMMAND];
static char szShowGroupCmd[CB_COMMAND];
static char szAddItemCmd[CB_ADDITEMCMD];

static const char szCaption[] = "Install Tavirune";
static const char szProgman[] = "PROGMAN";
static const char szCreateGroupText[] = "[CreateGroup(\"Startup\")]";
static const char szShowGroupText[] = "[ShowGroup(\"Startup\",1)]";
static const char szAddItemFmt[] = "[AddItem(%s,\"Tavirune\",,,,,,,1)]";
static const char szAddItemQuotedFmt[] = "[AddItem(\"%s\",\"Tavirune\",,,,,,,1)]";

// Sends one command. The length counts the text's zero and the zero after it, which
// Program Manager has always been given.
static BOOL SendCommand(HCONV hConv, LPSTR lpszCmd) {
    return DdeClientTransaction((LPBYTE)lpszCmd, (DWORD)(strlen(lpszCmd) + 2), hConv, 0L, CF_TEXT,
                                XTYP_EXECUTE, DDE_TIMEOUT, NULL) != 0;
}

static void InstallError(HWND hwnd, LPCSTR lpszText) {
    MessageBox(hwnd, lpszText, szCaption, MB_ICONHAND);
}

void InstallInStartup(HWND hwnd, HINSTANCE hInstance) {
    DWORD idInst;
    HSZ hszService;
    HSZ hszTopic;
    HCONV hConv;
    FARPROC lpfnDdeProc;

    GetModuleFileName(hInstance, szModulePath, sizeof(szModulePath));

    memset(szCreateGroupCmd, 0, sizeof(szCreateGroupCmd));
    memset(szShowGroupCmd, 0, sizeof(szShowGroupCmd));
    memset(szAddItemCmd, 0, sizeof(szAddItemCmd));
    snprintf(szCreateGroupCmd, sizeof(szCreateGroupCmd), "%s", szCreateGroupText);
    snprintf(szShowGroupCmd, sizeof(szShowGroupCmd), "%s", szShowGroupText);

    // A quoted argument ends at the next quote, with no way to escape one, so a path that
    // holds a quote cannot be sent at all.
    if (strchr(szModulePath, '"') != NULL) {
        InstallError(hwnd, "Unable to install");
        return;
    }
    // A path with a character of the command syntax is quoted, or Program Manager would
    // read it as several arguments or a broken command. Plain paths go as they are.
    snprintf(szAddItemCmd, sizeof(szAddItemCmd),
             strpbrk(szModulePath, SZ_SYNTAXCHARS) != NULL ? szAddItemQuotedFmt : szAddItemFmt,
             szModulePath);

    idInst = 0L;
    lpfnDdeProc = MakeProcInstance((FARPROC)DdeCallback, hInst);
    if (DdeInitialize(&idInst, (PFNCALLBACK)lpfnDdeProc, APPCMD_CLIENTONLY, 0L) !=
        DMLERR_NO_ERROR) {
        FreeProcInstance(lpfnDdeProc);
        return;
    }

    // DdeUninitialize frees both string handles; they are not freed one by one.
    hszService = DdeCreateStringHandle(idInst, szProgman, CP_WINANSI);
    hszTopic = DdeCreateStringHandle(idInst, szProgman, CP_WINANSI);
    hConv = DdeConnect(idInst, hszService, hszTopic, NULL);
    if (hConv == 0) {
        InstallError(hwnd, "Unable to install, error 0");
    } else {
        // A group that could not be made or shown may exist already, so go on to the item.
        if (!SendCommand(hConv, szCreateGroupCmd))
            InstallError(hwnd, "Unable to install, error 1");
        if (!SendCommand(hConv, szShowGroupCmd))
            InstallError(hwnd, "Unable to install, error 2");
        if (!SendCommand(hConv, szAddItemCmd))
            InstallError(hwnd, "Unable to install");
        DdeDisconnect(hConv);
    }
    DdeUninitialize(idInst);
    FreeProcInstance(lpfnDdeProc);
}

// The conversation needs nothing from its callback: every transaction is synchronous.
HDDEDATA CALLBACK DdeCallback(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2,
                              HDDEDATA hData, DWORD dwData1, DWORD dwData2) {
    (void)wType;
    (void)wFmt;
    (void)hConv;
    (void)hsz1;
    (void)hsz2;
    (void)hData;
    (void)dwData1;
    (void)dwData2;
    return (HDDEDATA)0;
}
