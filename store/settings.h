// SPDX-License-Identifier: MIT
/* The settings file: each standard cursor's animation, kept between runs. */
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/win16.h"

#define SETTINGS_FILE_NAME "TAVIRUNE.DAT"

void LoadSettings(void);
void SaveSettings(void);

/* Appends the file name to the Windows directory in pszPath, with the separator that the
   directory's own form uses; FALSE, leaving pszPath alone, when the result would not fit. */
BOOL JoinSettingsPath(LPSTR pszPath, size_t cbPath);

/* How SaveSettings writes the record into its new file; fwrite unless a test replaces it. */
typedef size_t (*SETTINGSWRITER)(const void* lpBuffer, size_t cbSize, size_t nCount, FILE* fp);
extern SETTINGSWRITER lpfnWriteSettings;
