/* The settings file: each standard cursor's animation, kept between runs. */
#pragma once

#include "platform/win16.h"

#define SETTINGS_FILE_NAME "TAVIRUNE.DAT"

void LoadSettings(void);
void SaveSettings(void);
