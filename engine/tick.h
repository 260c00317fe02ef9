// SPDX-License-Identifier: MIT
/* The cursor half of each timer tick: which standard cursor is on screen, and its next frame. */
#pragma once

#include <cstdint>

#include "platform/win16.h"

extern int16_t iActiveStd;
extern int16_t iFrame;
extern int16_t nFrameCountdown;

void AnimateCursor(void);
void ShowFrame(int16_t iStd);
