// SPDX-License-Identifier: MIT
/* Small files read and replaced safely on a POSIX file system. */
#include "store/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

/* The most links the kernel follows on the way to a file; one more and an open fails. */
#define MAX_LINK_HOPS 40
/* The largest old file that a write in place can put back when the write fails. */
#define CB_INPLACE_MAX 65536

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
   a file not made yet still leads to where that file will be. A chain longer than the kernel
   follows is refused as an open would refuse it (ELOOP): cut short, its last link would be
   replaced by a file. FALSE, with pszProblem saying why, when the links cannot be followed. */
static BOOL ResolveLinks(LPCSTR pszPath, LPSTR pszTarget, LPSTR pszProblem) {
    char szLink[CB_SAFEPATH];
    struct stat st;
    ssize_t cch;
    char* pszSlash;
    int nHops;

    snprintf(pszTarget, CB_SAFEPATH, "%s", pszPath);
    for (nHops = 0;; nHops++) {
        if (lstat(pszTarget, &st) != 0 || !S_ISLNK(st.st_mode))
            return TRUE;
        if (nHops == MAX_LINK_HOPS) {
            snprintf(pszProblem, CB_FILEPROBLEM, "leads through more than %d symbolic links",
                     MAX_LINK_HOPS);
            return FALSE;
        }
        cch = readlink(pszTarget, szLink, sizeof(szLink) - 1);
        if (cch <= 0) {
            SayFailed("cannot be written", cch < 0 ? errno : ENOENT, pszProblem);
            return FALSE;
        }
        szLink[cch] = '\0';
        pszSlash = strrchr(pszTarget, '/');
        if (szLink[0] == '/' || pszSlash == NULL) {
            snprintf(pszTarget, CB_SAFEPATH, "%s", szLink);
        } else {
            if ((size_t)(pszSlash + 1 - pszTarget) + strlen(szLink) + 1 > CB_SAFEPATH) {
                SayFailed("cannot be written", ENAMETOOLONG, pszProblem);
                return FALSE;
            }
            strcpy(pszSlash + 1, szLink);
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
    pRepl->fdInPlace = -1;
    pRepl->pbInPlace = NULL;
    pRepl->cbInPlace = 0;
    if (!ResolveLinks(pszPath, pRepl->szTarget, pszProblem))
        return NULL;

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
        fdTarget = open(pRepl->szTarget, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fdTarget < 0 && errno == EACCES)
            fdTarget = open(pRepl->szTarget, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fdTarget < 0) {
            SayFailed("cannot be written", errno, pszProblem);
            return NULL;
        }
    }

    snprintf(pRepl->szTemp, sizeof(pRepl->szTemp), "%s%s", pRepl->szTarget, SAFEFILE_TEMP_SUFFIX);
    fd = CreateTemporary(pRepl->szTemp);
    if (fd < 0) {
        pRepl->szTemp[0] = '\0';
        if (fdTarget < 0) {
            SayFailed("cannot be created", errno, pszProblem);
            return NULL;
        }
        /* No room for a new file beside it (a read-only directory), but the file itself can be
           written: in place. The new contents gather in memory and reach the file only whole,
           in FinishReplacement, so that a write that fails on the way leaves it untouched; the
           old contents are read first, to be put back should that write fail. */
        if ((fcntl(fdTarget, F_GETFL) & O_ACCMODE) != O_RDWR) {
            SayFailed("cannot be written in place", EACCES, pszProblem);
            close(fdTarget);
            return NULL;
        }
        pRepl->fdInPlace = fdTarget;
        pRepl->fp = open_memstream(&pRepl->pbInPlace, &pRepl->cbInPlace);
        if (pRepl->fp == NULL) {
            SayFailed("cannot be written", errno, pszProblem);
            close(fdTarget);
            pRepl->fdInPlace = -1;
        }
        return pRepl->fp;
    }
    if (fExists) {
        fchmod(fd, stOld.st_mode & 07777);
        /* Only root can give the file back to its owner; anyone else's file is theirs. */
        if (fchown(fd, stOld.st_uid, stOld.st_gid) != 0)
            errno = 0;
    }
    if (fdTarget >= 0)
        close(fdTarget);
    pRepl->fp = fdopen(fd, "wb");
    if (pRepl->fp == NULL) {
        SayFailed("cannot be written", errno, pszProblem);
        close(fd);
        unlink(pRepl->szTemp);
    }
    return pRepl->fp;
}

/* Reads exactly cb bytes at the start of the file; FALSE with errno set otherwise. */
static BOOL ReadAt(int fd, BYTE* pb, size_t cb) {
    size_t cbDone = 0;
    ssize_t cch;

    while (cbDone < cb) {
        cch = pread(fd, pb + cbDone, cb - cbDone, (off_t)cbDone);
        if (cch < 0 && errno == EINTR)
            continue;
        if (cch <= 0) {
            if (cch == 0)
                errno = EIO;
            return FALSE;
        }
        cbDone += (size_t)cch;
    }
    return TRUE;
}

/* Writes all cb bytes at the start of the file; FALSE with errno set otherwise. */
static BOOL WriteAt(int fd, const BYTE* pb, size_t cb) {
    size_t cbDone = 0;
    ssize_t cch;

    while (cbDone < cb) {
        cch = pwrite(fd, pb + cbDone, cb - cbDone, (off_t)cbDone);
        if (cch < 0 && errno == EINTR)
            continue;
        if (cch <= 0) {
            if (cch == 0)
                errno = ENOSPC;
            return FALSE;
        }
        cbDone += (size_t)cch;
    }
    return TRUE;
}

/* The new contents over the old ones in the file itself, cut to length and flushed to disk.
   The old contents are read first: a write that fails part of the way (a full disk, a file
   size limit) puts them back, so that the file holds either the new contents or the old.
   FALSE with *pnError set when the new contents are not on disk. */
static BOOL WriteInPlace(int fd, const BYTE* pbNew, size_t cbNew, int* pnError) {
    struct stat st;
    BYTE* pbOld;
    size_t cbOld;
    BOOL fOk;

    if (fstat(fd, &st) != 0) {
        *pnError = errno;
        return FALSE;
    }
    if (st.st_size > CB_INPLACE_MAX) {
        *pnError = EFBIG;
        return FALSE;
    }
    cbOld = (size_t)st.st_size;
    pbOld = (BYTE*)malloc(cbOld + 1);
    if (pbOld == NULL || !ReadAt(fd, pbOld, cbOld)) {
        *pnError = pbOld == NULL ? ENOMEM : errno;
        free(pbOld);
        return FALSE;
    }
    fOk = WriteAt(fd, pbNew, cbNew) && ftruncate(fd, (off_t)cbNew) == 0 && fsync(fd) == 0;
    if (!fOk) {
        *pnError = errno;
        /* Overwriting blocks the file already has needs no new room on the disk. */
        WriteAt(fd, pbOld, cbOld);
        if (ftruncate(fd, (off_t)cbOld) == 0)
            fsync(fd);
    }
    free(pbOld);
    return fOk;
}

BOOL FinishReplacement(REPLACEMENT* pRepl, BOOL fWritten, LPSTR pszProblem) {
    FILE* fp = pRepl->fp;
    BOOL fOk;
    int nError = 0;

    pszProblem[0] = '\0';
    pRepl->fp = NULL;
    if (fp == NULL) {
        SayFailed("was not opened", 0, pszProblem);
        return FALSE;
    }
    errno = 0;
    if (pRepl->fdInPlace >= 0) {
        /* Only a record that went whole into memory goes to the file. */
        fOk = fclose(fp) == 0 && fWritten;
        if (fOk)
            fOk = WriteInPlace(pRepl->fdInPlace, (const BYTE*)pRepl->pbInPlace, pRepl->cbInPlace,
                               &nError);
        else
            nError = errno;
        close(pRepl->fdInPlace);
        pRepl->fdInPlace = -1;
        free(pRepl->pbInPlace);
        pRepl->pbInPlace = NULL;
        if (!fOk)
            SayFailed("could not be written in place", nError, pszProblem);
        return fOk;
    }
    fOk = fWritten && fflush(fp) == 0 && fsync(fileno(fp)) == 0;
    if (!fOk)
        nError = errno;
    if (fclose(fp) != 0 && fOk) {
        fOk = FALSE;
        nError = errno;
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
