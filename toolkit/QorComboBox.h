#pragma once
#include "tarvia.h"
#include "QorWindow.h"

// Drop-down list; entries keep insertion order.
class TARVIA_API QorComboBox : public QorWindow {
 public:
  QorComboBox(HWND parent, int id, DWORD exStyle, DWORD style);
  QorComboBox(const QorComboBox&) = delete;
  QorComboBox& operator=(const QorComboBox&) = delete;
  virtual ~QorComboBox();

  static QorComboBox* create(HWND parent, int id, DWORD exStyle, DWORD style);

  // The window height of a drop-down list is the height of the opened
  // list, so the preferred height acts as a minimum: a layout cell lower
  // than it still gets a list that tall.
  virtual void setBounds(int x, int y, int width, int height);

  // index < 0 appends, otherwise inserts before that entry; the control's
  // reply (new index or CB_ERR / CB_ERRSPACE).
  LRESULT AddString(const char* text, int index);
  // Replaces the entry in place; a selection on it is lost.
  void changeString(const char* text, int index);
  // -1 clears the selection.
  LRESULT setSelectedIndex(int index);
  // -1 when nothing is selected.
  int getSelectedIndex();

 protected:
  virtual LRESULT wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam);
  void setDefaultLayoutManager();
};
