#pragma once
#include "tarvia.h"
#include "QorWindow.h"

class QorButton;

// A container drawn as a titled group box. The frame is the native parent
// of the children, so they paint inside and above it; the group itself
// keeps them for layout and ownership.
class TARVIA_API QorButtonGroup : public QorWindow {
 public:
  // className is not used; the group is always a "pxclass" window.
  QorButtonGroup(HWND parent, const char* className, const char* caption, int id, DWORD exStyle,
                 DWORD style);
  QorButtonGroup(const QorButtonGroup&) = delete;
  QorButtonGroup& operator=(const QorButtonGroup&) = delete;
  virtual ~QorButtonGroup();

  static QorButtonGroup* create(HWND parent, const char* className, const char* caption);

  virtual void setFont(HFONT font);
  virtual void add(QorWindow* child, const char* name, int index);

 protected:
  virtual LRESULT wm_size(HWND hwnd, WPARAM wParam, LPARAM lParam);

 private:
  QorButton* frame;
};
