#pragma once
#include "tarvia.h"
#include "QorWindow.h"

// Report-style list view filled with two columns and three sample rows.
// Needs the common controls initialised (InitCommonControlsEx) beforehand.
class TARVIA_API QorListView : public QorWindow {
 public:
  QorListView(HWND parent, const char* text, int id, DWORD exStyle, DWORD style);
  QorListView(const QorListView&) = delete;
  QorListView& operator=(const QorListView&) = delete;
  virtual ~QorListView();

  static QorListView* create(HWND parent, const char* text, int id, DWORD exStyle, DWORD style);

 protected:
  void setDefaultLayoutManager();

 private:
  void insertColumn(int index, int width, const char* title);
};
