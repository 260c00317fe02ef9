// SPDX-License-Identifier: MIT
/* Small files read and replaced safely: nothing but a regular file is ever read, a read never
   waits, and a replacement never leaves less than the old contents. */
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/win16.h"

/* Room for why a file could not be used: "is a FIFO, not a regular file". */
#define CB_FILEPROBLEM 160
/* Room for a target's path; and the suffix of the temporary file beside it. */
#define CB_SAFEPATH 4200
#define SAFEFILE_TEMP_SUFFIX ".NEW"

/* A binary read stream ("rb") on the path when it names, through any links, a regular file.
   The open cannot wait (a FIFO without a writer), and nothing else is opened at all (a device,
   a socket, a directory). NULL otherwise, with pszProblem (CB_FILEPROBLEM bytes) saying why
   when the path is there but cannot be read, and empty when there is no such file. */
FILE* OpenRegularFile(LPCSTR pszPath, LPSTR pszProblem);

/* New contents for a small file, through any links to their target (the links stay links; a
   chain of more than 40, which the system would not follow, is refused): normally a temporary
   file beside the target, flushed to disk, given the old file's permission bits and renamed
   over it, the directory flushed after the rename; when no file can be made beside the target
   (a read-only directory) but the target can be read and written, the target itself: the new
   contents are gathered in memory and written over the old ones only once whole, the file cut
   to length and flushed to disk, and the old contents put back should that write fail. A
   target that is there but is no regular file, or cannot be written, is left alone. */
typedef struct tagREPLACEMENT {
    FILE* fp;
    char szTarget[CB_SAFEPATH];
    char szTemp[CB_SAFEPATH + sizeof(SAFEFILE_TEMP_SUFFIX)]; /* empty when writing in place */
    int fdInPlace;   /* the target when writing in place, -1 otherwise */
    char* pbInPlace; /* the new contents gathered for it (fp writes here) */
    size_t cbInPlace;
} REPLACEMENT;

/* The stream that takes the new contents, or NULL with pszProblem saying why. */
FILE* BeginReplacement(REPLACEMENT* pRepl, LPCSTR pszPath, LPSTR pszProblem);
/* Ends the replacement; fWritten says whether every byte went into the stream. TRUE once the
   new contents are on disk under the target's name; otherwise pszProblem says why. */
BOOL FinishReplacement(REPLACEMENT* pRepl, BOOL fWritten, LPSTR pszProblem);
