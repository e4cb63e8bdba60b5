#pragma once
// Resource ids of the program: the main dialog, its controls and the program icon.

#define IDD_CONFIGMANAGER_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_STATIC (-1)
#define IDC_BUTTON_ACTION 3
#define IDC_COMBO_PORT 1068
#define IDC_COMBO_BITRATE 1069
#define IDC_COMBO_EPROMTYPE 1070
#define IDC_EDIT_FILE 1079
#define IDC_RADIO_COPY_SAVE 1080
#define IDC_RADIO_BURN_SLOW 1081
#define IDC_RADIO_MASTER_SAVE 1082
#define IDC_RADIO_BURN_FAST 1083
#define IDC_RADIO_MASTER_COMPARE 1084
#define IDC_RADIO_COPY_COMPARE 1085
#define IDC_RADIO_BLANKCHECK 1086
#define IDC_RADIO_ERASE 1087
#define IDC_STATIC_STATUS 1088

// Beside the dialog's own controls: the action's progress and the chip view.
#define IDC_PROGRESS 1089
#define IDC_STATIC_TIME 1090
#define IDC_BUTTON_VIEW 1091
// The verify box and the file dialog's button.
#define IDC_CHECK_VERIFY 1092
#define IDC_BUTTON_FILE 1093

#define IDD_CHIP_VIEW 103
#define IDC_HEX_VIEW 1100
#define IDC_STATIC_DIFFERENCES 1101
#define IDC_STATIC_CHIP_SUM 1102
#define IDC_STATIC_FILE_SUM 1103
#define IDC_BUTTON_PREVIOUS 1104
#define IDC_BUTTON_NEXT 1105
#define IDC_EDIT_ADDRESS 1106
#define IDC_BUTTON_GOTO 1107
#define IDC_BUTTON_COPY 1108
#define IDC_BUTTON_SAVE_DIFFERENCES 1109
