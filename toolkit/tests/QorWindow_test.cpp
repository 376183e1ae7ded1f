/*
 * Exercises QorWindow through real native windows: Probe records which per-message handler ran and
 * answers with a result derived from that handler's name, while a plain recording window class
 * shows what falls through to the default procedure once an object subclasses it. QorWindowTest
 * registers both classes once per process, gives each test a fresh top-level window and drains the
 * queue afterwards, since destroying a top-level toolkit window posts WM_QUIT. Objects marked free
 * are deleted by the parent they were added to; the test deletes the others itself.
 * QorWindowCodePageTest reruns the fixture under a Shift_JIS system code page to check text
 * conversion.
 */
#include "QorWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "QorFlowLayout.h"

namespace {

// A toolkit class (MyWndProc) and a plain class whose procedure records what
// reaches the native default path once a toolkit object subclasses it.
const char kToolkitClass[] = "tarvia_window_test";
const char kRecordingClass[] = "tarvia_recording_test";

// Every message RecordingProc receives, in order; tests clear it right before the step they check
// so creation and setup traffic doesn't count.
std::vector<UINT> defaultPathMessages;

// Logs and then defers to DefWindowProcA, so a message that a subclassed object passes on shows up
// here.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  defaultPathMessages.push_back(message);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool reachedDefaultPath(UINT message) {
  for (UINT m : defaultPathMessages) {
    if (m == message) return true;
  }
  return false;
}

// Dispatches what is queued; returns the exit code of a WM_QUIT found, or -1.
int pumpMessages() {
  int quitCode = -1;
  MSG msg;
  // A WM_QUIT is remembered rather than ending the loop, so the queue is always emptied; with
  // several quits queued the last code wins.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitCode = static_cast<int>(msg.wParam);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return quitCode;
}

const DWORD kTopStyle = WS_OVERLAPPEDWINDOW;

// Each call makes a separate top-level toolkit window that the caller must delete or destroy.
QorWindow* newTopWindow() {
  return new QorWindow(nullptr, kToolkitClass, "top", 0, kTopStyle, nullptr, 0,
                       GetModuleHandleA(nullptr));
}

// Records which handler ran; every handler answers with its own result.
class Probe : public QorWindow {
 public:
  // The id travels as the HMENU argument, which for a child window is its control id.
  Probe(HWND parent, const char* className, DWORD style = WS_CHILD | WS_VISIBLE, int id = 0)
      : QorWindow(parent, className, "", 0, style,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), 0, GetModuleHandleA(nullptr)) {
  }
  // Lets a test count deletions made by a parent's destructor.
  ~Probe() override {
    if (destroyed != nullptr) ++*destroyed;
  }

  // Runs before the per-message table: the one message named by takeOver is claimed with result 77
  // and reaches neither its handler nor the default path; anything else goes on to the base
  // dispatch.
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                        int* handled) override {
    if (message == takeOver) {
      *handled = 1;
      return 77;
    }
    return QorWindow::HandleMessage(hwnd, message, wParam, lParam, handled);
  }

  // Name of the last overridden handler that ran; tests clear it to tell a handler from the
  // default path.
  std::string last;
  UINT takeOver = 0;
  bool passOn = false;  // let the handler continue into the base behaviour
  int* destroyed = nullptr;
  // Counts calls to wm_char_focus_move, made on the window that focus moves to.
  int focusMoves = 0;
  int chars = 0;
  // One entry per wm_command call, so a test can see what handle a parent forwards.
  std::vector<HWND> commandHandles;

  using QorWindow::getTextSize;
  using QorWindow::setPreferredSizeAuto;

 protected:
// Each generated override records its own name and, unless passOn, answers 1000 plus the name's
// length (wm_paint gives 1008), so the route test can tell handlers apart by result alone; with
// passOn the base behaviour runs and its result is returned.
#define PROBE(name)                                                \
  LRESULT name(HWND hwnd, WPARAM wParam, LPARAM lParam) override { \
    last = #name;                                                  \
    if (passOn) return QorWindow::name(hwnd, wParam, lParam);      \
    return 1000 + static_cast<LRESULT>(last.size());               \
  }
  PROBE(wm_create)
  PROBE(wm_paint)
  PROBE(wm_close)
  PROBE(wm_destroy)
  PROBE(wm_size)
  PROBE(wm_timer)
  PROBE(wm_lbuttondown)
  PROBE(wm_mouseleave)
  PROBE(wm_ctlcolorbtn)
  PROBE(wm_ctlcolordlg)
  PROBE(wm_ctlcoloredit)
  PROBE(wm_ctlcolorstatic)
  PROBE(wm_killfocus)
#undef PROBE
  LRESULT wm_char(HWND hwnd, WPARAM wParam, LPARAM lParam) override {
    last = "wm_char";
    // Counts every character that reaches the object; 1007 follows the macro's rule for the
    // seven-letter name.
    ++chars;
    if (passOn) return QorWindow::wm_char(hwnd, wParam, lParam);
    return 1000 + 7;
  }
  LRESULT wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam) override {
    last = "wm_command";
    // 1010 follows the same rule for the ten-letter name.
    commandHandles.push_back(hwnd);
    if (passOn) return QorWindow::wm_command(hwnd, wParam, lParam);
    return 1000 + 10;
  }

 public:
  void wm_char_focus_move() override { ++focusMoves; }
};

class QorWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Once per process: the suites built on this one share the classes.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The first toolkit window registers the class with MyWndProc.
    QorWindow* first = new QorWindow(nullptr, kToolkitClass, "", 0, kTopStyle, nullptr, 1,
                                     GetModuleHandleA(nullptr));
    ASSERT_NE(nullptr, first->getHwnd());
    // Deleting the object leaves the class registered for every later test.
    delete first;

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kRecordingClass;
    ASSERT_NE(0, RegisterClassExA(&wc));
    // Drains what the first window's destruction queued, its WM_QUIT included.
    pumpMessages();
  }

  void SetUp() override {
    top = newTopWindow();
    ASSERT_NE(nullptr, top->getHwnd());
    // Drops entries left over from earlier tests.
    defaultPathMessages.clear();
  }

  void TearDown() override {
    delete top;
    // Removes the WM_QUIT posted by destroying top, so later tests that check pumpMessages' result
    // see only their own.
    pumpMessages();
  }

  // A toolkit object over a recording window, subclassed so that the
  // default path is observable.
  Probe* newRecordedProbe() {
    Probe* p = new Probe(top->getHwnd(), kRecordingClass);
    p->setFlag(QOR_FLAG_SUBCLASS);
    // Free and added to top, so deleting top in TearDown deletes the probe as well.
    p->setFree(true);
    top->add(p, nullptr, -1);
    defaultPathMessages.clear();
    return p;
  }

  QorWindow* top = nullptr;
};

TEST_F(QorWindowTest, RegistersDefaultClassOnceAndStoresObjectOnHandle) {
  // A null class name selects the default class prop_window_ptr, which is also the property name
  // that holds the object pointer on the handle.
  QorWindow* first =
      QorWindow::create(nullptr, nullptr, "x", 0, kTopStyle, nullptr, 1, GetModuleHandleA(nullptr));
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, first->getHwnd());
  EXPECT_STREQ("prop_window_ptr", first->getClassName());
  char name[64] = {};
  GetClassNameA(first->getHwnd(), name, sizeof name);
  EXPECT_STREQ("prop_window_ptr", name);
  EXPECT_EQ(first, GetPropA(first->getHwnd(), "prop_window_ptr"));
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "prop_window_ptr", &wc));
  // The default class carries CS_HREDRAW and no other style bit.
  EXPECT_EQ(static_cast<UINT>(CS_HREDRAW), wc.style);

  // The class exists now: a second registration fails and no window is made.
  QorWindow* second =
      QorWindow::create(nullptr, nullptr, "y", 0, kTopStyle, nullptr, 1, GetModuleHandleA(nullptr));
  // The object exists even when creation fails; its handle stays null and getText then returns 0
  // without touching the buffer.
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(nullptr, second->getHwnd());
  char buffer[8] = "keep";
  EXPECT_EQ(0, second->getText(buffer, sizeof buffer));
  EXPECT_STREQ("keep", buffer);

  QorWindow::destroy(second);
  QorWindow::destroy(first);
  // destroy accepts null.
  QorWindow::destroy(nullptr);
}

TEST_F(QorWindowTest, RoutesEachMessageToItsHandler) {
  struct Route {
    UINT message;
    const char* handler;  // null: the default path
  };
  // Entries with a null handler are expected to pass through the subclass to RecordingProc without
  // any handler recording its name.
  const Route routes[] = {
      {WM_CREATE, "wm_create"},
      {WM_DESTROY, "wm_destroy"},
      {WM_SIZE, "wm_size"},
      {WM_KILLFOCUS, "wm_killfocus"},
      {WM_PAINT, "wm_paint"},
      {WM_CLOSE, "wm_close"},
      {WM_CHAR, "wm_char"},
      {WM_COMMAND, "wm_command"},
      {WM_TIMER, "wm_timer"},
      {WM_CTLCOLOREDIT, "wm_ctlcoloredit"},
      {WM_CTLCOLORBTN, "wm_ctlcolorbtn"},
      {WM_CTLCOLORDLG, "wm_ctlcolordlg"},
      {WM_CTLCOLORSTATIC, "wm_ctlcolorstatic"},
      {WM_LBUTTONDOWN, "wm_lbuttondown"},
      {WM_SHOWWINDOW, nullptr},
      {WM_MOUSELEAVE, nullptr},
      {WM_USER + 5, nullptr},
  };
  Probe* p = newRecordedProbe();
  for (const Route& r : routes) {
    SCOPED_TRACE(r.message);
    p->last.clear();
    defaultPathMessages.clear();
    // The wide form: toolkit windows are Unicode windows, and an ANSI
    // WM_CREATE would have its (absent) CREATESTRUCT converted.
    LRESULT result = SendMessageW(p->getHwnd(), r.message, 0, 0);
    if (r.handler != nullptr) {
      EXPECT_EQ(r.handler, p->last);
      // Without passOn the base never runs, so the default path must stay silent for handled
      // messages.
      EXPECT_EQ(1000 + static_cast<LRESULT>(std::strlen(r.handler)), result);
      EXPECT_FALSE(reachedDefaultPath(r.message));
    } else {
      EXPECT_EQ("", p->last);
      EXPECT_TRUE(reachedDefaultPath(r.message));
    }
  }
}

TEST_F(QorWindowTest, HandleMessageTakesMessagesOver) {
  Probe* p = newRecordedProbe();
  p->takeOver = WM_TIMER;
  EXPECT_EQ(77, SendMessageA(p->getHwnd(), WM_TIMER, 1, 0));
  EXPECT_EQ("", p->last);
  EXPECT_FALSE(reachedDefaultPath(WM_TIMER));
  // Messages it leaves go on through the table.
  SendMessageA(p->getHwnd(), WM_PAINT, 0, 0);
  EXPECT_EQ("wm_paint", p->last);
}

TEST_F(QorWindowTest, UnownedWindowGoesToDefWindowProc) {
  // A window of the toolkit class that no object owns: WM_CLOSE gets the
  // platform's default (destroy) instead of the toolkit's swallowing.
  HWND bare = CreateWindowExA(0, kToolkitClass, "bare", kTopStyle, 0, 0, 50, 50, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, bare);
  // Text calls on the unowned window work through DefWindowProc as well.
  SetWindowTextA(bare, "def");
  char text[8] = {};
  GetWindowTextA(bare, text, sizeof text);
  EXPECT_STREQ("def", text);
  SendMessageA(bare, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(bare));
}

TEST_F(QorWindowTest, SubclassingOnAndOff) {
  // EDIT's own procedure stays in charge until the subclass flag swaps it out; passOn makes
  // Probe's wm_char forward to the saved procedure so typed text still lands.
  Probe* edit = new Probe(top->getHwnd(), "EDIT", WS_CHILD | WS_VISIBLE | ES_MULTILINE);
  edit->setFree(true);
  top->add(edit, nullptr, -1);
  edit->passOn = true;
  // Saved to check that clearing the flag puts back exactly this procedure.
  const LONG original = GetWindowLongA(edit->getHwnd(), GWL_WNDPROC);

  SendMessageA(edit->getHwnd(), WM_CHAR, 'a', 0);
  EXPECT_EQ(0, edit->chars);  // a plain control: the object sees nothing

  edit->setFlag(QOR_FLAG_SUBCLASS);
  EXPECT_NE(original, GetWindowLongA(edit->getHwnd(), GWL_WNDPROC));
  SendMessageA(edit->getHwnd(), WM_CHAR, 'b', 0);
  EXPECT_EQ(1, edit->chars);

  edit->clearFlag(QOR_FLAG_SUBCLASS);
  EXPECT_EQ(original, GetWindowLongA(edit->getHwnd(), GWL_WNDPROC));
  SendMessageA(edit->getHwnd(), WM_CHAR, 'c', 0);
  EXPECT_EQ(1, edit->chars);

  // Every character reached the control's own procedure exactly once.
  char text[8] = {};
  edit->getText(text, sizeof text);
  EXPECT_STREQ("abc", text);
}

TEST_F(QorWindowTest, SubclassFlagOnToolkitWindowKeepsDefaultPathFinite) {
  // A toolkit-class window already runs MyWndProc, so the procedure saved when subclassing it must
  // not be MyWndProc again.
  Probe* panel = new Probe(top->getHwnd(), kToolkitClass);
  panel->setFree(true);
  top->add(panel, nullptr, -1);
  panel->setFlag(QOR_FLAG_SUBCLASS);
  // Would recurse forever if MyWndProc were saved as its own predecessor.
  SendMessageA(panel->getHwnd(), WM_USER + 1, 0, 0);
  panel->clearFlag(QOR_FLAG_SUBCLASS);
  SendMessageA(panel->getHwnd(), WM_USER + 1, 0, 0);
  // Surviving both sends shows the default path ended in both states.
  EXPECT_NE(0, IsWindow(panel->getHwnd()));
}

TEST_F(QorWindowTest, TabWalksTheFocusRing) {
  // Shown and brought forward so SetFocus can give the keyboard focus to its edit children.
  ShowWindow(top->getHwnd(), SW_SHOW);
  SetForegroundWindow(top->getHwnd());
  Probe* edits[3];
  for (Probe*& e : edits) {
    e = new Probe(top->getHwnd(), "EDIT", WS_CHILD | WS_VISIBLE | ES_MULTILINE);
    e->setFree(true);
    e->passOn = true;
    e->setFlag(QOR_FLAG_SUBCLASS);
    top->add(e, nullptr, -1);
  }
  // 0 -> 1 -> 2, back links only from 1 and 2 to their predecessors.
  edits[0]->setNextComponent(edits[1]);
  edits[1]->setNextComponent(edits[2]);
  edits[1]->setPrevComponent(edits[0]);
  edits[2]->setPrevComponent(edits[1]);

  // Shift is written into the thread's keyboard state rather than pressed, so the Tab handling
  // sees it as held without real input.
  BYTE keys[256];
  GetKeyboardState(keys);
  auto setShift = [&](bool down) {
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  };
  auto text = [](QorWindow* w) {
    char* t = w->getText();
    std::string s = t;
    std::free(t);
    return s;
  };

  setShift(false);
  SetFocus(edits[0]->getHwnd());
  // The Tab is answered with 0, focus follows the next link and the window receiving it gets
  // wm_char_focus_move.
  EXPECT_EQ(0, SendMessageA(edits[0]->getHwnd(), WM_CHAR, VK_TAB, 0));
  EXPECT_EQ(edits[1]->getHwnd(), GetFocus());
  EXPECT_EQ(1, edits[1]->focusMoves);
  EXPECT_EQ("", text(edits[0]));  // the Tab was consumed

  setShift(true);
  // With Shift held the previous link is followed instead.
  EXPECT_EQ(0, SendMessageA(edits[1]->getHwnd(), WM_CHAR, VK_TAB, 0));
  EXPECT_EQ(edits[0]->getHwnd(), GetFocus());
  EXPECT_EQ(1, edits[0]->focusMoves);

  // Next link but no previous one: nothing moves, the Tab is still consumed.
  EXPECT_EQ(0, SendMessageA(edits[0]->getHwnd(), WM_CHAR, VK_TAB, 0));
  EXPECT_EQ(edits[0]->getHwnd(), GetFocus());
  EXPECT_EQ(1, edits[0]->focusMoves);
  EXPECT_EQ("", text(edits[0]));

  // No next link: the control types the Tab itself.
  setShift(false);
  SendMessageA(edits[2]->getHwnd(), WM_CHAR, VK_TAB, 0);
  EXPECT_EQ("\t", text(edits[2]));
  EXPECT_EQ(1, edits[0]->focusMoves);
  EXPECT_EQ(1, edits[1]->focusMoves);
  EXPECT_EQ(0, edits[2]->focusMoves);
}

TEST_F(QorWindowTest, CloseDestroysOnlyWithFlagAndDestroyPostsQuit) {
  QorWindow* w = newTopWindow();
  HWND hwnd = w->getHwnd();
  // Without QOR_FLAG_CLOSE_DESTROYS, WM_CLOSE answers 0, the window stays and no quit is queued.
  EXPECT_EQ(0, SendMessageA(hwnd, WM_CLOSE, 0, 0));
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(-1, pumpMessages());

  w->setFlag(QOR_FLAG_CLOSE_DESTROYS);
  EXPECT_EQ(0, SendMessageA(hwnd, WM_CLOSE, 0, 0));
  // With the flag the window is destroyed and a WM_QUIT with exit code 0 is queued.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(0, pumpMessages());
  delete w;  // the native window is already gone
  pumpMessages();

  QorWindow* other = newTopWindow();
  // destroy queues the same quit.
  QorWindow::destroy(other);
  EXPECT_EQ(0, pumpMessages());
}

// A parent destroyed first takes its children's windows along; the objects
// deleted afterwards must not reach for handles that may name other windows
// by then.
TEST_F(QorWindowTest, ParentDestroyedBeforeTheObjectsLeavesThemWithoutHandles) {
  QorWindow* parent = newTopWindow();
  Probe* child = new Probe(parent->getHwnd(), kToolkitClass);
  Probe* control = new Probe(parent->getHwnd(), kRecordingClass);
  control->setFlag(QOR_FLAG_SUBCLASS);
  const HWND childWindow = child->getHwnd();
  defaultPathMessages.clear();

  // Each object cleared its handle when its window received WM_NCDESTROY during the parent's
  // destruction.
  ASSERT_TRUE(DestroyWindow(parent->getHwnd()));
  EXPECT_FALSE(IsWindow(childWindow));
  EXPECT_EQ(nullptr, parent->getHwnd());
  EXPECT_EQ(nullptr, child->getHwnd());
  EXPECT_EQ(nullptr, control->getHwnd());
  // The control's own procedure still saw its last message.
  EXPECT_TRUE(reachedDefaultPath(WM_NCDESTROY));
  // The top-level parent's destruction queued exactly the one quit seen here.
  EXPECT_EQ(0, pumpMessages());

  delete control;
  delete child;
  delete parent;
  // Nothing was left to destroy, so nothing posted another quit.
  EXPECT_EQ(-1, pumpMessages());
}

TEST_F(QorWindowTest, LastMessageRemovesPropertyAndRestoresTheProcedure) {
  Probe* control = new Probe(top->getHwnd(), kRecordingClass);
  const HWND window = control->getHwnd();
  const LONG original = GetWindowLongA(window, GWL_WNDPROC);
  control->setFlag(QOR_FLAG_SUBCLASS);
  ASSERT_NE(original, GetWindowLongA(window, GWL_WNDPROC));

  // Sent by hand, the final message alone makes the object let go of the window: handle nulled,
  // property removed and procedure put back, while the window itself lives on.
  SendMessageA(window, WM_NCDESTROY, 0, 0);
  EXPECT_EQ(nullptr, control->getHwnd());
  EXPECT_EQ(nullptr, GetPropA(window, "prop_window_ptr"));
  EXPECT_EQ(original, GetWindowLongA(window, GWL_WNDPROC));

  // Destroyed directly, since the object no longer tracks this window.
  DestroyWindow(window);
  delete control;
}

// Counts its own deletion and logs the name each component is added with, without calling the base
// addLayoutComponent.
class CountingLayout : public QorFlowLayout {
 public:
  explicit CountingLayout(int* destroyed) : destroyed(destroyed) {}
  ~CountingLayout() override { ++*destroyed; }
  void addLayoutComponent(const char* name, QorWindow* component) override {
    // A null name is logged as "(null)".
    names.push_back(name != nullptr ? name : "(null)");
  }
  int* destroyed;
  std::vector<std::string> names;
};

TEST_F(QorWindowTest, AddKeepsOneEntryPerChildAtTheGivenIndex) {
  QorWindow* parent = new Probe(top->getHwnd(), kToolkitClass);
  int layoutsGone = 0;
  CountingLayout* layout = new CountingLayout(&layoutsGone);
  parent->setLayout(layout);
  // Stack objects, added without the free mark, so the parent must not delete them.
  Probe a(top->getHwnd(), "STATIC"), b(top->getHwnd(), "STATIC");

  parent->add(&a, "North", -1);
  parent->add(&a, "South", 0);  // already present: nothing at all
  // Index 0 puts b ahead of a.
  parent->add(&b, nullptr, 0);
  ASSERT_EQ(2, parent->getComponentCount());
  EXPECT_EQ(&b, parent->getComponent(0));
  EXPECT_EQ(&a, parent->getComponent(1));
  // An index past the end gives null.
  EXPECT_EQ(nullptr, parent->getComponent(2));
  EXPECT_EQ((std::vector<std::string>{"North", "(null)"}), layout->names);
  // add reparents the child's native window under the parent's.
  EXPECT_EQ(parent->getHwnd(), GetParent(a.getHwnd()));

  delete parent;  // neither the layout nor the children carry the free mark
  EXPECT_EQ(0, layoutsGone);
  delete layout;
  pumpMessages();
}

TEST_F(QorWindowTest, FreeMarksDecideWhatTheDestructorDeletes) {
  QorWindow* parent = new Probe(top->getHwnd(), kToolkitClass);
  int childrenGone = 0, layoutsGone = 0;
  Probe* freeChild = new Probe(parent->getHwnd(), "STATIC");
  freeChild->destroyed = &childrenGone;
  freeChild->setFree(true);
  Probe* keptChild = new Probe(parent->getHwnd(), "STATIC");
  keptChild->destroyed = &childrenGone;
  keptChild->setFree(true);
  // setFree(false) clears the mark again; isFree reports the QOR_FLAG_FREE bit itself rather than
  // 1.
  keptChild->setFree(false);
  EXPECT_EQ(0, keptChild->isFree());
  EXPECT_EQ(QOR_FLAG_FREE, freeChild->isFree());
  parent->add(freeChild, nullptr, -1);
  parent->add(keptChild, nullptr, -1);

  // Replacing a free layout deletes it; re-installing the current one does not.
  CountingLayout* first = new CountingLayout(&layoutsGone);
  first->setFree(true);
  parent->setLayout(first);
  // Installing the current layout again deletes nothing.
  parent->setLayout(first);
  EXPECT_EQ(0, layoutsGone);
  CountingLayout* second = new CountingLayout(&layoutsGone);
  second->setFree(true);
  // Replacing the free layout first deletes it.
  parent->setLayout(second);
  EXPECT_EQ(1, layoutsGone);

  delete parent;
  // The destructor deletes the free current layout and, of the two children, only the free one.
  EXPECT_EQ(2, layoutsGone);
  EXPECT_EQ(1, childrenGone);
  // The kept object lives on; its native window went with the parent's.
  EXPECT_FALSE(IsWindow(keptChild->getHwnd()));
  delete keptChild;
  EXPECT_EQ(2, childrenGone);
  pumpMessages();
}

TEST_F(QorWindowTest, CommandIsOfferedToEveryChildThenToTheCallback) {
  Probe* parent = newRecordedProbe();
  // passOn makes the base wm_command offer the message to the children and the callback.
  parent->passOn = true;
  Probe* kids[2];
  for (Probe*& k : kids) {
    // STATIC children are not subclassed, so any wm_command they record comes from the parent's
    // object calling them directly.
    k = new Probe(parent->getHwnd(), "STATIC");
    k->setFree(true);
    parent->add(k, nullptr, -1);
  }
  const WPARAM wParam = MAKEWPARAM(42, BN_CLICKED);

  // No callback: the default path answers.
  SendMessageA(parent->getHwnd(), WM_COMMAND, wParam, 0);
  EXPECT_TRUE(reachedDefaultPath(WM_COMMAND));

  struct Seen {
    HWND hwnd;
    WPARAM wParam;
    void* data;
  } seen = {};
  // The callback's return value becomes the message result and the default path is skipped.
  parent->addWmCommand(
      [](HWND hwnd, WPARAM wp, LPARAM, void* data) -> LRESULT {
        static_cast<Seen*>(data)->hwnd = hwnd;
        static_cast<Seen*>(data)->wParam = wp;
        static_cast<Seen*>(data)->data = data;
        return 55;
      },
      &seen);
  defaultPathMessages.clear();
  EXPECT_EQ(55, SendMessageA(parent->getHwnd(), WM_COMMAND, wParam, 0));
  EXPECT_FALSE(reachedDefaultPath(WM_COMMAND));
  EXPECT_EQ(parent->getHwnd(), seen.hwnd);
  EXPECT_EQ(wParam, seen.wParam);
  EXPECT_EQ(&seen, seen.data);
  // Each child got both commands, with the parent's handle.
  for (Probe* k : kids) {
    EXPECT_EQ((std::vector<HWND>{parent->getHwnd(), parent->getHwnd()}), k->commandHandles);
  }
}

TEST_F(QorWindowTest, MinMaxInfoFillsOnlyTheLimitsSet) {
  struct Case {
    int minW, minH, maxW, maxH;
    LRESULT result;
    POINT minTrack, maxTrack;
  };
  // -1 means unset, and a pair is written only when both its values are set; the result is 0 when
  // a pair was written and 1 otherwise. (375,550,-1,-1) fills just the minimum and answers 0,
  // (-1,-1,-1,300) fills nothing because maxW is -1, and (0,0,0,0) shows that zero counts as set.
  const Case cases[] = {
      {375, 550, -1, -1, 0, {375, 550}, {1, 2}}, {-1, -1, -1, -1, 1, {3, 4}, {1, 2}},
      {-1, -1, -1, 300, 1, {3, 4}, {1, 2}},      {-1, 5, 800, 600, 0, {3, 4}, {800, 600}},
      {0, 0, 0, 0, 0, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.minW << "," << c.minH << " " << c.maxW << "," << c.maxH);
    QorWindow* w = newTopWindow();
    w->setMinSize(c.minW, c.minH);
    w->setMaxSize(c.maxW, c.maxH);
    MINMAXINFO info = {};
    // Sentinels make untouched fields detectable.
    info.ptMaxTrackSize = {1, 2};
    info.ptMinTrackSize = {3, 4};
    EXPECT_EQ(c.result,
              SendMessageA(w->getHwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(c.minTrack.x, info.ptMinTrackSize.x);
    EXPECT_EQ(c.minTrack.y, info.ptMinTrackSize.y);
    EXPECT_EQ(c.maxTrack.x, info.ptMaxTrackSize.x);
    EXPECT_EQ(c.maxTrack.y, info.ptMaxTrackSize.y);
    delete w;
  }
  pumpMessages();
}

TEST_F(QorWindowTest, GetTextWithSmallBuffers) {
  top->setText("abcdef");
  struct Case {
    int count;
    int result;
    const char* buffer;
  };
  // With "abcdef" (6 chars): counts 5 and 0 are below the length, return -6 and leave the buffer;
  // 6 copies 5 chars plus the terminator and returns 5; 7 fits all and returns 6.
  const Case cases[] = {{5, -6, "zzzzzzz"}, {6, 5, "abcde"}, {7, 6, "abcdef"}, {0, -6, "zzzzzzz"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    char buffer[8] = "zzzzzzz";
    EXPECT_EQ(c.result, top->getText(buffer, c.count));
    EXPECT_STREQ(c.buffer, buffer);
  }
  EXPECT_EQ(6, top->getTextLength());
  // Without a buffer, getText allocates one that the caller frees with std::free.
  char* whole = top->getText();
  EXPECT_STREQ("abcdef", whole);
  std::free(whole);

  top->setText("");
  // Empty text still gives an allocated empty string, not null.
  char* empty = top->getText();
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ('\0', empty[0]);
  std::free(empty);
}

TEST_F(QorWindowTest, WindowLongBitsAreSetAndClearedExactly) {
  Probe* child = new Probe(top->getHwnd(), "STATIC", WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  child->setFree(true);
  top->add(child, nullptr, -1);
  const LONG before = child->getWindowLong(GWL_STYLE);
  ASSERT_TRUE(before & WS_TABSTOP);
  // Only the named bit changes; the rest of the style is kept.
  child->rmWindowLong(GWL_STYLE, WS_TABSTOP);
  EXPECT_EQ(before & ~WS_TABSTOP, child->getWindowLong(GWL_STYLE));
  child->addWindowLong(GWL_STYLE, WS_GROUP);
  EXPECT_EQ((before & ~WS_TABSTOP) | WS_GROUP, child->getWindowLong(GWL_STYLE));
}

TEST_F(QorWindowTest, PreferredSizeAndLayoutInstallation) {
  Probe* panel = new Probe(top->getHwnd(), kToolkitClass);
  panel->setFree(true);
  top->add(panel, nullptr, -1);
  QorWindow* child = new Probe(panel->getHwnd(), "STATIC");
  child->setFree(true);
  child->setPreferredSize(50, 20);
  panel->add(child, nullptr, -1);

  // Auto size alone does not count; the default flow layout answers.
  panel->setPreferredSizeAuto(80, 24);
  QorDimension d;
  panel->getPreferredSize(d);
  // 60 x 30 is what the flow layout reports for the 50 x 20 child, 10 larger each way.
  EXPECT_EQ(60, d.getWidth());
  EXPECT_EQ(30, d.getHeight());
  // The public setter also sets the flag, so its value wins.
  panel->setPreferredSize(80, 24);
  QorDimension explicitSize;
  panel->getPreferredSize(explicitSize);
  EXPECT_EQ(80, explicitSize.getWidth());
  EXPECT_EQ(24, explicitSize.getHeight());
  // Cleared so the next answer comes from the layout again.
  panel->clearFlag(QOR_FLAG_PREFERRED_SIZE);

  // Without a layout: (0, 0), and resizing lays nothing out.
  panel->setLayout(nullptr);
  QorDimension none(9, 9);
  // The given dimension is overwritten, not left at 9 x 9.
  panel->getPreferredSize(none);
  EXPECT_EQ(0, none.getWidth());
  EXPECT_EQ(0, none.getHeight());
  panel->setBounds(0, 0, 300, 200);
  // The panel is resized, but with no layout the child keeps a width of 0.
  EXPECT_EQ(0, child->getWidth());
  EXPECT_EQ(300, panel->getWidth());
}

TEST_F(QorWindowTest, SmallAccessors) {
  Probe* p = newRecordedProbe();
  // At most the first 12 characters are kept.
  p->setEyec("ABCDEFGHIJKLMNO");
  EXPECT_STREQ("ABCDEFGHIJKL", p->getEyec());
  p->setEyec("ab");
  EXPECT_STREQ("ab", p->getEyec());

  EXPECT_FALSE(IsWindowVisible(top->getHwnd()));
  // isVisible answers 1 although top was never shown natively.
  EXPECT_EQ(1, top->isVisible());

  QorDimension d;
  p->getTextSize("abc", d);
  EXPECT_EQ(46, d.getWidth());
  EXPECT_EQ(30, d.getHeight());

  // isSetFlag returns those bits of the mask that are set, here QOR_FLAG_SUBCLASS alone.
  EXPECT_EQ(QOR_FLAG_SUBCLASS, p->isSetFlag(QOR_FLAG_SUBCLASS | QOR_FLAG_CLOSE_DESTROYS));
  EXPECT_EQ(0, qorwindow_get_debug_alloc_cnt());

  // A font is posted with redraw set; null is only stored.
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  p->setFont(nullptr);
  p->setFont(font);
  EXPECT_EQ(font, p->getFont());
  EXPECT_FALSE(reachedDefaultPath(WM_SETFONT));  // posted, not sent
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, p->getHwnd(), WM_SETFONT, WM_SETFONT, PM_REMOVE));
  EXPECT_EQ(reinterpret_cast<WPARAM>(font), msg.wParam);
  // lParam 1 asks for a redraw.
  EXPECT_EQ(1, msg.lParam);
  // A single WM_SETFONT was queued, so the null font posted nothing.
  EXPECT_FALSE(PeekMessageA(&msg, p->getHwnd(), WM_SETFONT, WM_SETFONT, PM_REMOVE));
}

// Also run as on an English system: the char* members mean Shift_JIS there
// too, and the windows hold the text as the UTF-16 it stands for.
class QorWindowCodePageTest : public QorWindowTest {
 protected:
  void SetUp() override {
    // The test fails at once if the system code page isn't the one testhost was asked for.
    ASSERT_TRUE(testhost::systemCodePageAsAsked());
    QorWindowTest::SetUp();
  }

  static std::wstring viaGetWindowText(HWND hwnd) {
    wchar_t text[128] = {};
    GetWindowTextW(hwnd, text, 128);
    return text;
  }

  // WM_GETTEXT itself: an edit control answers GetWindowText differently
  // in another process.
  static std::wstring viaGetText(HWND hwnd) {
    wchar_t text[128] = {};
    SendMessageW(hwnd, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text));
    return text;
  }
};

TEST_F(QorWindowCodePageTest, ShiftJisTextsReachTheWindowsAsUtf16) {
  struct Case {
    const char* className;
    DWORD style;
  };
  const Case cases[] = {
      {kToolkitClass, kTopStyle},
      {"EDIT", WS_CHILD | WS_VISIBLE | ES_MULTILINE},
      {"STATIC", WS_CHILD | WS_VISIBLE},
      {"BUTTON", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    const bool child = (c.style & WS_CHILD) != 0;
    // The same Shift_JIS title for each class; child styles get top as their parent.
    QorWindow* w = new QorWindow(child ? top->getHwnd() : nullptr, c.className, "送信予定 ｿｳｼﾝ", 0,
                                 c.style, nullptr, 0, GetModuleHandleA(nullptr));
    ASSERT_NE(nullptr, w->getHwnd());
    // Built-in and toolkit classes alike must come out as Unicode windows.
    EXPECT_TRUE(IsWindowUnicode(w->getHwnd()));
    EXPECT_EQ(L"送信予定 ｿｳｼﾝ", viaGetWindowText(w->getHwnd()));
    w->setText("表示\r\n次回");
    EXPECT_EQ(L"表示\r\n次回", viaGetText(w->getHwnd()));
    EXPECT_EQ(L"表示\r\n次回", viaGetWindowText(w->getHwnd()));
    char* back = w->getText();
    // getText converts back to Shift_JIS into an allocated string.
    EXPECT_STREQ("表示\r\n次回", back);
    std::free(back);
    delete w;
  }
}

// Regression: setting the procedure through SetWindowLongA turned the
// control into an ANSI window, which reads typed characters in the
// system's code page.
TEST_F(QorWindowCodePageTest, SubclassedControlStaysUnicode) {
  QorWindow* edit =
      new QorWindow(top->getHwnd(), "EDIT", "", 0, WS_CHILD | WS_VISIBLE | ES_MULTILINE, nullptr, 0,
                    GetModuleHandleA(nullptr));
  edit->setFlag(QOR_FLAG_SUBCLASS);
  EXPECT_TRUE(IsWindowUnicode(edit->getHwnd()));
  // Wide characters sent straight to the subclassed control must arrive unchanged.
  SendMessageW(edit->getHwnd(), WM_CHAR, L'予', 0);
  SendMessageW(edit->getHwnd(), WM_CHAR, L'定', 0);
  EXPECT_EQ(L"予定", viaGetText(edit->getHwnd()));
  char text[16] = {};
  // Two double-byte characters make 4 Shift_JIS bytes.
  EXPECT_EQ(4, edit->getText(text, sizeof text));
  EXPECT_STREQ("予定", text);
  edit->clearFlag(QOR_FLAG_SUBCLASS);
  EXPECT_TRUE(IsWindowUnicode(edit->getHwnd()));
  delete edit;
}

TEST_F(QorWindowCodePageTest, WideTextKeepsWhatShiftJisCannotHold) {
  // Outside the assertions: their messages quote the source in Shift_JIS.
  const std::wstring yoshinoya = L"𠮷野家 😀";
  // The first and last characters are surrogate pairs, so the text is 7 UTF-16 units: 2 + 2
  // ideographs + space + 2.
  EXPECT_TRUE(top->setTextWide(yoshinoya.c_str()));
  wchar_t wide[16] = {};
  EXPECT_EQ(7, top->getTextLengthWide());
  EXPECT_EQ(7, top->getTextWide(wide, 16));
  EXPECT_EQ(yoshinoya, std::wstring(wide));
  // 6 units are too few for 7, so the result is minus the length, as with getText.
  EXPECT_EQ(-7, top->getTextWide(wide, 6));

  // One 〓 per character, the pair included.
  char* text = top->getText();
  EXPECT_STREQ("〓野家 〓", text);
  std::free(text);
  // 9 bytes: four double-byte characters and the single-byte space.
  EXPECT_EQ(9, top->getTextLength());

  // Creation fails for an unknown class, and getTextWide on the null handle answers 0.
  QorWindow* none = new QorWindow(nullptr, "no such class", "", 0, 0, nullptr, 0, nullptr);
  ASSERT_EQ(nullptr, none->getHwnd());
  EXPECT_EQ(0, none->getTextWide(wide, 16));
  delete none;
}

// getText's count is in Shift_JIS bytes, and a short buffer never ends in
// half a character.
TEST_F(QorWindowCodePageTest, GetTextCountsShiftJisBytes) {
  top->setText("a送信");
  EXPECT_EQ(5, top->getTextLength());
  // Three characters, one UTF-16 unit each.
  EXPECT_EQ(3, top->getTextLengthWide());
  struct Case {
    int count;
    int result;
    const char* buffer;
  };
  // The text is 1 + 2 + 2 = 5 bytes. Count 4 is short and returns -5; count 5 leaves room for 4
  // bytes, but the last character would be split, so only 3 bytes are copied; counts 6 and 8 fit
  // all 5.
  const Case cases[] = {
      {4, -5, "zzzzzzz"},
      {5, 3, "a送"},
      {6, 5, "a送信"},
      {8, 5, "a送信"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    char buffer[8] = "zzzzzzz";
    EXPECT_EQ(c.result, top->getText(buffer, c.count));
    EXPECT_STREQ(c.buffer, buffer);
  }
}

}  // namespace
