// Command and control ids shared by the resources and the program.
#pragma once

// Options menu; they arrive as system commands, so the low four bits are 0.
#define IDM_CONTROLS 3856
#define IDM_COLORS 3872
#define IDM_STAYONTOP 3888
#define IDM_ABOUT 3904

// Private commands to the main window.
#define CMD_RESTART_HISTORY 0x7FFE
#define CMD_RESET_TIMER 0x7FFF

#define SAMPLE_TIMER 1

// Controls dialog
#define IDC_INTERVAL 1014
#define IDC_FSRWARN 1005
#define IDC_LINE 1010
#define IDC_BAR 1011
#define IDC_CONTROLS_OK 1012
#define IDC_GRAPHSELECT 1015
#define IDC_CAPTIONSELECT 1016
#define IDC_CAPTION_LABEL 1033

// Colours dialog
#define IDC_COLOR_OK 1028
#define IDC_PREVIEW 1025
#define IDC_REAR_BAR 1030
#define IDC_FRONT_BAR 1031
#define IDC_FOREGROUND_LABEL 1032

// About box
#define IDC_ABOUT_OK 1029
