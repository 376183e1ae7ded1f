#pragma once
// The 休日 dialog of the tools menu: the program-wide business-day calendar
// from template IDD_BUSINESS_DAYS. OK puts it in the store and writes the
// save file's header and calendar (not the form's unsaved edits); キャンセル
// leaves both as they were.

#include <windows.h>

#include <cstdint>
#include <string>

#include "ZendrikVersion.h"

class DialogRunner;
class MessageBoxes;
class SettingsStore;

class BusinessDaysDialog {
 public:
  enum : int { templateId = 1290 };
  static constexpr const char* MessageCaption = ZENDRIK_PRODUCT;
  static constexpr const char* BadDate =
      "日付が正しくありません。2027/08/11 のように入力してください";
  static constexpr const char* BadRange = "終了日が開始日より前です";
  static constexpr const char* DateNotAdded =
      "追加されていない日付があります。「追加」を押すか、消してください";

  // Runs the dialog modally, owned by owner: IDOK once the calendar is
  // stored (or was left unchanged), IDCANCEL, or -1 when it could not be
  // created.
  static INT_PTR run(DialogRunner& runner, HINSTANCE module, HWND owner, SettingsStore& store,
                     MessageBoxes& boxes);

  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // A date as typed: yyyy/m/d (or with '-' or '.', or eight digits), full-width
  // digits and slash taken as their ASCII ones; 0 when it names no day.
  static int32_t parseDate(const std::string& text);
  // yyyy/mm/dd.
  static std::string dateText(int32_t date);
};
