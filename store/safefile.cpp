/* Small files read and replaced safely on a POSIX file system. */
#include "store/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

static void SayNotRegular(mode_t mode, LPSTR pszProblem) {
    const char* pszWhat = S_ISFIFO(mode)                   ? "a FIFO"
                          : S_ISDIR(mode)                  ? "a directory"
                          : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                          : S_ISSOCK(mode)                 ? "a socket"
                                                           : "something else";
    snprintf(pszProblem, CB_FILEPROBLEM, "is %s, not a regular file", pszWhat);
}

static void SayFailed(LPCSTR pszWhat, int nError, LPSTR pszProblem) {
    if (nError != 0)
        snprintf(pszProblem, CB_FILEPROBLEM, "%s: %s", pszWhat, strerror(nError));
    else
        snprintf(pszProblem, CB_FILEPROBLEM, "%s", pszWhat);
}

/* The path that the links at pszPath lead to, followed one link at a time, so that a link to
   a file not made yet still leads to where that file will be. A loop, or a path too long, is
   left to the open that follows, which then fails. */
static void ResolveLinks(LPCSTR pszPath, LPSTR pszTarget) {
    char szLink[CB_SAFEPATH];
    struct stat st;
    ssize_t cch;
    char* pszSlash;
    int nHops;

    snprintf(pszTarget, CB_SAFEPATH, "%s", pszPath);
    for (nHops = 0; nHops < 40; nHops++) {
        if (lstat(pszTarget, &st) != 0 || !S_ISLNK(st.st_mode))
            return;
        cch = readlink(pszTarget, szLink, sizeof(szLink) - 1);
        if (cch <= 0)
            return;
        szLink[cch] = '\0';
        pszSlash = strrchr(pszTarget, '/');
        if (szLink[0] == '/' || pszSlash == NULL) {
            snprintf(pszTarget, CB_SAFEPATH, "%s", szLink);
        } else {
            pszSlash[1] = '\0';
            if (strlen(pszTarget) + strlen(szLink) + 1 > CB_SAFEPATH)
                return;
            strcat(pszTarget, szLink);
        }
    }
}

/* A rename is on disk only once the directory that holds the name is. */
static void FlushDirectoryOf(LPCSTR pszPath) {
    char szDir[CB_SAFEPATH];
    char* pszSlash;
    int fd;

    snprintf(szDir, sizeof(szDir), "%s", pszPath);
    pszSlash = strrchr(szDir, '/');
    if (pszSlash == NULL)
        strcpy(szDir, ".");
    else if (pszSlash == szDir)
        szDir[1] = '\0';
    else
        *pszSlash = '\0';
    fd = open(szDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    /* Some file systems cannot flush a directory (EINVAL); the rename stands all the same. */
    fsync(fd);
    close(fd);
}

FILE* OpenRegularFile(LPCSTR pszPath, LPSTR pszProblem) {
    struct stat st;
    FILE* fp;
    int fd;

    pszProblem[0] = '\0';
    /* Looked at before the open, so that nothing else is opened at all: opening some devices
       already does something. */
    if (stat(pszPath, &st) != 0) {
        if (errno != ENOENT)
            SayFailed("cannot be read", errno, pszProblem);
        return NULL;
    }
    if (!S_ISREG(st.st_mode)) {
        SayNotRegular(st.st_mode, pszProblem);
        return NULL;
    }
    /* Without waiting, and checked again on what was opened, for a file swapped in meanwhile. */
    fd = open(pszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            SayFailed("cannot be read", errno, pszProblem);
        return NULL;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SayNotRegular(st.st_mode, pszProblem);
        close(fd);
        return NULL;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fp = fdopen(fd, "rb");
    if (fp == NULL) {
        SayFailed("cannot be read", errno, pszProblem);
        close(fd);
    }
    return fp;
}

static int CreateTemporary(LPCSTR pszTemp) {
    int fd = open(pszTemp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        /* Only a save cut short by the end of the process leaves one behind. */
        unlink(pszTemp);
        fd = open(pszTemp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    return fd;
}

FILE* BeginReplacement(REPLACEMENT* pRepl, LPCSTR pszPath, LPSTR pszProblem) {
    struct stat stOld;
    BOOL fExists;
    int fdTarget = -1;
    int fd;

    pszProblem[0] = '\0';
    pRepl->fp = NULL;
    pRepl->szTemp[0] = '\0';
    ResolveLinks(pszPath, pRepl->szTarget);

    fExists = stat(pRepl->szTarget, &stOld) == 0;
    if (!fExists && errno != ENOENT) {
        SayFailed("cannot be written", errno, pszProblem);
        return NULL;
    }
    if (fExists && !S_ISREG(stOld.st_mode)) {
        SayNotRegular(stOld.st_mode, pszProblem);
        return NULL;
    }
    /* A file that cannot be written (read-only, immutable) keeps its contents: the rename
       would replace it regardless. */
    if (fExists) {
        fdTarget = open(pRepl->szTarget, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fdTarget < 0) {
            SayFailed("cannot be written", errno, pszProblem);
            return NULL;
        }
    }

    snprintf(pRepl->szTemp, sizeof(pRepl->szTemp), "%s%s", pRepl->szTarget, SAFEFILE_TEMP_SUFFIX);
    fd = CreateTemporary(pRepl->szTemp);
    if (fd < 0) {
        if (fdTarget < 0) {
            SayFailed("cannot be created", errno, pszProblem);
            pRepl->szTemp[0] = '\0';
            return NULL;
        }
        /* No room for a new file beside it (a read-only directory), but the file itself can be
           written: in place. */
        pRepl->szTemp[0] = '\0';
        fd = fdTarget;
        fdTarget = -1;
    } else if (fExists) {
        fchmod(fd, stOld.st_mode & 07777);
        /* Only root can give the file back to its owner; anyone else's file is theirs. */
        if (fchown(fd, stOld.st_uid, stOld.st_gid) != 0)
            errno = 0;
    }
    if (fdTarget >= 0)
        close(fdTarget);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    pRepl->fp = fdopen(fd, "wb");
    if (pRepl->fp == NULL) {
        SayFailed("cannot be written", errno, pszProblem);
        close(fd);
        if (pRepl->szTemp[0] != '\0')
            unlink(pRepl->szTemp);
    }
    return pRepl->fp;
}

BOOL FinishReplacement(REPLACEMENT* pRepl, BOOL fWritten, LPSTR pszProblem) {
    FILE* fp = pRepl->fp;
    BOOL fOk;
    off_t cbEnd;
    int nError = 0;
    int fd;

    pszProblem[0] = '\0';
    pRepl->fp = NULL;
    if (fp == NULL) {
        SayFailed("was not opened", 0, pszProblem);
        return FALSE;
    }
    errno = 0;
    fOk = fWritten && fflush(fp) == 0;
    fd = fileno(fp);
    /* In place, a longer old file is cut to the new length. */
    if (fOk && pRepl->szTemp[0] == '\0') {
        cbEnd = lseek(fd, 0, SEEK_CUR);
        fOk = cbEnd >= 0 && ftruncate(fd, cbEnd) == 0;
    }
    fOk = fOk && fsync(fd) == 0;
    if (!fOk)
        nError = errno;
    if (fclose(fp) != 0 && fOk) {
        fOk = FALSE;
        nError = errno;
    }
    if (pRepl->szTemp[0] == '\0') {
        if (!fOk)
            SayFailed("could not be written in place", nError, pszProblem);
        return fOk;
    }
    if (fOk && rename(pRepl->szTemp, pRepl->szTarget) != 0) {
        fOk = FALSE;
        nError = errno;
    }
    if (!fOk) {
        unlink(pRepl->szTemp);
        SayFailed("could not be written", nError, pszProblem);
        return FALSE;
    }
    FlushDirectoryOf(pRepl->szTarget);
    return TRUE;
}
