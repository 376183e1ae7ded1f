#pragma once
#include "tarvia.h"
#include "QorButton.h"

// An automatic check box; the check state lives in the native control only.
class TARVIA_API QorCheckBox : public QorButton {
 public:
  QorCheckBox(HWND parent, const char* text, int id, DWORD exStyle, DWORD style);
  QorCheckBox(const QorCheckBox&) = delete;
  QorCheckBox& operator=(const QorCheckBox&) = delete;
  virtual ~QorCheckBox();

  static QorCheckBox* create(HWND parent, const char* text, int id, DWORD exStyle, DWORD style);

  // BM_SETCHECK sends no notification, so no callback runs.
  void setState(bool on);
  // True only for BST_CHECKED; the indeterminate state reads false.
  bool getState();

 protected:
  virtual LRESULT wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam);
};
