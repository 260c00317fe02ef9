/* The settings file TAVIRUNE.DAT: seven little-endian catalogue indices in the Windows directory.
 */
#include "store/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/catalogue.h"
#include "engine/slots.h"

#define CB_RECORD 14
/* Any directory the host can name, its separator, the file name, the temporary suffix and the
   zero; a longer one could not be opened anyway. */
#define CB_DIRECTORY 4096
#define CB_PATHBUF (CB_DIRECTORY + 1 + sizeof(SETTINGS_FILE_NAME) + sizeof(szTempSuffix))

static const char szTempSuffix[] = ".NEW";
static const char szAssertFmt[] = "Expression %s, File %s, Line %d\n";
static const char szAssertExpr[] = "GetWindowsDirectory(pszWindowsDir, _MAX_PATH) != 0";

SETTINGSWRITER lpfnWriteSettings = fwrite;

/* A missing Windows directory leaves nowhere to keep the choices: the program cannot go on. */
[[noreturn]] static void SettingsAssertionFailed(int nLine) {
    char szText[256];

    snprintf(szText, sizeof(szText), szAssertFmt, szAssertExpr, "winapp", nLine);
    MessageBox(0, szText, "ASSERTION FAILED", MB_TASKMODAL | MB_ICONHAND);
    FatalAppExit(0, "ABNORMAL PROGRAM TERMINATION");
}

/* Our hosts give POSIX paths; a directory written with backslashes keeps them. */
BOOL JoinSettingsPath(LPSTR pszPath, size_t cbPath) {
    size_t cch = strlen(pszPath);
    char chSep = strchr(pszPath, '/') != NULL ? '/' : '\\';

    if (cch + 1 + sizeof(SETTINGS_FILE_NAME) > cbPath)
        return FALSE;
    pszPath[cch] = chSep;
    memcpy(pszPath + cch + 1, SETTINGS_FILE_NAME, sizeof(SETTINGS_FILE_NAME));
    return TRUE;
}

/* The file's full path in pszPath, or FALSE when the directory's path is too long to use. */
static BOOL GetSettingsPath(LPSTR pszPath, int nAssertLine) {
    UINT cch;

    cch = GetWindowsDirectory(pszPath, CB_DIRECTORY);
    if (cch == 0)
        SettingsAssertionFailed(nAssertLine);
    /* A result not below the buffer's size is the size it would have needed. */
    if (cch >= CB_DIRECTORY)
        return FALSE;
    return JoinSettingsPath(pszPath, CB_DIRECTORY + 1 + sizeof(SETTINGS_FILE_NAME));
}

void LoadSettings(void) {
    char szPath[CB_PATHBUF];
    BYTE abRecord[CB_RECORD];
    FILE* fp;
    int16_t iStd;
    WORD wAnim;

    if (!GetSettingsPath(szPath, 1169))
        return;
    fp = fopen(szPath, "rb");
    if (fp == NULL)
        return;
    /* A short file leaves the words it does not reach at "(default)". */
    memset(abRecord, 0, sizeof(abRecord));
    fread(abRecord, 1, CB_RECORD, fp);
    fclose(fp);

    for (iStd = 0; iStd < 7; iStd++) {
        wAnim = (WORD)(abRecord[2 * iStd] | (abRecord[2 * iStd + 1] << 8));
        if (wAnim >= NUM_ANIMS)
            wAnim = 0;
        AssignAnimation(iStd, (int16_t)wAnim);
    }
}

/* The record goes to a new file beside the old one, which it replaces only once every byte is
   safely written: a failed save never costs the user the choices already on disk. */
void SaveSettings(void) {
    char szPath[CB_PATHBUF];
    char szTemp[CB_PATHBUF];
    BYTE abRecord[CB_RECORD];
    FILE* fp;
    int16_t iStd;
    BOOL fWritten;

    for (iStd = 0; iStd < 7; iStd++) {
        abRecord[2 * iStd] = LOBYTE((WORD)Slots[iStd].iAnim);
        abRecord[2 * iStd + 1] = HIBYTE((WORD)Slots[iStd].iAnim);
    }

    if (!GetSettingsPath(szPath, 1205))
        return;

    /* A file that cannot be written (read-only) is left as it is, and so is its directory;
       the rename below would otherwise replace it regardless. */
    fp = fopen(szPath, "r+b");
    if (fp != NULL)
        fclose(fp);
    else if (errno != ENOENT)
        return;

    /* The path buffer has room for the suffix after the longest path. */
    strcpy(szTemp, szPath);
    strcat(szTemp, szTempSuffix);
    fp = fopen(szTemp, "wbx");
    if (fp == NULL) {
        /* Only a save cut short by the end of the process leaves one behind. */
        remove(szTemp);
        fp = fopen(szTemp, "wbx");
        if (fp == NULL)
            return;
    }
    fWritten = lpfnWriteSettings(abRecord, 1, CB_RECORD, fp) == CB_RECORD;
    if (fflush(fp) != 0)
        fWritten = FALSE;
    if (fclose(fp) != 0)
        fWritten = FALSE;
    if (!fWritten || rename(szTemp, szPath) != 0)
        remove(szTemp);
}
