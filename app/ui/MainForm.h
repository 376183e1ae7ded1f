#pragma once
// The controls of the main window's form: the containment tree with its
// layouts, the Tab chain, and moving one mail setting in and out of them.
// The controls are owned by their containers (free mark); this object only
// keeps plain pointers to the ones it reads and writes.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/FormEntries.h"

class MailSetting;
class QorButtonGroup;
class QorCheckBox;
class QorComboBox;
class QorPanel;
class QorPushButton;
class QorTextArea;
class QorTextField;
class QorWindow;

class MainForm {
 public:
  static const int kFocusChainLength = 79;

  MainForm() = default;
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // Builds the tree into window with its layouts, fonts and limits, and links
  // the Tab chain. normalFont is 15 pixels high, smallFont 10.
  void build(QorWindow* window, HFONT normalFont, HFONT smallFont);

  // Hands every control of the tree the new font in place of the one it had
  // from build (the group frames included), for a window now at dpi.
  void changeFonts(QorWindow* window, HFONT normalFont, HFONT smallFont, int dpi);

  // The i-th control of the Tab chain, enableBox first; null outside it.
  QorWindow* focusChainAt(int index) const;

  // Fills every control from setting (default values for none), then
  // enables the editors to match its Enabled flag.
  void settingToForm(const MailSetting* setting);
  // A new record from the controls; the caller owns it.
  MailSetting* formToSetting() const;
  // What the checks of the form look at, from the controls.
  FormEntries entries() const;
  // The editors follow enableBox; enableBox, the selector, OK and CANCEL
  // always stay usable.
  void enableEditors(bool enabled);

  // Integer value of a field: its leading digits, 0 when there are none.
  static int fieldValue(QorTextField* field);
  static bool fieldEmpty(QorTextField* field);
  // The field's text in Shift_JIS, read wide: a character code page 932
  // lacks (𠮷, emoji) is 〓 and *lossless (when given) turns false.
  static std::string fieldText(QorTextField* field, bool* lossless = nullptr);
  // Whether a text the mail carries (name, addresses, subject, body) holds
  // a character code page 932 lacks, which formToSetting keeps as 〓.
  bool holdsCharactersOutsideShiftJis() const;

  // Adds files (UTF-8 paths) to the list, each once, up to
  // MailSetting::MaxAttachments; the number left out for want of room.
  int addAttachments(const std::vector<std::string>& utf8Paths);
  // Removes the file selected in the list, if any.
  void removeSelectedAttachment();
  const std::vector<std::string>& attachments() const { return attachments_; }

  QorCheckBox* enableBox = nullptr;
  QorComboBox* nameCombo = nullptr;
  QorTextField* nameField = nullptr;
  QorComboBox* execSendCombo = nullptr;
  QorComboBox* operationCombo = nullptr;
  QorTextField* startDateFields[3] = {};
  QorTextField* endDateFields[3] = {};
  QorTextField* sendTimeFields[2] = {};
  QorCheckBox* weekBoxes[7] = {};
  QorCheckBox* dayBoxes[31] = {};
  QorCheckBox* lastDayBox = nullptr;  // 末日
  QorComboBox* holidayCombo = nullptr;
  QorComboBox* everyWeeksCombo = nullptr;  // 毎週, 2..8 週ごと
  QorTextField* lateLimitField = nullptr;  // hours
  QorCheckBox* monthBoxes[12] = {};
  QorTextField* headerFields[3] = {};   // 宛先, CC and 件名
  QorTextField* bccField = nullptr;     // between CC and 件名
  QorWindow* attachmentList = nullptr;  // a list box of the files' paths
  QorPushButton* addAttachmentButton = nullptr;
  QorPushButton* removeAttachmentButton = nullptr;
  QorTextArea* bodyArea = nullptr;
  QorPushButton* okButton = nullptr;
  QorPushButton* cancelButton = nullptr;
  QorPushButton* clearButton = nullptr;
  QorPushButton* submitButton = nullptr;

  // The three top-level panels, kept for layout checks.
  QorPanel* topPanel = nullptr;
  QorPanel* mailPanel = nullptr;
  QorPanel* bottomPanel = nullptr;
  QorPanel* headPanel = nullptr;
  QorPanel* attachPanel = nullptr;

 private:
  QorPanel* buildTopPanel(QorWindow* window);
  QorPanel* buildMailPanel(QorWindow* window);
  QorPanel* buildBottomPanel(QorWindow* window);
  QorPanel* buildAttachPanel(QorWindow* parent);
  // The list box shows attachments_.
  void showAttachments();
  QorPanel* buildDatePanel(QorWindow* parent, int firstId, QorTextField* fields[3]);
  QorPanel* buildSendTimePanel(QorWindow* parent);
  QorButtonGroup* buildGroup(QorWindow* parent, const char* name, int firstId,
                             const char* const* labels, int count, int boxWidth, int boxHeight,
                             HFONT boxFont, QorCheckBox** boxes);
  QorTextField* addField(QorWindow* parent, int id, int limit, int width, int height,
                         bool digitsOnly);
  void addLabel(QorWindow* parent, const char* text, int style, int width, int height);
  void linkFocusChain(QorWindow* window);
  // The number fields' inner margins, one pixel at 96 DPI, so four digits
  // fit the year field.
  void narrowNumberMargins(int dpi);

  HFONT normalFont_ = nullptr;
  HFONT smallFont_ = nullptr;
  // The rules as last shown. A value the controls cannot show exactly (0
  // weeks, a limit not in whole hours, a rule out of range) is stored back
  // as it was while its control still shows what it was shown as, so
  // showing a setting never makes it look changed.
  int32_t shownHolidayRule_ = 0;
  int32_t shownEveryWeeks_ = 0;
  int32_t shownLateLimit_ = 0;
  std::vector<std::string> attachments_;
};
