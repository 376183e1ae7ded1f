// Entry point: one instance per user, a hidden owner window, the main window
// and its message loop, then the leak checks.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "delivery/MailDispatcher.h"
#include "delivery/NetworkSmtpClientFactory.h"
#include "platform/RealFileSystem.h"
#include "platform/SystemClock.h"
#include "platform/WideText.h"
#include "settings/MailSetting.h"
#include "signin/OAuthEndpoints.h"
#include "signin/OAuthTokenSource.h"
#include "ui/MainWindow.h"
#include "ui/PimbrelAboutBox.h"
#include "ui/Win32DialogRunner.h"
#include "ui/Win32FilePicker.h"
#include "ui/Win32ShellLauncher.h"
#include "win32/Win32CredentialStore.h"
#include "win32/Win32MessageBoxes.h"
#include "win32/Win32NetworkWait.h"
#include "win32/Win32RunKey.h"
#include "win32/Win32WorkerThread.h"
#include "win32/WinHttpTokenClient.h"
#include "QorWindow.h"
#include "ZendrikVersion.h"
#include "tarvia.h"

namespace {

const char kMutexName[] = "Get_Oqjqvz_yypfz_ObxifbbucWdxwakrjVodnhtfhwgYrny";
const char kCaption[] = ZENDRIK_PRODUCT;

LRESULT CALLBACK ownerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// UTF-8 from the wide name: through the ANSI function a folder named with a
// character outside the system's code page would come back with "?".
std::string ownProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return WideText::toUtf8(path);
    }
    path.resize(path.size() * 2);
  }
}

// How long the first run after a resume waits for the network. Tests
// shorten it through ZENDRIK_RESUME_WAIT_MS; nothing else reads it.
int resumeWaitLimit() {
  const char* value = std::getenv("ZENDRIK_RESUME_WAIT_MS");
  const int limit = value ? std::atoi(value) : 0;
  return limit > 0 ? limit : Win32NetworkWait::DefaultLimit;
}

int runApplication(QorWindow* owner, HINSTANCE instance) {
  // The real outside world, for the whole life of the main window.
  Win32MessageBoxes messageBoxes;
  RealFileSystem files;
  SystemClock clock;
  NetworkSmtpClientFactory network;
  Win32CredentialStore credentials;
  // The worker's own: files to attach are opened on its thread.
  RealFileSystem attachedFiles;
  MailDispatcher dispatcher(network, credentials, attachedFiles);
  WinHttpTokenClient tokenClient;
  OAuthTokenSource tokens(credentials, tokenClient, clock);
  dispatcher.useSignIn(&tokens, OAuthEndpoints::testBase(std::getenv("ZENDRIK_OAUTH_BASE")));
  Win32DialogRunner dialogs;
  Win32ShellLauncher shell;
  PimbrelAboutBox aboutBox;
  Win32RunKey runKey;
  // Declared before the window: the window stops it before it goes.
  Win32WorkerThread workerThread;
  Win32NetworkWait networkWait(resumeWaitLimit());
  Win32FilePicker filePicker;
  const MainWindowServices services{
      messageBoxes,  files,        clock,      dispatcher,  dialogs,
      shell,         aboutBox,     runKey,     credentials, ownProgramPath(),
      &workerThread, &networkWait, &filePicker};

  MainWindow* window = new MainWindow(owner->getHwnd(), instance, services);
  window->buildForm(instance);
  int result = window->startUp(instance);
  if (result != 0) {
    QorWindow::destroy(window);
    return result;
  }
  UpdateWindow(window->getHwnd());
  MSG message;
  // Wide: what the input method types reaches the windows as UTF-16.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window->handleDialogMessage(message) || window->handleShortcut(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  QorWindow::destroy(window);
  return 0;
}

void showBox(const char* text, const char* caption) {
  MessageBoxW(nullptr, WideText::fromShiftJis(text).c_str(),
              WideText::fromShiftJis(caption).c_str(), MB_OK);
}

void reportLeak(const char* caption) { showBox("ERROR", caption); }

void releaseGuard(HANDLE mutex) {
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, kMutexName);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    showBox("２つ以上同時に起動することはできません。", kCaption);
    releaseGuard(mutex);
    return 1;
  }

  QorWindow::InitApp(instance, "dummy_class", ownerWndProc);
  QorWindow* owner =
      new QorWindow(nullptr, "dummy_class", "", WS_EX_TOOLWINDOW, 0, nullptr, 0, instance);
  if (!owner->getHwnd()) {
    QorWindow::destroy(owner);
    releaseGuard(mutex);
    return 2;
  }

  int result = runApplication(owner, instance);
  QorWindow::destroy(owner);

  int windows = qorwindow_get_debug_alloc_cnt();
  if (windows != 0) {
    char caption[128];
    std::snprintf(caption, sizeof caption, "leak found tarvia: %d:0x%x", windows, windows);
    reportLeak(caption);
  }
  int settings = MailSetting::liveSettingCount();
  if (settings != 0) {
    char caption[128];
    std::snprintf(caption, sizeof caption, "leak found zendrikinf: %d", settings);
    reportLeak(caption);
  }

  releaseGuard(mutex);
  return result;
}
