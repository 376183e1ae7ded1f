/*
 * Runs the business-day calendar dialog on a copy of the store's calendar that lives in a Session
 * for the whole modal run. initDialog fills the check boxes and the three lists from that copy.
 * The add and remove buttons change the copy and the list boxes together, so a list index always
 * names the same element of its vector. OK refuses while a date box still holds text, then reads
 * the check boxes and hands the copy to the store and the save file only when it differs from what
 * is stored; a failed save puts the old calendar back. parseDate and dateText convert between
 * typed text and yyyymmdd integers.
 */
#include "ui/BusinessDaysDialog.h"

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <vector>

#include "platform/MessageBoxes.h"
#include "res/resource.h"
#include "settings/BusinessDays.h"
#include "settings/SettingsStore.h"
#include "ui/DialogRunner.h"
#include "ui/WindowText.h"

namespace {

// What one run works on: the calendar as edited, stored only at OK.
struct Session {
  SettingsStore& store;
  MessageBoxes& boxes;
  // The calendar being edited, copied from the store in run; adds and removes change only this
  // copy until ok hands it over.
  BusinessDays days;
};

// The single-date lists of the dialog, with the calendar's list each shows.
struct DateList {
  int list, edit, add, remove;
  // Pointer to the member vector this list edits, so initDialog, addDate and removeSelected handle
  // both single-date lists with the same code.
  std::vector<int32_t> BusinessDays::*dates;
};
const DateList kDateLists[2] = {
    {IDC_BD_EXTRA_LIST, IDC_BD_EXTRA_DATE, IDC_BD_EXTRA_ADD, IDC_BD_EXTRA_DELETE,
     &BusinessDays::extraHolidays},
    {IDC_BD_NOT_LIST, IDC_BD_NOT_DATE, IDC_BD_NOT_ADD, IDC_BD_NOT_DELETE,
     &BusinessDays::notHolidays},
};

// Character limit that initDialog sets on all four date boxes.
const int kDateLimit = 20;

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; parseDate checks this before calling.
  return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

// Full-width digits and separators (code page 932) as their ASCII ones.
std::string narrowed(const std::string& text) {
  // Each byte is read as a possible lead byte with the next as its trail; at the end the trail
  // reads as 0, so a lone last byte is copied as it is. Spaces are dropped, so "2027 / 8 / 11"
  // narrows to "2027/8/11".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const unsigned char trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) {
      out += char('0' + (trail - 0x4F));
      // Skips the trail byte that was just consumed.
      ++i;
    } else if (lead == 0x81 && (trail == 0x5E || trail == 0x7C || trail == 0x44)) {
      out += '/';  // ／ － ．
      ++i;
    } else if (lead == ' ') {
      continue;
    } else {
      out += char(lead);
    }
  }
  return out;
}

std::string itemText(HWND dialog, int id) { return WindowText::item(dialog, id); }

std::string rangeText(const BusinessDays::Range& range) {
  // A one-day range shows as one date; a longer one as "2027/08/11〜2027/08/13".
  if (range.last == range.first) return BusinessDaysDialog::dateText(range.first);
  return BusinessDaysDialog::dateText(range.first) + "〜" +
         BusinessDaysDialog::dateText(range.last);
}

void addItem(HWND dialog, int list, const std::string& text) {
  // Items are appended in vector order; removeSelected and the select calls rely on a list index
  // naming the same vector element.
  WindowText::send(GetDlgItem(dialog, list), LB_ADDSTRING, 0, text.c_str());
}

void selectItem(HWND dialog, int list, int index) {
  SendDlgItemMessageW(dialog, list, LB_SETCURSEL, WPARAM(index), 0);
}

void check(HWND dialog, int id, bool on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void initDialog(HWND dialog, const BusinessDays& days) {
  check(dialog, IDC_BD_SATURDAY, days.saturday);
  check(dialog, IDC_BD_SUNDAY, days.sunday);
  check(dialog, IDC_BD_NATIONAL, days.nationalHolidays);
  check(dialog, IDC_BD_YEAR_END, days.yearEnd);
  for (const BusinessDays::Range& range : days.companyHolidays)
    addItem(dialog, IDC_BD_COMPANY_LIST, rangeText(range));
  for (const DateList& list : kDateLists) {
    for (int32_t date : days.*list.dates)
      addItem(dialog, list.list, BusinessDaysDialog::dateText(date));
    SendDlgItemMessageW(dialog, list.edit, EM_LIMITTEXT, kDateLimit, 0);
  }
  SendDlgItemMessageW(dialog, IDC_BD_COMPANY_FROM, EM_LIMITTEXT, kDateLimit, 0);
  SendDlgItemMessageW(dialog, IDC_BD_COMPANY_TO, EM_LIMITTEXT, kDateLimit, 0);
}

void refuse(HWND dialog, Session& session, const char* text, int focusId) {
  // The dialog stays open and focus goes back to the box to correct.
  session.boxes.show(dialog, text, BusinessDaysDialog::MessageCaption,
                     MessageBoxes::Ok | MessageBoxes::IconExclamation);
  SetFocus(GetDlgItem(dialog, focusId));
}

void addCompanyHoliday(HWND dialog, Session& session) {
  const int32_t first = BusinessDaysDialog::parseDate(itemText(dialog, IDC_BD_COMPANY_FROM));
  // parseDate gives 0 for bad text, so an empty start box is refused here too.
  if (first == 0) return refuse(dialog, session, BusinessDaysDialog::BadDate, IDC_BD_COMPANY_FROM);
  const std::string toText = itemText(dialog, IDC_BD_COMPANY_TO);
  // An empty end makes a single day.
  const int32_t last = toText.empty() ? first : BusinessDaysDialog::parseDate(toText);
  if (last == 0) return refuse(dialog, session, BusinessDaysDialog::BadDate, IDC_BD_COMPANY_TO);
  // Equal dates pass and make a single day; only an end before the start is refused. Comparing
  // works because yyyymmdd integers sort like dates.
  if (last < first) return refuse(dialog, session, BusinessDaysDialog::BadRange, IDC_BD_COMPANY_TO);

  std::vector<BusinessDays::Range>& ranges = session.days.companyHolidays;
  const BusinessDays::Range range{first, last};
  // An identical range is not added twice; the one already present is selected instead.
  auto found = std::find(ranges.begin(), ranges.end(), range);
  if (found == ranges.end()) {
    ranges.push_back(range);
    addItem(dialog, IDC_BD_COMPANY_LIST, rangeText(range));
    // Recomputed after push_back, which may have reallocated the vector.
    found = ranges.end() - 1;
  }
  selectItem(dialog, IDC_BD_COMPANY_LIST, int(found - ranges.begin()));
  // Clearing the boxes after success keeps ok's unadded-date check from refusing.
  WindowText::setItem(dialog, IDC_BD_COMPANY_FROM, "");
  WindowText::setItem(dialog, IDC_BD_COMPANY_TO, "");
}

void addDate(HWND dialog, Session& session, const DateList& list) {
  const int32_t date = BusinessDaysDialog::parseDate(itemText(dialog, list.edit));
  if (date == 0) return refuse(dialog, session, BusinessDaysDialog::BadDate, list.edit);
  std::vector<int32_t>& dates = session.days.*list.dates;
  // A date already in the list is selected, not added again.
  auto found = std::find(dates.begin(), dates.end(), date);
  if (found == dates.end()) {
    dates.push_back(date);
    addItem(dialog, list.list, BusinessDaysDialog::dateText(date));
    found = dates.end() - 1;
  }
  selectItem(dialog, list.list, int(found - dates.begin()));
  WindowText::setItem(dialog, list.edit, "");
}

// Removes the selected entry of a list box and of the calendar's list.
template <class T>
void removeSelected(HWND dialog, int listId, std::vector<T>& entries) {
  // LB_GETCURSEL gives -1 when nothing is selected; the size check also keeps a stray index from
  // erasing past the vector.
  const LRESULT index = SendDlgItemMessageW(dialog, listId, LB_GETCURSEL, 0, 0);
  if (index < 0 || size_t(index) >= entries.size()) return;
  entries.erase(entries.begin() + index);
  SendDlgItemMessageW(dialog, listId, LB_DELETESTRING, WPARAM(index), 0);
  // Selects the entry that moved into the removed one's place, or the new last one: removing index
  // 2 of three selects index 1.
  if (!entries.empty()) selectItem(dialog, listId, std::min(int(index), int(entries.size()) - 1));
}

void ok(HWND dialog, Session& session) {
  // Enter in a date box presses OK; the date typed there is not to be lost.
  for (int id : {IDC_BD_COMPANY_FROM, IDC_BD_COMPANY_TO, IDC_BD_EXTRA_DATE, IDC_BD_NOT_DATE}) {
    // Any text left in the four date boxes blocks OK with DateNotAdded and focuses that box.
    if (GetWindowTextLengthW(GetDlgItem(dialog, id)) > 0)
      return refuse(dialog, session, BusinessDaysDialog::DateNotAdded, id);
  }
  BusinessDays& days = session.days;
  days.saturday = checked(dialog, IDC_BD_SATURDAY);
  days.sunday = checked(dialog, IDC_BD_SUNDAY);
  days.nationalHolidays = checked(dialog, IDC_BD_NATIONAL);
  days.yearEnd = checked(dialog, IDC_BD_YEAR_END);
  // When the calendar is unchanged, the file is not written at all.
  const BusinessDays before = session.store.businessDays();
  if (days != before) {
    session.store.setBusinessDays(days);
    // The store told why; the calendar in use stays the one the file holds.
    if (session.store.saveProfile() != 0) {
      // The dialog stays open with the user's edits still in the session, so they can retry or
      // cancel.
      session.store.setBusinessDays(before);
      return;
    }
  }
  EndDialog(dialog, IDOK);
}

void command(HWND dialog, Session& session, int id) {
  switch (id) {
    case IDOK: ok(dialog, session); return;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return;
    case IDC_BD_COMPANY_ADD: addCompanyHoliday(dialog, session); return;
    case IDC_BD_COMPANY_DELETE:
      removeSelected(dialog, IDC_BD_COMPANY_LIST, session.days.companyHolidays);
      return;
    default: break;
  }
  // The two date lists' buttons are matched through kDateLists rather than by case labels.
  for (const DateList& list : kDateLists) {
    if (id == list.add) addDate(dialog, session, list);
    if (id == list.remove) removeSelected(dialog, list.list, session.days.*list.dates);
  }
}

}  // namespace

INT_PTR BusinessDaysDialog::run(DialogRunner& runner, HINSTANCE module, HWND owner,
                                SettingsStore& store, MessageBoxes& boxes) {
  // session lives on this stack frame for the whole modal run; its address reaches dialogProc as
  // the init parameter.
  Session session{store, boxes, store.businessDays()};
  return runner.run(module, templateId, owner, dialogProc, reinterpret_cast<LPARAM>(&session));
}

INT_PTR CALLBACK BusinessDaysDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  // Zero before WM_INITDIALOG stores the pointer, so messages that arrive earlier see a null
  // session and are passed over.
  Session* session = reinterpret_cast<Session*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      session = reinterpret_cast<Session*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(session));
      if (session) initDialog(dialog, session->days);
      return TRUE;
    case WM_COMMAND:
      // Only BN_CLICKED notifications act; edit notifications also come as WM_COMMAND and are
      // ignored. Enter and Esc arrive with code 0, equal to BN_CLICKED, so they reach command too.
      if (session && HIWORD(wParam) == BN_CLICKED) command(dialog, *session, LOWORD(wParam));
      return TRUE;
    default: return FALSE;
  }
}

int32_t BusinessDaysDialog::parseDate(const std::string& typed) {
  // Digits are counted per part: up to four for the year, two for month and day. A separator is
  // accepted only after at least one digit and at most twice. "2027/8/11" gives parts 2027, 8, 11;
  // "20270811" runs one part of eight digits, allowed only when the narrowed text is exactly eight
  // characters; "27/8/11" fails the four-digit year; "2027/8/" fails for an empty day.
  const std::string text = narrowed(typed);
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int part = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (++digits[part] > (part == 0 ? 4 : 2)) {
        // Eight digits in a row: yyyymmdd.
        if (part != 0 || text.size() != 8) return 0;
      }
      parts[part] = parts[part] * 10 + (c - '0');
    } else if ((c == '/' || c == '-' || c == '.') && part < 2 && digits[part] > 0) {
      ++part;
    } else {
      return 0;
    }
  }
  if (part == 0 && digits[0] == 8) {
    // Splits yyyymmdd: 20270811 gives day 11, month 8, year 2027.
    parts[2] = parts[0] % 100;
    parts[1] = parts[0] / 100 % 100;
    parts[0] /= 10000;
  } else if (part != 2 || digits[0] != 4 || digits[2] == 0) {
    return 0;
  }
  const int year = parts[0], month = parts[1], day = parts[2];
  // A year below 1000 is refused even with four digits, so "0999/1/1" gives 0; 2027/2/29 fails
  // daysInMonth.
  if (year < 1000 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return 0;
  // 2027/8/11 becomes 20270811.
  return year * 10000 + month * 100 + day;
}

std::string BusinessDaysDialog::dateText(int32_t date) {
  char text[16];
  // Splits yyyymmdd back with zero padding: 20270811 shows as 2027/08/11.
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", int(date / 10000 % 10000),
                int(date / 100 % 100), int(date % 100));
  return text;
}
