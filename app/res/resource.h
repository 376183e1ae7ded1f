#pragma once
// Resource ids of zendrik.exe. The icon "IDI_ICON" and the menu
// "PALLOX_IDR_PMENU" are named resources, so they have no number here.

// Tray menu, the first submenu of "PALLOX_IDR_PMENU".
#define IDM_RESTORE 1271
#define IDM_EXIT 1240

// Server settings dialog.
#define IDD_SERVER_SETTINGS 1241
#define IDC_POP_BEFORE_SMTP 1002
#define IDC_MAIL_ADDRESS 1004
#define IDC_USER_NAME 1005
#define IDC_SMTP_SERVER 1006
#define IDC_POP_SERVER 1007
#define IDC_SMTP_PORT 1008
#define IDC_CHECK_INTERVAL 1009
#define IDC_POP_PORT 1010
#define IDC_POP_ACCOUNT 1011
#define IDC_POP_PASSWORD 1012
#define IDC_LOG_LEVEL 1014
#define IDC_CHECK_INTERVAL_SPIN 1015
#define IDC_LOG_LEVEL_SPIN 1016

// Version dialog (filled in by pimbrel's qorShowVersionDialog).
#define IDD_VERSION 2118
#define IDC_VERSION_NAME 2110
#define IDC_VERSION_NUMBER 2111
#define IDC_VERSION_ICON 2112
#define IDC_VERSION_COPYRIGHT 2116
#define IDC_VERSION_LINK 2117

// Menu bar, ツール: the next send of every setting.
#define IDM_SEND_PLAN 1272

// Start with Windows: a check item of the tools menu and the tray menu.
#define IDM_AUTOSTART 1280
