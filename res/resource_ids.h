// Numeric ids of the program's resources, controls, commands and timers.
// Shared by the resource script and the code, so only #define lines here.
#pragma once

#define IDC_STATIC (-1)

// Dialogs.
#define IDD_ABOUTBOX 100
#define IDD_MAIN 102
#define IDD_OPTIONS 130

// Menus.
#define IDR_MAINMENU 129
#define IDR_TRAYMENU 137

// Icons.
#define IDI_MAINICON 128
#define IDI_PLAYSOUND 133
#define IDI_BROWSE 134

// Main window controls.
#define IDC_AUTOPLAY 1003
#define IDC_SHOWHINT 1004
#define IDC_PLAYHINT 1005
#define IDC_COLLAPSE 1006
#define IDC_DISPLAY 1009
#define IDC_CORNER 1010
#define IDC_TEST 1011

// About box controls.
#define IDC_ABOUT_ICON 1061
#define IDC_ABOUT_TITLE 1064
#define IDC_ABOUT_WEBSITE 1062
#define IDC_ABOUT_CONTACT 1063
#define IDC_ABOUT_COPYING 1000
#define IDC_ABOUT_TRADEMARKS 999

// Options dialog controls.
#define IDC_SPEED_GROUP 1012
#define IDC_SPEED 1013
#define IDC_MODE_NORMAL 1014
#define IDC_MODE_HIGHSCORE 1015
// Play strength: quick (one ply), look ahead, deepest (the sampled search);
// one range for CheckRadioButton.
#define IDC_LOOKAHEAD 1016
#define IDC_QUICK 1017
#define IDC_DEEPEST 1018
#define IDC_PLAYSOUND 1036
#define IDC_BROWSE 1037
#define IDC_SOUNDFILE 1040
#define IDC_PLAYTIME 1041
#define IDC_PLAYAGAIN 1042
#define IDC_ALWAYSONTOP 1043
#define IDC_ALWAYSHINT 1044
#define IDC_SOUNDONSTART 1047
#define IDC_DEFAULT 1161
#define IDC_MINIMIZETOTRAY 1263

// Menu commands.
#define ID_PROGRAM_OPTIONS 32771
#define ID_REQUEST_FEATURE 32772
#define ID_ABOUT 32774
#define ID_WEBSITE 32775
#define ID_BUG_REPORT 32777
#define ID_ROOM_POGO 32778
#define ID_INSTRUCTIONS 32781
#define ID_TRAY_RESTORE 32789
#define ID_TRAY_OPTIONS 32791
#define ID_APP_EXIT 57665

// Main window timer of its own (the play cycle's are 104 to 112).
#define IDT_MINIMIZE_TO_TRAY 103

// Tray icon.
#define WM_TRAY_CALLBACK (0x0400 + 25)
#define TRAY_ICON_ID 1

// Bug report and instructions windows.
#define IDD_BUGREPORT 140
#define IDD_INSTRUCTIONS 141
#define IDC_BR_TEXT 1070
#define IDC_BR_RESULT 1071
#define IDC_BR_SAVE 1072
#define IDC_HELP_TEXT 1075
