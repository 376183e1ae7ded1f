/*
 * Builds the main window's setting form from Qor widgets and copies a MailSetting into and out of
 * it. build creates a top panel (name, dates, send time, rule combos and the month, week and day
 * check groups), a mail panel (header fields, body, attachment list) and a bottom button row, then
 * links a fixed focus chain over every control. settingToForm fills the controls and remembers, in
 * the shown* members, stored values the controls cannot show exactly; formToSetting gives those
 * back unchanged when their control was left alone. attachments_ holds UTF-8 paths and the list
 * box is rebuilt from it after each change.
 */
#include "ui/MainForm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <cstdint>

#include "platform/ShiftJis.h"
#include "platform/WideText.h"
#include "ui/WindowText.h"
#include "res/resource.h"
#include "settings/MailSetting.h"
#include "QorBorderLayout.h"
#include "QorButtonGroup.h"
#include "QorCheckBox.h"
#include "QorComboBox.h"
#include "QorFlowLayout.h"
#include "QorGridLayout.h"
#include "QorLabel.h"
#include "QorPanel.h"
#include "QorPushButton.h"
#include "QorTextArea.h"
#include "QorTextField.h"
#include "QorWindow.h"

namespace {

const DWORD kLabelLeft = 0;
const DWORD kLabelCentre = 1;

const char* const kWeekLabels[7] = {"日", "月", "火", "水", "木", "金", "土"};
const char* const kNumberLabels[31] = {
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15", "16",
    "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31"};

// Index 1 means SendUnsent in both settingToForm and formToSetting, so this order matters.
const char* const kExecSendItems[2] = {"未送信分は破棄する", "未送信分を送付する"};
// The selected index is stored as the operation value itself, and read back the same way.
const char* const kOperationItems[3] = {"OR (または)", "AND (かつ)", "XOR (排他的論理和)"};
// In the order of MailSetting::HolidayRule.
const char* const kHolidayItems[4] = {"送信する", "送信しない", "前の営業日に送信",
                                      "次の営業日に送信"};
// Index plus one is the week interval: index 1 means every 2 weeks.
const char* const kEveryWeeksItems[MailSetting::MaxEveryWeeks] = {
    "毎週", "2 週ごと", "3 週ごと", "4 週ごと", "5 週ごと", "6 週ごと", "7 週ごと", "8 週ごと"};
// Upper bound for the late-limit field, matching its three-digit limit.
const int kMaxLateHours = 999;

template <class Layout>
Layout* freeLayout(Layout* layout, int top, int bottom, int left, int right) {
  layout->setFree(true);
  layout->setMargin(top, bottom, left, right);
  return layout;
}

// A one-pixel border, as text boxes have on current Windows; the sunken
// two-pixel edge would leave the header rows less height than a line.
void flatBorder(QorTextField* field) {
  field->rmWindowLong(GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  field->addWindowLong(GWL_STYLE, WS_BORDER);
  // The style change shows only once SWP_FRAMECHANGED makes the window recompute its frame.
  SetWindowPos(field->getHwnd(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

QorPanel* newPanel(QorWindow* parent, const char* eyec) {
  QorPanel* panel = QorPanel::create(parent->getHwnd(), 0, 0, nullptr);
  panel->setFree(true);
  panel->setEyec(eyec);
  return panel;
}

// The flow layout's margins come from its gaps; the form's date and time
// rows want none at the top, bottom and left.
void setRowLayout(QorPanel* panel) {
  // With freeLayout's argument order this leaves margins of 0 at top, bottom and left and 3 at the
  // right.
  panel->setLayout(freeLayout(QorFlowLayout::create(3, 0), 0, 0, 0, 3));
}

// The preferred height a combo box is given is that of its open list.
QorComboBox* newCombo(HWND parent, int id, const char* eyec, int height, HFONT font) {
  QorComboBox* combo = QorComboBox::create(parent, id, 0, 0);
  combo->setFree(true);
  combo->setEyec(eyec);
  combo->setPreferredSize(10, height);
  combo->setFont(font);
  return combo;
}

void fillCombo(QorComboBox* combo, const char* const* items, int count) {
  for (int i = 0; i < count; ++i) combo->AddString(items[i], -1);
  // Selecting the first item keeps a fresh combo from showing blank.
  combo->setSelectedIndex(0);
}

void writeNumber(QorTextField* field, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  field->setText(text);
}

void writeDate(QorTextField* const fields[3], int32_t date) {
  // 20270811 shows as 2027, 8, 11; a zero date shows 0 in each field.
  writeNumber(fields[0], (date / 10000) % 10000);
  writeNumber(fields[1], (date / 100) % 100);
  writeNumber(fields[2], date % 100);
}

// Copies at most maxBytes of a Shift_JIS text into a zeroed field without
// splitting a double-byte character: a lone lead byte at the end would turn
// the rest of the stored text into garbage.
void copyBounded(char* field, const std::string& text, size_t maxBytes) {
  const size_t length = shiftJisBoundary(text.data(), std::min(maxBytes, text.size()));
  std::memcpy(field, text.data(), length);
}

// The list items a stored rule shows as; a rule out of range shows 送信する,
// as the scheduler treats it.
int holidayIndex(int32_t rule) {
  // A stored 7 shows index 0; 0 to 3 show as themselves.
  return rule >= MailSetting::HolidaySend && rule <= MailSetting::HolidayNext ? rule : 0;
}

// 0 and 1 both mean every week; beyond 8 shows 8, as the scheduler clamps it.
int everyWeeksIndex(int32_t weeks) {
  // 0 and 1 give index 0, 3 gives 2, 12 gives 7.
  return std::max(1, std::min(weeks, int32_t(MailSetting::MaxEveryWeeks))) - 1;
}

// The field holds whole hours: a stored limit between them shows rounded
// up, so the limit shown is never tighter than the one kept.
int lateHours(int32_t minutes) {
  if (minutes <= 0) return 0;
  // 90 minutes shows 2 hours, 60 shows 1; widening to 64 bits keeps minutes + 59 from overflowing,
  // and the result is capped at 999.
  return int(std::min<int64_t>((int64_t(minutes) + 59) / 60, kMaxLateHours));
}

int readDate(QorTextField* const fields[3]) {
  // The field limits of 4, 2 and 2 digits keep each part inside its decimal places: 2027, 8, 11
  // give 20270811.
  return MainForm::fieldValue(fields[0]) * 10000 + MainForm::fieldValue(fields[1]) * 100 +
         MainForm::fieldValue(fields[2]);
}

}  // namespace

void MainForm::build(QorWindow* window, HFONT normalFont, HFONT smallFont) {
  // The fonts are stored first because every build helper reads normalFont_ and smallFont_.
  normalFont_ = normalFont;
  smallFont_ = smallFont;

  topPanel = buildTopPanel(window);
  mailPanel = buildMailPanel(window);
  bottomPanel = buildBottomPanel(window);

  window->setLayout(freeLayout(QorBorderLayout::create(), 5, 0, 5, 5));
  window->add(topPanel, QorBorderLayout::NORTH, -1);
  window->add(mailPanel, QorBorderLayout::CENTER, -1);
  window->add(bottomPanel, QorBorderLayout::SOUTH, -1);

  // Runs after all three panels exist, since the chain reads a pointer to every control.
  linkFocusChain(window);
  narrowNumberMargins(window->getDpi());
}

namespace {

// Walks the whole component tree; a control whose font is neither old font keeps it, and every
// child is visited whether or not its own font changed.
void replaceFonts(QorWindow* container, HFONT oldNormal, HFONT newNormal, HFONT oldSmall,
                  HFONT newSmall) {
  for (int i = 0; i < container->getComponentCount(); ++i) {
    QorWindow* control = container->getComponent(i);
    const HFONT font = control->getFont();
    const HFONT next = font == oldNormal ? newNormal : font == oldSmall ? newSmall : nullptr;
    if (next) {
      control->setFont(next);
      // setFont only posts it; the old font is not to be drawn with again.
      control->QorSendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(next), TRUE);
    }
    replaceFonts(control, oldNormal, newNormal, oldSmall, newSmall);
  }
}

}  // namespace

void MainForm::changeFonts(QorWindow* window, HFONT normalFont, HFONT smallFont, int dpi) {
  // The members still hold the previous fonts here, which is how controls using them are found;
  // they are updated only afterwards.
  replaceFonts(window, normalFont_, normalFont, smallFont_, smallFont);
  normalFont_ = normalFont;
  smallFont_ = smallFont;
  narrowNumberMargins(dpi);
}

void MainForm::narrowNumberMargins(int dpi) {
  const int margin = QorWindow::scaleForDpi(1, dpi);
  QorTextField* const numbers[9] = {startDateFields[0], startDateFields[1], startDateFields[2],
                                    endDateFields[0],   endDateFields[1],   endDateFields[2],
                                    sendTimeFields[0],  sendTimeFields[1],  lateLimitField};
  // Queued behind the font's WM_SETFONT, which sets the font's own margins.
  for (QorTextField* field : numbers) {
    PostMessageW(field->getHwnd(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELONG(margin, margin));
  }
}

QorPanel* MainForm::buildTopPanel(QorWindow* window) {
  QorPanel* top = newPanel(window, "toppanel");
  top->setLayout(freeLayout(QorBorderLayout::create(), 0, 0, 0, 0));

  QorPanel* grid = newPanel(top, "gridpanel");
  grid->setPreferredSize(100, 221);
  grid->setLayout(freeLayout(QorGridLayout::create(10, 3, 8, 1), 0, 0, 0, 0));
  HWND gridHwnd = grid->getHwnd();

  enableBox = QorCheckBox::create(gridHwnd, "この設定を有効にする", IDC_ENABLE, 0, 0);
  enableBox->setFree(true);
  enableBox->setFont(normalFont_);
  grid->add(enableBox, nullptr, -1);

  nameCombo = newCombo(gridHwnd, IDC_SELECTOR, "namecombo", 150, normalFont_);
  // Twenty selector entries, labelled "1." to "20.".
  for (int i = 0; i < 20; ++i) {
    char item[8];
    std::snprintf(item, sizeof item, "%d.", i + 1);
    nameCombo->AddString(item, -1);
  }
  nameCombo->setSelectedIndex(0);
  grid->add(nameCombo, nullptr, -1);

  addLabel(grid, "設定の名前", kLabelLeft, 0, 0);
  nameField = addField(grid, IDC_SETTING_NAME, 29, 0, 0, false);

  addLabel(grid, "開始年月日", kLabelLeft, 0, 0);
  grid->add(buildDatePanel(grid, IDC_START_YEAR, startDateFields), nullptr, -1);
  addLabel(grid, "終了年月日", kLabelLeft, 0, 0);
  grid->add(buildDatePanel(grid, IDC_END_YEAR, endDateFields), nullptr, -1);
  addLabel(grid, "送信時間", kLabelLeft, 0, 0);
  grid->add(buildSendTimePanel(grid), nullptr, -1);

  addLabel(grid, "起動時の動作", kLabelLeft, 0, 0);
  execSendCombo = newCombo(gridHwnd, IDC_EXEC_SEND, "ExecSend", 90, normalFont_);
  fillCombo(execSendCombo, kExecSendItems, 2);
  grid->add(execSendCombo, nullptr, -1);

  addLabel(grid, "Week,Day間の演算", kLabelLeft, 0, 0);
  operationCombo = newCombo(gridHwnd, IDC_OPERATION, "Operation", 130, normalFont_);
  fillCombo(operationCombo, kOperationItems, 3);
  grid->add(operationCombo, nullptr, -1);

  addLabel(grid, "休日の場合", kLabelLeft, 0, 0);
  holidayCombo = newCombo(gridHwnd, IDC_HOLIDAY_RULE, "HolidayRule", 110, normalFont_);
  fillCombo(holidayCombo, kHolidayItems, 4);
  grid->add(holidayCombo, nullptr, -1);

  addLabel(grid, "隔週", kLabelLeft, 0, 0);
  everyWeeksCombo = newCombo(gridHwnd, IDC_EVERY_WEEKS, "EveryWeeks", 150, normalFont_);
  fillCombo(everyWeeksCombo, kEveryWeeksItems, MailSetting::MaxEveryWeeks);
  grid->add(everyWeeksCombo, nullptr, -1);

  addLabel(grid, "遅れの上限（0 は上限なし）", kLabelLeft, 0, 0);
  QorPanel* late = newPanel(grid, "late panel");
  setRowLayout(late);
  // Three digits, the same bound as kMaxLateHours.
  lateLimitField = addField(late, IDC_LATE_LIMIT, 3, 30, 20, true);
  addLabel(late, "時間以上遅れたら送信しない", kLabelLeft, 200, 20);
  grid->add(late, nullptr, -1);

  QorPanel* boxes = newPanel(top, "chkbttonpanel");
  boxes->setLayout(freeLayout(QorBorderLayout::create(0, 0), 0, 0, 0, 0));
  // Month labels are the first twelve number labels; monthBoxes[m] has id IDC_MONTH_FIRST + m and
  // stands for bit m of monthMask.
  QorButtonGroup* month = buildGroup(boxes, "Month", IDC_MONTH_FIRST, kNumberLabels, 12, 28, 16,
                                     smallFont_, monthBoxes);
  month->setPreferredSize(100, 41);
  QorButtonGroup* week =
      buildGroup(boxes, "Week", IDC_WEEK_FIRST, kWeekLabels, 7, 40, 18, normalFont_, weekBoxes);
  week->setPreferredSize(100, 42);
  QorButtonGroup* day =
      buildGroup(boxes, "Day", IDC_DAY_FIRST, kNumberLabels, 31, 28, 16, smallFont_, dayBoxes);
  day->setPreferredSize(100, 87);
  // 末日 sits in the day group but is kept as the separate LastDayOfMonth bit, not among the 31 day
  // boxes.
  lastDayBox = QorCheckBox::create(day->getHwnd(), "末日", IDC_LAST_DAY, 0, 0);
  lastDayBox->setFree(true);
  lastDayBox->setEyec("末日");
  lastDayBox->setPreferredSize(40, 16);
  lastDayBox->setFont(smallFont_);
  day->add(lastDayBox, nullptr, -1);
  boxes->add(month, QorBorderLayout::NORTH, -1);
  boxes->add(week, QorBorderLayout::CENTER, -1);
  boxes->add(day, QorBorderLayout::SOUTH, -1);

  top->add(grid, QorBorderLayout::NORTH, -1);
  top->add(boxes, QorBorderLayout::SOUTH, -1);
  return top;
}

QorPanel* MainForm::buildMailPanel(QorWindow* window) {
  QorPanel* mail = newPanel(window, "mail panel");
  mail->setLayout(freeLayout(QorBorderLayout::create(), 0, 0, 0, 0));

  headPanel = newPanel(mail, "headpanel");
  headPanel->setPreferredSize(0, 74);
  headPanel->setLayout(freeLayout(QorGridLayout::create(4, 1, 2, 1), 0, 0, 0, 0));

  // Bcc under CC; headerFields keeps 宛先, CC and 件名.
  static const char* const kHeaderLabels[4] = {"宛先", "CC", "Bcc", "件名"};
  static const int kHeaderIds[4] = {IDC_TO, IDC_CC, IDC_BCC, IDC_SUBJECT};
  // Character limits for 宛先, CC, Bcc and 件名 in that screen order.
  static const int kHeaderLimits[4] = {127, 127, int(MailSetting::AddressLimit) - 1, 49};
  QorTextField** const fields[4] = {&headerFields[0], &headerFields[1], &bccField,
                                    &headerFields[2]};
  for (int i = 0; i < 4; ++i) {
    QorPanel* row = newPanel(headPanel, "headpanel2");
    row->setLayout(freeLayout(QorBorderLayout::create(), 0, 0, 0, 0));
    QorLabel* label = QorLabel::create(row->getHwnd(), kHeaderLabels[i], kLabelCentre, IDC_LABEL);
    label->setFree(true);
    label->setPreferredSize(50, 30);
    label->setFont(normalFont_);
    row->add(label, QorBorderLayout::WEST, -1);
    QorTextField* field = QorTextField::create(row->getHwnd(), "", kHeaderIds[i]);
    *fields[i] = field;
    field->setFree(true);
    field->setLimit(kHeaderLimits[i]);
    field->setFont(normalFont_);
    flatBorder(field);
    row->add(field, QorBorderLayout::CENTER, -1);
    headPanel->add(row, nullptr, -1);
  }

  bodyArea = new QorTextArea(mail->getHwnd(), "", IDC_BODY, 0, WS_VSCROLL, 1024);
  bodyArea->setFree(true);
  bodyArea->setFont(normalFont_);
  flatBorder(bodyArea);

  attachPanel = buildAttachPanel(mail);

  mail->add(headPanel, QorBorderLayout::NORTH, -1);
  mail->add(bodyArea, QorBorderLayout::CENTER, -1);
  mail->add(attachPanel, QorBorderLayout::SOUTH, -1);
  return mail;
}

// 添付: the list of files with 追加... and 削除 beside it.
QorPanel* MainForm::buildAttachPanel(QorWindow* parent) {
  QorPanel* panel = newPanel(parent, "attach panel");
  panel->setPreferredSize(0, 52);
  panel->setLayout(freeLayout(QorBorderLayout::create(), 3, 0, 0, 0));
  QorLabel* label = QorLabel::create(panel->getHwnd(), "添付", kLabelCentre, IDC_LABEL);
  label->setFree(true);
  label->setPreferredSize(50, 30);
  label->setFont(normalFont_);
  panel->add(label, QorBorderLayout::WEST, -1);

  attachmentList =
      QorWindow::create(panel->getHwnd(), "LISTBOX", "", 0,
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY |
                            LBS_NOINTEGRALHEIGHT,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_ATTACHMENTS)), 0, nullptr);
  attachmentList->setFree(true);
  attachmentList->setEyec("attachments");
  attachmentList->setFont(normalFont_);
  panel->add(attachmentList, QorBorderLayout::CENTER, -1);

  QorPanel* buttons = newPanel(panel, "attach buttons");
  buttons->setPreferredSize(80, 0);
  buttons->setLayout(freeLayout(QorGridLayout::create(2, 1, 0, 2), 0, 0, 4, 0));
  addAttachmentButton = QorPushButton::create(buttons->getHwnd(), "追加...", IDC_ATTACH_ADD);
  removeAttachmentButton = QorPushButton::create(buttons->getHwnd(), "削除", IDC_ATTACH_REMOVE);
  for (QorPushButton* button : {addAttachmentButton, removeAttachmentButton}) {
    button->setFree(true);
    button->setFont(normalFont_);
    buttons->add(button, nullptr, -1);
  }
  panel->add(buttons, QorBorderLayout::EAST, -1);
  return panel;
}

// Paths already listed are skipped and not counted; each new path beyond MaxAttachments is counted
// in the result. Three new paths with room for one return 2. Paths compare as exact strings, so a
// difference in case makes a different entry.
int MainForm::addAttachments(const std::vector<std::string>& utf8Paths) {
  int leftOut = 0;
  for (const std::string& path : utf8Paths) {
    if (std::find(attachments_.begin(), attachments_.end(), path) != attachments_.end()) continue;
    if (attachments_.size() >= MailSetting::MaxAttachments) {
      ++leftOut;
      continue;
    }
    attachments_.push_back(path);
  }
  showAttachments();
  return leftOut;
}

void MainForm::removeSelectedAttachment() {
  const LRESULT selected = attachmentList->QorSendMessage(LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives -1 when nothing is selected.
  if (selected < 0 || size_t(selected) >= attachments_.size()) return;
  attachments_.erase(attachments_.begin() + selected);
  showAttachments();
  // The next file takes the place of the one removed, so 削除 goes on.
  if (!attachments_.empty())
    attachmentList->QorSendMessage(
        LB_SETCURSEL, WPARAM(std::min<size_t>(size_t(selected), attachments_.size() - 1)), 0);
}

void MainForm::showAttachments() {
  // Rebuilt from attachments_ each time, so a list index always names the same vector element.
  attachmentList->QorSendMessage(LB_RESETCONTENT, 0, 0);
  // Wide: a file's name may hold characters no code page has.
  for (const std::string& path : attachments_) {
    const std::wstring shown = WideText::fromUtf8(path);
    SendMessageW(attachmentList->getHwnd(), LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(shown.c_str()));
  }
}

QorPanel* MainForm::buildBottomPanel(QorWindow* window) {
  QorPanel* bottom = newPanel(window, "bottom panel");
  bottom->setLayout(freeLayout(QorFlowLayout::create(2), 5, 5, 0, 10));

  struct ButtonEntry {
    const char* text;
    int id;
    QorPushButton** slot;
  };
  // Buttons appear in this order and each pointer member is filled from its slot.
  const ButtonEntry buttons[4] = {{"OK", IDC_OK_BUTTON, &okButton},
                                  {"CANCEL", IDC_CANCEL_BUTTON, &cancelButton},
                                  {"CLEAR", IDC_CLEAR_BUTTON, &clearButton},
                                  {"SUBMIT", IDC_SUBMIT_BUTTON, &submitButton}};
  for (const ButtonEntry& entry : buttons) {
    QorPushButton* button = QorPushButton::create(bottom->getHwnd(), entry.text, entry.id);
    button->setFree(true);
    button->setPreferredSize(75, 20);
    button->setFont(normalFont_);
    bottom->add(button, nullptr, -1);
    *entry.slot = button;
  }
  return bottom;
}

QorPanel* MainForm::buildDatePanel(QorWindow* parent, int firstId, QorTextField* fields[3]) {
  QorPanel* panel = newPanel(parent, "date panel");
  setRowLayout(panel);
  static const char* const kUnits[3] = {"年", "月", "日"};
  static const int kLimits[3] = {4, 2, 2};
  static const int kWidths[3] = {40, 23, 23};
  for (int i = 0; i < 3; ++i) {
    // The three fields get ids firstId, firstId + 1 and firstId + 2 for year, month and day.
    fields[i] = addField(panel, firstId + i, kLimits[i], kWidths[i], 20, true);
    addLabel(panel, kUnits[i], kLabelCentre, 20, 20);
  }
  return panel;
}

QorPanel* MainForm::buildSendTimePanel(QorWindow* parent) {
  QorPanel* panel = newPanel(parent, "sendt panel");
  setRowLayout(panel);
  sendTimeFields[0] = addField(panel, IDC_SEND_HOUR, 2, 25, 20, true);
  addLabel(panel, "時", kLabelCentre, 20, 20);
  sendTimeFields[1] = addField(panel, IDC_SEND_MINUTE, 2, 25, 20, true);
  addLabel(panel, "分", kLabelCentre, 20, 20);
  return panel;
}

QorButtonGroup* MainForm::buildGroup(QorWindow* parent, const char* name, int firstId,
                                     const char* const* labels, int count, int boxWidth,
                                     int boxHeight, HFONT boxFont, QorCheckBox** boxes) {
  QorButtonGroup* group = QorButtonGroup::create(parent->getHwnd(), "pxclass", name);
  group->setFree(true);
  group->setEyec(name);
  group->setLayout(freeLayout(QorFlowLayout::create(0, 5), 20, 8, 10, 0));
  group->setFont(normalFont_);
  // boxes must hold count entries; box i gets id firstId + i and its label as eyecatcher.
  for (int i = 0; i < count; ++i) {
    QorCheckBox* box = QorCheckBox::create(group->getHwnd(), labels[i], firstId + i, 0, 0);
    box->setFree(true);
    box->setEyec(labels[i]);
    box->setPreferredSize(boxWidth, boxHeight);
    box->setFont(boxFont);
    group->add(box, nullptr, -1);
    boxes[i] = box;
  }
  return group;
}

QorTextField* MainForm::addField(QorWindow* parent, int id, int limit, int width, int height,
                                 bool digitsOnly) {
  QorTextField* field = QorTextField::create(parent->getHwnd(), "", id);
  field->setFree(true);
  field->setLimit(limit);
  if (digitsOnly) field->setNumberInputField();
  // nameField passes width 0 and keeps its default preferred size.
  if (width > 0) field->setPreferredSize(width, height);
  field->setFont(normalFont_);
  flatBorder(field);
  parent->add(field, nullptr, -1);
  return field;
}

void MainForm::addLabel(QorWindow* parent, const char* text, int style, int width, int height) {
  QorLabel* label = QorLabel::create(parent->getHwnd(), text, style, IDC_LABEL);
  label->setFree(true);
  if (width > 0) label->setPreferredSize(width, height);
  label->setFont(normalFont_);
  parent->add(label, nullptr, -1);
}

void MainForm::settingToForm(const MailSetting* setting) {
  // A null setting shows a default-constructed MailSetting, which clears the form.
  const MailSetting defaults;
  const MailSetting& s = setting ? *setting : defaults;
  enableBox->setState(s.isEnabled());
  nameField->setText(s.nameText().c_str());
  writeDate(startDateFields, s.startDate);
  writeDate(endDateFields, s.endDate);
  // sendTimes holds HHMM: 1430 shows as 14 and 30.
  writeNumber(sendTimeFields[0], (s.sendTimes[0] / 100) % 100);
  writeNumber(sendTimeFields[1], s.sendTimes[0] % 100);
  execSendCombo->setSelectedIndex(s.sendsUnsent() ? 1 : 0);
  operationCombo->setSelectedIndex(s.operation);
  for (int m = 0; m < 12; ++m) monthBoxes[m]->setState((s.monthMask >> m) & 1u);
  for (int d = 0; d < 7; ++d) weekBoxes[d]->setState((s.weekMask >> d) & 1u);
  for (int d = 0; d < 31; ++d) dayBoxes[d]->setState((s.dayMask >> d) & 1u);
  lastDayBox->setState((s.dayMask & MailSetting::LastDayOfMonth) != 0);
  // Kept so formToSetting can return the exact stored values when these controls are left alone.
  shownHolidayRule_ = s.holidayRule;
  shownEveryWeeks_ = s.everyWeeks;
  shownLateLimit_ = s.lateLimitMinutes;
  holidayCombo->setSelectedIndex(holidayIndex(s.holidayRule));
  everyWeeksCombo->setSelectedIndex(everyWeeksIndex(s.everyWeeks));
  writeNumber(lateLimitField, lateHours(s.lateLimitMinutes));
  headerFields[0]->setText(s.toText());
  headerFields[1]->setText(s.ccText());
  bccField->setText(s.bccText());
  attachments_ = s.attachments;
  showAttachments();
  // The subject array may be full with no terminator, so strnlen bounds the copy.
  headerFields[2]->setText(std::string(s.subject, strnlen(s.subject, sizeof s.subject)).c_str());
  bodyArea->setText(s.bodyText());
  // Last, so the editors follow the enable state just shown.
  enableEditors(s.isEnabled());
}

MailSetting* MainForm::formToSetting() const {
  // A new heap object the caller owns; each field is set from the form.
  MailSetting* s = new MailSetting();
  s->flags = 0;
  if (enableBox->getState()) s->flags |= MailSetting::Enabled;
  copyBounded(s->name, fieldText(nameField), 29);
  s->startDate = readDate(startDateFields);
  s->endDate = readDate(endDateFields);
  // Hour 9 and minute 5 give 905.
  s->sendTimes[0] = fieldValue(sendTimeFields[0]) * 100 + fieldValue(sendTimeFields[1]);
  if (execSendCombo->getSelectedIndex() == 1) s->flags |= MailSetting::SendUnsent;
  s->operation = operationCombo->getSelectedIndex();
  s->monthMask = 0;
  for (int m = 0; m < 12; ++m)
    if (monthBoxes[m]->getState()) s->monthMask |= 1u << m;
  s->weekMask = 0;
  for (int d = 0; d < 7; ++d)
    if (weekBoxes[d]->getState()) s->weekMask |= 1u << d;
  s->dayMask = 0;
  for (int d = 0; d < 31; ++d)
    if (dayBoxes[d]->getState()) s->dayMask |= 1u << d;
  if (lastDayBox->getState()) s->dayMask |= MailSetting::LastDayOfMonth;
  const int rule = holidayCombo->getSelectedIndex();
  // A rule the list can only show as 送信する, such as 7, is written back as 7 when the list still
  // shows index 0.
  s->holidayRule = rule == holidayIndex(shownHolidayRule_) ? shownHolidayRule_ : rule;
  const int weeks = everyWeeksCombo->getSelectedIndex();
  // A stored 0 shows as 毎週; left alone it is written back as 0, not 1.
  s->everyWeeks = weeks == everyWeeksIndex(shownEveryWeeks_) ? shownEveryWeeks_ : weeks + 1;
  const int hours = std::min(fieldValue(lateLimitField), kMaxLateHours);
  // A stored 90 minutes shows as 2 hours; left at 2 it is written back as 90, changed to 3 it
  // becomes 180.
  s->lateLimitMinutes = hours == lateHours(shownLateLimit_) ? shownLateLimit_ : hours * 60;
  s->to = fieldText(headerFields[0]);
  s->cc = fieldText(headerFields[1]);
  // The Bcc field is stored in extraText.
  s->extraText = fieldText(bccField);
  s->attachments = attachments_;
  s->body = fieldText(bodyArea);
  copyBounded(s->subject, fieldText(headerFields[2]), MailSetting::SubjectSize - 1);
  return s;
}

// enableBox, nameCombo, OK and CANCEL are left out, so the user can still re-enable the setting,
// switch settings or close the form.
void MainForm::enableEditors(bool enabled) {
  nameField->setEnabled(enabled);
  for (QorTextField* field : startDateFields) field->setEnabled(enabled);
  for (QorTextField* field : endDateFields) field->setEnabled(enabled);
  for (QorTextField* field : sendTimeFields) field->setEnabled(enabled);
  for (QorCheckBox* box : dayBoxes) box->setEnabled(enabled);
  lastDayBox->setEnabled(enabled);
  holidayCombo->setEnabled(enabled);
  everyWeeksCombo->setEnabled(enabled);
  lateLimitField->setEnabled(enabled);
  for (QorCheckBox* box : monthBoxes) box->setEnabled(enabled);
  for (QorCheckBox* box : weekBoxes) box->setEnabled(enabled);
  for (QorTextField* field : headerFields) field->setEnabled(enabled);
  bccField->setEnabled(enabled);
  attachmentList->setEnabled(enabled);
  addAttachmentButton->setEnabled(enabled);
  removeAttachmentButton->setEnabled(enabled);
  bodyArea->setEnabled(enabled);
  clearButton->setEnabled(enabled);
  submitButton->setEnabled(enabled);
  execSendCombo->setEnabled(enabled);
  operationCombo->setEnabled(enabled);
}

QorWindow* MainForm::focusChainAt(int index) const {
  // Maps a tab position to its control; out-of-range indexes give null. Index 11 walks down 8, 5,
  // 2 and 0 and lands on execSendCombo.
  if (index < 0 || index >= kFocusChainLength) return nullptr;
  if (index == 0) return enableBox;
  if (index == 1) return nameCombo;
  if (index == 2) return nameField;
  index -= 3;
  if (index < 3) return startDateFields[index];
  index -= 3;
  if (index < 3) return endDateFields[index];
  index -= 3;
  if (index < 2) return sendTimeFields[index];
  index -= 2;
  if (index == 0) return execSendCombo;
  if (index == 1) return operationCombo;
  index -= 2;
  QorWindow* const rules[3] = {holidayCombo, everyWeeksCombo, lateLimitField};
  if (index < 3) return rules[index];
  index -= 3;
  if (index < 12) return monthBoxes[index];
  index -= 12;
  if (index < 7) return weekBoxes[index];
  index -= 7;
  if (index < 31) return dayBoxes[index];
  index -= 31;
  if (index == 0) return lastDayBox;
  index -= 1;
  QorWindow* const tail[12] = {headerFields[0],
                               headerFields[1],
                               bccField,
                               headerFields[2],
                               bodyArea,
                               attachmentList,
                               addAttachmentButton,
                               removeAttachmentButton,
                               okButton,
                               cancelButton,
                               clearButton,
                               submitButton};
  // The branches above cover indexes 0 to 66; these twelve take 67 to 78.
  return tail[index];
}

void MainForm::linkFocusChain(QorWindow* window) {
  // The chain is a ring: the modulo makes the last control's next the first and the first
  // control's previous the last.
  for (int i = 0; i < kFocusChainLength; ++i) {
    QorWindow* control = focusChainAt(i);
    control->setNextComponent(focusChainAt((i + 1) % kFocusChainLength));
    control->setPrevComponent(focusChainAt((i + kFocusChainLength - 1) % kFocusChainLength));
    control->setFlag(QOR_FLAG_SUBCLASS);
  }
  // Focus entering from the window goes to the enable box either way.
  window->setNextComponent(enableBox);
  window->setPrevComponent(enableBox);
}

FormEntries MainForm::entries() const {
  // Raw values for checks elsewhere; a field with no digits reads as 0.
  FormEntries entries;
  entries.nameEmpty = fieldEmpty(nameField);
  for (int i = 0; i < 3; ++i) {
    entries.startDate[i] = fieldValue(startDateFields[i]);
    entries.endDate[i] = fieldValue(endDateFields[i]);
  }
  entries.sendHour = fieldValue(sendTimeFields[0]);
  entries.sendMinute = fieldValue(sendTimeFields[1]);
  entries.toEmpty = fieldEmpty(headerFields[0]);
  entries.subjectEmpty = fieldEmpty(headerFields[2]);
  return entries;
}

int MainForm::fieldValue(QorTextField* field) {
  // One extra byte for the terminator; a negative length is taken as 0.
  std::vector<char> text(size_t(std::max(field->getTextLength(), 0)) + 1, '\0');
  field->getText(text.data(), int(text.size()));
  // Digits only; nine of them keep the value inside an int.
  int value = 0;
  // Reads only leading digits: "12a" gives 12, "" gives 0, "1234567890" gives 123456789.
  for (int i = 0; i < 9 && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}

bool MainForm::fieldEmpty(QorTextField* field) { return field->getTextLength() == 0; }

std::string MainForm::fieldText(QorTextField* field, bool* lossless) {
  return WindowText::get(field->getHwnd(), lossless);
}

bool MainForm::holdsCharactersOutsideShiftJis() const {
  // Only free-text fields are checked, since the number fields take digits only; each text is
  // fetched just for its lossless flag, and the first loss returns true.
  for (QorTextField* field : {nameField, headerFields[0], headerFields[1], headerFields[2],
                              bccField, static_cast<QorTextField*>(bodyArea)}) {
    bool lossless = true;
    fieldText(field, &lossless);
    if (!lossless) return true;
  }
  return false;
}
