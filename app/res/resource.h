#pragma once
// Resource ids of zendrik.exe. The icon "IDI_ICON" and the menu
// "PALLOX_IDR_PMENU" are named resources, so they have no number here.

// Main window: its timers and the message the tray icon sends it.
#define IDT_SCHEDULE 1030
#define IDT_NEXT_SEND 1031  // one shot, for the minute the next mail is due
#define WM_TRAY_ICON 1270

// Menu bar of the main window; IDM_EXIT and IDM_RESTORE are also the tray
// menu's, the first submenu of "PALLOX_IDR_PMENU".
#define IDM_NEW_LIST 1231
#define IDM_RESTORE_SAVED 1232
#define IDM_SAVE 1233
#define IDM_VERSION 1235
#define IDM_OPTIONS 1236
#define IDM_EXIT 1240
#define IDM_OPEN_LOG 1254
#define IDM_RESTORE 1271

// Form of the main window.
#define IDC_ENABLE 1000
#define IDC_TO 1201
#define IDC_CC 1202
#define IDC_SUBJECT 1203
#define IDC_CLEAR_BUTTON 1204
#define IDC_BODY 1205
#define IDC_OK_BUTTON 1206
#define IDC_CANCEL_BUTTON 1207
#define IDC_SUBMIT_BUTTON 1208
#define IDC_START_YEAR 1211  // month and day follow
#define IDC_END_YEAR 1215    // month and day follow
#define IDC_SETTING_NAME 1218
#define IDC_SELECTOR 1219
#define IDC_SEND_HOUR 1220
#define IDC_SEND_MINUTE 1221
#define IDC_EXEC_SEND 1222
#define IDC_OPERATION 1223
#define IDC_HOLIDAY_RULE 1224
#define IDC_EVERY_WEEKS 1225
#define IDC_LATE_LIMIT 1226
#define IDC_BCC 1227
#define IDC_ATTACHMENTS 1228    // the list of files
#define IDC_ATTACH_ADD 1229     // 追加...
#define IDC_ATTACH_REMOVE 1230  // 削除
#define IDC_LABEL 1025          // every label of the form
#define IDC_WEEK_FIRST 1400     // Sunday; the other six follow
#define IDC_DAY_FIRST 1410      // day 1; the other thirty follow
#define IDC_LAST_DAY 1441       // 末日, after day 31
#define IDC_MONTH_FIRST 1450    // January; the other eleven follow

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
#define IDC_SMTP_SECURITY 1017
#define IDC_SMTP_AUTH 1018
#define IDC_SMTP_USER 1019
#define IDC_SMTP_PASSWORD 1020
#define IDC_RETRY_FAILED 1021
// Signing in with a provider (IDC_SMTP_AUTH is the 認証方式 list).
#define IDC_OAUTH_CLIENT_ID 1030
#define IDC_OAUTH_TENANT 1031
#define IDC_OAUTH_SECRET 1032
#define IDC_OAUTH_SIGN_IN 1033
#define IDC_OAUTH_SIGN_OUT 1034
#define IDC_OAUTH_STATUS 1035
#define IDC_OAUTH_ADDRESS 1036
#define IDC_OAUTH_COPY 1037
#define IDC_OAUTH_CANCEL 1038

// Version dialog (filled in by pimbrel's qorShowVersionDialog).
#define IDD_VERSION 2118
#define IDC_VERSION_NAME 2110
#define IDC_VERSION_NUMBER 2111
#define IDC_VERSION_ICON 2112
#define IDC_VERSION_COPYRIGHT 2116
#define IDC_VERSION_LINK 2117

// Menu bar, ツール, and the tray menu: the 送信予定 window.
#define IDM_SEND_PLAN 1272

// The 送信予定 window (SendPlanWindow); its 閉じる is IDCANCEL, so Esc closes.
#define IDC_PLAN_CALENDAR 1500
#define IDC_PLAN_SPAN 1501  // 次の30日間: no day chosen
#define IDC_PLAN_HEADING 1502
#define IDC_PLAN_LIST 1503
#define IDC_PLAN_NEVER_LABEL 1504
#define IDC_PLAN_NEVER 1505
#define IDC_PLAN_SKIP 1506
#define IDC_PLAN_UNDO 1507
#define IDC_PLAN_SEND_NOW 1508

// Start with Windows: a check item of the tools menu and the tray menu.
#define IDM_AUTOSTART 1280

// Menu bar, ツール: the business-day calendar and its dialog.
#define IDM_BUSINESS_DAYS 1273
#define IDM_MANUAL 1274  // ヘルプ → 使い方, F1 and the tray menu
#define IDD_BUSINESS_DAYS 1290
#define IDC_BD_SATURDAY 1291
#define IDC_BD_SUNDAY 1292
#define IDC_BD_NATIONAL 1293
#define IDC_BD_YEAR_END 1294
#define IDC_BD_COMPANY_LIST 1300
#define IDC_BD_COMPANY_FROM 1301
#define IDC_BD_COMPANY_TO 1302
#define IDC_BD_COMPANY_ADD 1303
#define IDC_BD_COMPANY_DELETE 1304
#define IDC_BD_EXTRA_LIST 1310
#define IDC_BD_EXTRA_DATE 1311
#define IDC_BD_EXTRA_ADD 1313
#define IDC_BD_EXTRA_DELETE 1314
#define IDC_BD_NOT_LIST 1320
#define IDC_BD_NOT_DATE 1321
#define IDC_BD_NOT_ADD 1323
#define IDC_BD_NOT_DELETE 1324
