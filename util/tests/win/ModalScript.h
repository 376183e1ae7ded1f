#pragma once
// Test helper: runs a step inside a modal dialog's own message loop, on the
// first dialog of this thread that holds a given control, so a test drives a
// real modal dialog without a second thread and without waiting on a person.

#include <windows.h>

#include <functional>

class ModalScript {
 public:
  ModalScript(int probeControlId, std::function<void(HWND)> step)
      : probeId(probeControlId), step(std::move(step)) {
    current() = this;
    timer = SetTimer(nullptr, 0, 20, onTimer);
  }
  ~ModalScript() {
    KillTimer(nullptr, timer);
    KillTimer(nullptr, fallbackTimer);
    current() = nullptr;
  }
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  bool ran = false;
  // Set when the step left the dialog open and the script had to end it.
  bool forcedClose = false;

 private:
  static ModalScript*& current() {
    static ModalScript* script = nullptr;
    return script;
  }

  static BOOL CALLBACK findDialog(HWND window, LPARAM found) {
    ModalScript* script = current();
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") == 0 && GetDlgItem(window, script->probeId)) {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }

  static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
    ModalScript* script = current();
    if (!script || script->ran) return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
    // The modal loop shows the dialog once its queue first runs empty.
    if (!dialog || !IsWindowVisible(dialog)) return;
    script->ran = true;
    KillTimer(nullptr, script->timer);
    script->step(dialog);
    // A step that failed half-way must not leave the test waiting on the
    // dialog; messages the step posted get their time first.
    script->dialog = dialog;
    script->fallbackTimer = SetTimer(nullptr, 0, 3000, onFallback);
  }

  static void CALLBACK onFallback(HWND, UINT, UINT_PTR, DWORD) {
    ModalScript* script = current();
    if (!script) return;
    KillTimer(nullptr, script->fallbackTimer);
    if (IsWindow(script->dialog)) {
      script->forcedClose = true;
      EndDialog(script->dialog, -2);
    }
  }

  int probeId;
  std::function<void(HWND)> step;
  UINT_PTR timer = 0;
  UINT_PTR fallbackTimer = 0;
  HWND dialog = nullptr;
};
