/*
 * Declares a push-button window class that stores its control identifier; copying is deleted
 * because each object stands for one native window.
 */
#pragma once
#include "tarvia.h"
#include "QorWindow.h"

// A system "BUTTON" window that remembers its control identifier.
class TARVIA_API QorButton : public QorWindow {
 public:
  QorButton(HWND parent, const char* text, DWORD exStyle, DWORD style, int id, int registerClass,
            HINSTANCE instance);
  QorButton(const QorButton&) = delete;
  QorButton& operator=(const QorButton&) = delete;
  virtual ~QorButton();

  static QorButton* create(HWND parent, const char* text, DWORD exStyle, DWORD style, int id,
                           int registerClass, HINSTANCE instance);

  int getId() const;

 protected:
  void setDefaultLayoutManager();

 private:
  // Same value as the identifier given to the native window at construction.
  int id;
};
