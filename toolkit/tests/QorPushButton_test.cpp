/*
 * Checks a push button's preferred size, first taken from its caption and then overridden by
 * setPreferredSize, and the WM_COMMAND routing shared by the single-control classes. The
 * CommandFilter fixture puts six controls of five classes into one panel, each with the same
 * recording callback whose user data is its index in SetUp's array. Tests send or provoke
 * WM_COMMAND and compare the indices recorded against the ones expected.
 */
#include "QorPushButton.h"

#include <gtest/gtest.h>

#include <vector>

#include "ControlTestHost.h"
#include "QorCheckBox.h"
#include "QorComboBox.h"
#include "QorLabel.h"
#include "QorTextField.h"

using testhost::container;

namespace {

TEST(QorPushButton, PreferredSizeFollowsTheCaptionBytes) {
  struct Case {
    const char* caption;
    int width;
  };
  // Widths rise by 12 per caption byte from a base of 10: the empty caption gives 10, two bytes
  // give 34, and the eight bytes of four double-byte characters give 10 + 96 = 106.
  const Case cases[] = {
      {"", 10}, {"OK", 34}, {"送信する", 106},  // four double-byte characters count 24 pixels each
  };
  QorPanel* panel = container(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    QorPushButton* button = QorPushButton::create(panel->getHwnd(), c.caption, 1);
    QorDimension size;
    button->getPreferredSize(size);
    EXPECT_EQ(c.width, size.getWidth());
    EXPECT_EQ(30, size.getHeight());
    QorWindow::destroy(button);
  }
  QorWindow::destroy(panel);
}

TEST(QorPushButton, ExplicitPreferredSizeWinsOverTheCaption) {
  QorPanel* panel = container(nullptr);
  QorPushButton* button = QorPushButton::create(panel->getHwnd(), "Cancel", 1);
  button->setPreferredSize(80, 24);
  QorDimension size;
  button->getPreferredSize(size);
  EXPECT_EQ(80, size.getWidth());
  EXPECT_EQ(24, size.getHeight());
  QorWindow::destroy(button);
  QorWindow::destroy(panel);
}

// The command filter shared by the single-control classes.
class CommandFilter : public ::testing::Test {
 protected:
  struct Call {
    int control;
    HWND hwnd;
    WPARAM wParam;
  };

  // The control's index travels as userData through INT_PTR, so it survives the round trip through
  // a pointer on 64-bit builds.
  static LRESULT record(HWND hwnd, WPARAM wParam, LPARAM lParam, void* userData) {
    Call call{static_cast<int>(reinterpret_cast<INT_PTR>(userData)), hwnd, wParam};
    calls().push_back(call);
    return 1;
  }
  // A function-local static so the static callback can reach it; it outlives every fixture
  // instance, which is why SetUp and each case clear it.
  static std::vector<Call>& calls() {
    static std::vector<Call> recorded;
    return recorded;
  }

  void SetUp() override {
    calls().clear();
    panel = container(nullptr);
    HWND parent = panel->getHwnd();
    button = QorPushButton::create(parent, "A", 101);
    other = QorPushButton::create(parent, "B", 102);
    sameId = QorCheckBox::create(parent, "C", 101, 0, 0);
    label = QorLabel::create(parent, "L", SS_NOTIFY, 103);
    combo = QorComboBox::create(parent, 104, 0, 0);
    field = QorTextField::create(parent, "", 105);
    QorWindow* controls[] = {button, other, sameId, label, combo, field};
    // Each control gets its array index as callback data, so callers() can tell apart the two
    // controls sharing identifier 101.
    for (int i = 0; i < 6; ++i) {
      controls[i]->addWmCommand(record, reinterpret_cast<void*>(static_cast<INT_PTR>(i)));
      controls[i]->setFree(true);
      panel->add(controls[i], nullptr, -1);
    }
  }
  void TearDown() override { QorWindow::destroy(panel); }

  std::vector<int> callers() const {
    std::vector<int> ids;
    for (const Call& call : calls()) ids.push_back(call.control);
    return ids;
  }

  QorPanel* panel = nullptr;
  QorPushButton* button = nullptr;
  QorPushButton* other = nullptr;
  QorCheckBox* sameId = nullptr;
  QorLabel* label = nullptr;
  QorComboBox* combo = nullptr;
  QorTextField* field = nullptr;
};

TEST_F(CommandFilter, NotificationReachesOnlyControlsWithItsIdentifier) {
  struct Case {
    WORD id;
    WORD code;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {102, BN_CLICKED, {1}},  {101, BN_CLICKED, {0, 2}},  // two controls share 101: both react
      {103, STN_CLICKED, {3}}, {104, CBN_SELCHANGE, {4}},
      {105, EN_CHANGE, {5}},   {105, EN_SETFOCUS, {5}},  // any notification code counts
      {999, BN_CLICKED, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    calls().clear();
    // The command goes to the panel with lParam 0, so no control handle narrows the choice:
    // receivers are picked by the identifier in the low word of wParam alone.
    panel->QorSendMessage(WM_COMMAND, MAKEWPARAM(c.id, c.code), 0);
    EXPECT_EQ(c.expected, callers());
  }
}

TEST_F(CommandFilter, RealClickCallsBackWithTheParentHandle) {
  other->setBounds(0, 0, 40, 20);  // a click lands only inside the button
  // BM_CLICK makes the button send a real WM_COMMAND to its parent, which is why the recorded
  // handle is the panel's.
  other->QorSendMessage(BM_CLICK, 0, 0);
  ASSERT_EQ(1u, calls().size());
  EXPECT_EQ(1, calls()[0].control);
  EXPECT_EQ(panel->getHwnd(), calls()[0].hwnd);
  EXPECT_EQ(MAKEWPARAM(102, BN_CLICKED), calls()[0].wParam);
}

TEST_F(CommandFilter, EditingATextFieldNotifiesOnlyIt) {
  // Every call setText provokes must belong to the field (index 5) and carry its identifier 105 in
  // the low word.
  field->setText("changed");  // EN_UPDATE and EN_CHANGE
  ASSERT_FALSE(calls().empty());
  for (const Call& call : calls()) {
    EXPECT_EQ(5, call.control);
    EXPECT_EQ(105, LOWORD(call.wParam));
  }
}

}  // namespace
