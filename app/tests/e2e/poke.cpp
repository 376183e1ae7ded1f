// A small Windows tool the end-to-end tests run beside zendrik.exe under
// Wine: it reads and answers message boxes and posts messages to the
// program's windows, the way a person's clicks would arrive.
//   poke box-text [timeout_ms]       text of the visible "Zendrik" box (Shift_JIS bytes)
//   poke box-press <id> [timeout_ms] press button <id> of that box
//   poke post <class> <msg> <wparam> <lparam>
//   poke find <class> [timeout_ms]   exit 0 when a window of that class exists
//   poke visible <class>             exit 0 when it is visible
//   poke tray <class> <id>           exit 0 when that window's icon <id> is in the
//                                    notification area
//   poke combo-items <class>         items of the combo boxes of that window, each
//                                    followed by a NUL (Shift_JIS bytes)
//   poke hold <file> <ms>            keep the file open, shared with no one, for that
//                                    long; prints "held" once it is
//   poke hold-writing <file> <ms>    the same, open for writing and shared for reading
//   poke keep-desktop <ms>           a hidden window for that long, so Wine's desktop
//                                    process (which ends with the last window) stays
//                                    only, as a spreadsheet program holds its file
//   poke settext <class> <title|-> <id> <hex of UTF-8>
//                                    give control <id> of that window a text as
//                                    UTF-16, as the input method hands it over
//   poke click <class> <title|-> <id>  click button <id> of that window
//   poke trust-root <file.der>       add a CA certificate to the machine's Root store,
//                                    as an administrator would
//   poke cred-write <target> <user> <hex of the secret>
//                                    a generic credential, as the program writes it
//   poke probe <class> <duration_ms> every 100 ms SendMessageTimeout(WM_NULL, 200 ms) to
//                                    that window; prints the longest time it left a probe
//                                    unanswered (ms; timed-out probes add up)
//   poke cred-read <target>          hex of that credential's secret; exit 1 when none
//   poke text <class> <title|-> <id> the text of control <id> (Shift_JIS bytes)
//   poke box-text-utf8 [timeout_ms]  as box-text, in UTF-8
//   poke gettext-utf8 <class> <title|-> <id>
//                                    as text, in UTF-8
//   poke window-text-utf8 <class> <title|->
//                                    the caption of that top-level window (UTF-8)
// Arguments are read as UTF-16 and windows through the wide functions, so a
// Japanese title works whatever the system's code page; Shift_JIS output is
// converted with code page 932 itself.
#include <windows.h>
#include <shellapi.h>
#include <wincred.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

std::string encode(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], size,
                      nullptr, nullptr);
  return text;
}

std::string shiftJis(const std::wstring& wide) { return encode(932, wide); }

std::string utf8(const std::wstring& wide) { return encode(CP_UTF8, wide); }

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::wstring windowText(HWND hwnd) {
  wchar_t text[1024] = {0};
  GetWindowTextW(hwnd, text, 1024);
  return text;
}

std::wstring className(HWND hwnd) {
  wchar_t cls[64] = {0};
  GetClassNameW(hwnd, cls, 64);
  return cls;
}

struct BoxSearch {
  HWND found = nullptr;
};

BOOL CALLBACK findBox(HWND hwnd, LPARAM param) {
  if (className(hwnd) == L"#32770" && windowText(hwnd) == L"Zendrik" && IsWindowVisible(hwnd)) {
    reinterpret_cast<BoxSearch*>(param)->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND waitForBox(DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    BoxSearch search;
    EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(100);
  }
}

// The longest by its Shift_JIS bytes, as when the box was read that way.
BOOL CALLBACK longestStatic(HWND child, LPARAM param) {
  if (lstrcmpiW(className(child).c_str(), L"Static") == 0) {
    const std::wstring text = windowText(child);
    auto* best = reinterpret_cast<std::wstring*>(param);
    if (shiftJis(text).size() > shiftJis(*best).size()) *best = text;
  }
  return TRUE;
}

BOOL CALLBACK comboItems(HWND child, LPARAM param) {
  if (lstrcmpiW(className(child).c_str(), L"ComboBox") != 0) return TRUE;
  auto* out = reinterpret_cast<std::string*>(param);
  const LRESULT count = SendMessageW(child, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // Wine hands the text of another process's combo box over as UTF-16
    // whichever call asks for it, so ask for that and convert.
    const LRESULT length = SendMessageW(child, CB_GETLBTEXTLEN, i, 0);
    if (length < 0) continue;
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(child, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&wide[0]));
    wide.resize(got < 0 ? 0 : static_cast<size_t>(got));
    *out += shiftJis(wide);
    *out += '\0';
  }
  return TRUE;
}

struct ControlSearch {
  int id;
  HWND found;
};

BOOL CALLBACK findControl(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ControlSearch*>(param);
  if (GetDlgCtrlID(child) != search->id) return TRUE;
  search->found = child;
  return FALSE;
}

HWND findTop(const wchar_t* cls, const wchar_t* title) {
  return FindWindowW(cls, std::wcscmp(title, L"-") == 0 ? nullptr : title);
}

// The top-level window, which may still be opening.
HWND waitForTop(const wchar_t* cls, const wchar_t* title) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND top = findTop(cls, title)) return top;
    if (GetTickCount() - start > 20000) return nullptr;
    Sleep(100);
  }
}

// Control <id> anywhere below the top-level window, which may still be opening.
HWND waitForControl(const wchar_t* cls, const wchar_t* title, int id) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND top = findTop(cls, title);
    if (top) {
      ControlSearch search = {id, nullptr};
      EnumChildWindows(top, findControl, reinterpret_cast<LPARAM>(&search));
      if (search.found) return search.found;
    }
    if (GetTickCount() - start > 20000) return nullptr;
    Sleep(100);
  }
}

std::string bytesFromHex(const wchar_t* hex) {
  std::string bytes;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    wchar_t pair[3] = {hex[i], hex[i + 1], 0};
    bytes.push_back(static_cast<char>(std::wcstoul(pair, nullptr, 16)));
  }
  return bytes;
}

std::wstring wideFromHex(const wchar_t* hex) {
  const std::string utf8 = bytesFromHex(hex);
  int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
  return wide;
}

DWORD argTimeout(int argc, wchar_t** argv, int index, DWORD fallback) {
  return argc > index ? static_cast<DWORD>(std::wcstoul(argv[index], nullptr, 10)) : fallback;
}

// WM_GETTEXT itself: GetWindowText across processes gives an edit's
// caption, not what it holds.
std::wstring controlText(HWND control) {
  wchar_t text[2048] = L"";
  SendMessageW(control, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text));
  return text;
}

int run(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring cmd = argv[1];
  if (cmd == L"box-text" || cmd == L"box-text-utf8") {
    HWND box = waitForBox(argTimeout(argc, argv, 2, 10000));
    if (!box) return 1;
    std::wstring text;
    EnumChildWindows(box, longestStatic, reinterpret_cast<LPARAM>(&text));
    print(cmd == L"box-text" ? shiftJis(text) : utf8(text));
    return 0;
  }
  if (cmd == L"box-press" && argc >= 3) {
    HWND box = waitForBox(argTimeout(argc, argv, 3, 10000));
    if (!box) return 1;
    int id = _wtoi(argv[2]);
    HWND button = GetDlgItem(box, id);
    if (button) {
      PostMessageW(button, BM_CLICK, 0, 0);
    } else {
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    return 0;
  }
  if (cmd == L"post" && argc >= 6) {
    HWND hwnd = FindWindowW(argv[2], nullptr);
    if (!hwnd) return 1;
    return PostMessageW(hwnd, static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0)),
                        static_cast<WPARAM>(std::wcstoul(argv[4], nullptr, 0)),
                        static_cast<LPARAM>(std::wcstol(argv[5], nullptr, 0)))
               ? 0
               : 1;
  }
  if (cmd == L"find" && argc >= 3) {
    DWORD timeout = argTimeout(argc, argv, 3, 0);
    DWORD start = GetTickCount();
    for (;;) {
      if (FindWindowW(argv[2], nullptr)) return 0;
      if (GetTickCount() - start >= timeout) return 1;
      Sleep(100);
    }
  }
  if (cmd == L"combo-items" && argc >= 3) {
    HWND hwnd = FindWindowW(argv[2], nullptr);
    if (!hwnd) return 1;
    std::string items;
    EnumChildWindows(hwnd, comboItems, reinterpret_cast<LPARAM>(&items));
    std::fwrite(items.data(), 1, items.size(), stdout);
    return 0;
  }
  if (cmd == L"visible" && argc >= 3) {
    HWND hwnd = FindWindowW(argv[2], nullptr);
    return hwnd && IsWindowVisible(hwnd) ? 0 : 1;
  }
  if (cmd == L"tray" && argc >= 4) {
    HWND hwnd = FindWindowW(argv[2], nullptr);
    if (!hwnd) return 1;
    // The shell accepts a change that changes nothing only for an icon it holds.
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = hwnd;
    icon.uID = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0));
    return Shell_NotifyIconW(NIM_MODIFY, &icon) ? 0 : 1;
  }
  if ((cmd == L"hold" || cmd == L"hold-writing") && argc >= 4) {
    const bool writing = cmd == L"hold-writing";
    HANDLE file = CreateFileW(argv[2], writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                              writing ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
    CloseHandle(file);
    return 0;
  }
  if (cmd == L"keep-desktop" && argc >= 3) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) return 1;
    SetTimer(window, 1, static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10)), nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_TIMER) break;
      DispatchMessageW(&message);
    }
    DestroyWindow(window);
    return 0;
  }
  if (cmd == L"settext" && argc >= 6) {
    HWND control = waitForControl(argv[2], argv[3], _wtoi(argv[4]));
    if (!control) return 1;
    std::wstring text = wideFromHex(argv[5]);
    return SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) ? 0 : 1;
  }
  if (cmd == L"trust-root" && argc >= 3) {
    FILE* file = _wfopen(argv[2], L"rb");
    if (!file) return 1;
    std::string der;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) der.append(chunk, got);
    std::fclose(file);
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!store) return 1;
    const BOOL added = CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
        static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added ? 0 : 1;
  }
  if (cmd == L"cred-write" && argc >= 5) {
    std::string secret = bytesFromHex(argv[4]);
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = argv[2];
    credential.UserName = argv[3];
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(&secret[0]);
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW(&credential, 0) ? 0 : 1;
  }
  if (cmd == L"probe" && argc >= 4) {
    HWND hwnd = FindWindowW(argv[2], nullptr);
    if (!hwnd) return 1;
    const ULONGLONG end = GetTickCount64() + std::wcstoul(argv[3], nullptr, 10);
    ULONGLONG longest = 0;
    ULONGLONG waitingSince = 0;  // first probe not yet answered, 0: none
    while (GetTickCount64() < end) {
      const ULONGLONG sent = GetTickCount64();
      DWORD_PTR result = 0;
      const bool answered =
          SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &result) != 0;
      const ULONGLONG now = GetTickCount64();
      if (!waitingSince) waitingSince = sent;
      if (now - waitingSince > longest) longest = now - waitingSince;
      if (answered) waitingSince = 0;
      if (!IsWindow(hwnd)) return 1;
      const ULONGLONG next = sent + 100;
      if (now < next) Sleep(static_cast<DWORD>(next - now));
    }
    std::printf("%lu\n", static_cast<unsigned long>(longest));
    return 0;
  }
  if (cmd == L"cred-read" && argc >= 3) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(argv[2], CRED_TYPE_GENERIC, 0, &credential)) return 1;
    for (DWORD i = 0; i < credential->CredentialBlobSize; ++i)
      std::printf("%02x", credential->CredentialBlob[i]);
    std::printf("\n");
    CredFree(credential);
    return 0;
  }
  if ((cmd == L"text" || cmd == L"gettext-utf8") && argc >= 5) {
    HWND control = waitForControl(argv[2], argv[3], _wtoi(argv[4]));
    if (!control) return 1;
    const std::wstring text = controlText(control);
    print(cmd == L"text" ? shiftJis(text) : utf8(text));
    return 0;
  }
  if (cmd == L"window-text-utf8" && argc >= 4) {
    HWND top = waitForTop(argv[2], argv[3]);
    if (!top) return 1;
    print(utf8(windowText(top)));
    return 0;
  }
  if (cmd == L"click" && argc >= 5) {
    HWND button = waitForControl(argv[2], argv[3], _wtoi(argv[4]));
    if (!button) return 1;
    return PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
  }
  return 2;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  const int result = run(argc, argv);
  LocalFree(argv);
  return result;
}
