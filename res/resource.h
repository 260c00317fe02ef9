/* SPDX-License-Identifier: MIT */
/* Identifiers shared by the program and its resource script. */
#pragma once

#define ID_NOTICE 101
#define IDM_INSTALL 103
#define IDM_ABOUT 104
#define ID_ANIMLIST 106
#define ID_LABEL 114
#define ID_CURSORLIST 115
#define ID_OKBUTTON 116
#define ID_TIMER 200
#define IDM_SETTINGS 300
#define ID_REFRESHCURSOR 9999

/* The program's own resource type for the frame pictures of the animations. */
#define RT_ANIMFRAME 777
