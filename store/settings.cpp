// SPDX-License-Identifier: MIT
/* The settings file TAVIRUNE.DAT: seven little-endian catalogue indices in the Windows directory.
 */
#include "store/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/catalogue.h"
#include "engine/slots.h"
#include "store/safefile.h"

#define CB_RECORD 14
/* Any directory the host can name, its separator, the file name and the zero; a longer one
   could not be opened anyway. */
#define CB_DIRECTORY 4096
#define CB_PATHBUF (CB_DIRECTORY + 1 + sizeof(SETTINGS_FILE_NAME))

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
    char szProblem[CB_FILEPROBLEM];
    FILE* fp;
    int16_t iStd;
    WORD wAnim;
    size_t cbRead;
    BOOL fReadFailed;
    int nError;

    if (!GetSettingsPath(szPath, 1169))
        return;
    /* Only a regular file is read, and the open never waits: a FIFO, a device or a directory
       in the file's place reads as a file that cannot be opened. */
    fp = OpenRegularFile(szPath, szProblem);
    if (fp == NULL) {
        if (szProblem[0] != '\0')
            fprintf(stderr, "tavirune: %s %s; the cursors keep their defaults\n", szPath,
                    szProblem);
        return;
    }
    /* A short file leaves the words it does not reach at "(default)". A read that fails is
       no end of the file: what came before the failure is not taken for the whole record, and
       every cursor keeps its default, as for a file that cannot be opened. */
    memset(abRecord, 0, sizeof(abRecord));
    cbRead = fread(abRecord, 1, CB_RECORD, fp);
    fReadFailed = cbRead < CB_RECORD && ferror(fp);
    nError = errno;
    fclose(fp);
    if (fReadFailed) {
        fprintf(stderr, "tavirune: %s cannot be read: %s; the cursors keep their defaults\n",
                szPath, strerror(nError));
        return;
    }

    for (iStd = 0; iStd < 7; iStd++) {
        wAnim = (WORD)(abRecord[2 * iStd] | (abRecord[2 * iStd + 1] << 8));
        if (wAnim >= NUM_ANIMS)
            wAnim = 0;
        AssignAnimation(iStd, (int16_t)wAnim);
    }
}

/* The record replaces the old file only once every byte of it is safely on disk, through any
   link to the file's real place: a failed save never costs the user the choices already kept.
   A save that cannot be made says so once a run, not at every minimise. */
void SaveSettings(void) {
    static BOOL fSaidCannotSave = FALSE;
    char szPath[CB_PATHBUF];
    BYTE abRecord[CB_RECORD];
    static REPLACEMENT Repl;
    char szProblem[CB_FILEPROBLEM];
    FILE* fp;
    int16_t iStd;
    BOOL fWritten;

    for (iStd = 0; iStd < 7; iStd++) {
        abRecord[2 * iStd] = LOBYTE((WORD)Slots[iStd].iAnim);
        abRecord[2 * iStd + 1] = HIBYTE((WORD)Slots[iStd].iAnim);
    }

    if (!GetSettingsPath(szPath, 1205))
        return;

    fp = BeginReplacement(&Repl, szPath, szProblem);
    if (fp != NULL) {
        fWritten = lpfnWriteSettings(abRecord, 1, CB_RECORD, fp) == CB_RECORD;
        if (FinishReplacement(&Repl, fWritten, szProblem))
            return;
    }
    if (!fSaidCannotSave) {
        fSaidCannotSave = TRUE;
        fprintf(stderr, "tavirune: %s %s; the cursor choices are not kept\n", szPath, szProblem);
    }
}
