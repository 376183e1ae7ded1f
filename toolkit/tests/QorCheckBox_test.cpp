/*
 * Drives a check box placed on a fresh container in each test. A file-level counter tracks how
 * often its command callback runs, and SetUp resets that counter to zero before each test.
 */
#include "QorCheckBox.h"

#include <gtest/gtest.h>

#include "ControlTestHost.h"

using testhost::container;

namespace {

int callbackCalls = 0;

LRESULT countCall(HWND, WPARAM, LPARAM, void*) {
  ++callbackCalls;
  return 0;
}

class QorCheckBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    callbackCalls = 0;
    panel = container(nullptr);
    box = QorCheckBox::create(panel->getHwnd(), "Enabled", 201, 0, 0);
    box->setFree(true);
    box->addWmCommand(countCall, nullptr);
    panel->add(box, nullptr, -1);
  }
  void TearDown() override { QorWindow::destroy(panel); }

  QorPanel* panel = nullptr;
  QorCheckBox* box = nullptr;
};

// setState changes the check mark without the registered callback ever being called.
TEST_F(QorCheckBoxTest, StateRoundTripCallsNoCallback) {
  EXPECT_FALSE(box->getState());
  box->setState(true);
  EXPECT_TRUE(box->getState());
  EXPECT_EQ(BST_CHECKED, box->QorSendMessage(BM_GETCHECK, 0, 0));
  box->setState(false);
  EXPECT_FALSE(box->getState());
  EXPECT_EQ(0, callbackCalls);
}

TEST_F(QorCheckBoxTest, ClickTogglesAndNotifies) {
  box->setBounds(0, 0, 80, 20);  // a click lands only inside the box
  // BM_CLICK acts as a user click: it toggles an automatic check box and sends the notification
  // that reaches the callback once.
  box->QorSendMessage(BM_CLICK, 0, 0);
  EXPECT_TRUE(box->getState());
  EXPECT_EQ(1, callbackCalls);
}

TEST_F(QorCheckBoxTest, IndeterminateReadsFalse) {
  // The type is switched to automatic three-state first, since the platform keeps the
  // indeterminate state only for three-state buttons. getState then reports true only for the
  // checked state.
  box->setWindowLong(GWL_STYLE, (box->getWindowLong(GWL_STYLE) & ~BS_TYPEMASK) | BS_AUTO3STATE);
  box->QorSendMessage(BM_SETCHECK, BST_INDETERMINATE, 0);
  ASSERT_EQ(BST_INDETERMINATE, box->QorSendMessage(BM_GETCHECK, 0, 0));
  EXPECT_FALSE(box->getState());
}

TEST_F(QorCheckBoxTest, StyleIsAnAutomaticCheckBox) {
  EXPECT_EQ(BS_AUTOCHECKBOX, box->getWindowLong(GWL_STYLE) & BS_TYPEMASK);
  EXPECT_EQ(201, box->getId());
}

}  // namespace
