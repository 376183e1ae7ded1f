#include "QorTasktrayOwner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ControlTestHost.h"

namespace {

const UINT kCallbackMessage = 1270;
const UINT kFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

struct ShellCall {
    DWORD message;
    QorTasktrayOwner::NotifyIconData data;
};

std::vector<ShellCall> shellCalls;

BOOL WINAPI recordShell(DWORD message, PNOTIFYICONDATAA data) {
    ShellCall call{message, {}};
    // Only the first 88 bytes belong to the data the owner hands over.
    std::memcpy(&call.data, data, sizeof call.data);
    shellCalls.push_back(call);
    return TRUE;
}

struct CallbackLog {
    int calls = 0;
    QorWindow* owner = nullptr;
};

LRESULT onLeft(QorWindow* owner, void* userData) {
    CallbackLog* log = static_cast<CallbackLog*>(userData);
    ++log->calls;
    log->owner = owner;
    return 11;
}

LRESULT onRight(QorWindow* owner, void* userData) {
    CallbackLog* log = static_cast<CallbackLog*>(userData);
    ++log->calls;
    log->owner = owner;
    return 22;
}

LRESULT onDouble(QorWindow* owner, void* userData) {
    CallbackLog* log = static_cast<CallbackLog*>(userData);
    ++log->calls;
    log->owner = owner;
    return 33;
}

class QorTasktrayOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::host();  // registers "pxclass"
        shellCalls.clear();
        previous = QorTasktrayOwner::setShellNotifyIconFunc(recordShell);
        owner = new QorTasktrayOwner(nullptr, "pxclass", "tray", 0, WS_OVERLAPPEDWINDOW, nullptr,
                                     0, GetModuleHandleA(nullptr));
        icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
        taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    }
    void TearDown() override {
        QorWindow::destroy(owner);
        QorTasktrayOwner::setShellNotifyIconFunc(previous);
    }

    LRESULT iconMessage(LPARAM mouseMessage, int* handled) {
        owner->HandleMessage(owner->getHwnd(), kCallbackMessage, 1, mouseMessage, handled);
        return SendMessageA(owner->getHwnd(), kCallbackMessage, 1, mouseMessage);
    }

    QorShellNotifyIconFunc previous = nullptr;
    QorTasktrayOwner* owner = nullptr;
    HICON icon = nullptr;
    UINT taskbarCreated = 0;
};

TEST_F(QorTasktrayOwnerTest, NothingIsClaimedOrSentBeforeAnIconIsSet) {
    CallbackLog log;
    owner->addWmIconRbuttonDown(onRight, &log);
    int handled = -1;
    EXPECT_EQ(0, iconMessage(WM_RBUTTONDOWN, &handled));
    EXPECT_EQ(0, handled);
    owner->HandleMessage(owner->getHwnd(), taskbarCreated, 0, 0, &handled);
    EXPECT_EQ(0, handled);
    SendMessageA(owner->getHwnd(), taskbarCreated, 0, 0);
    EXPECT_EQ(0, owner->addNotifyIcon());
    QorWindow::destroy(owner);
    owner = nullptr;
    EXPECT_EQ(0, log.calls);
    EXPECT_TRUE(shellCalls.empty());
}

TEST_F(QorTasktrayOwnerTest, SetNotifyIconAddsTheFirstDataForm) {
    owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
    ASSERT_EQ(1u, shellCalls.size());
    const ShellCall& call = shellCalls[0];
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), call.message);
    EXPECT_EQ(88u, call.data.cbSize);
    EXPECT_EQ(owner->getHwnd(), call.data.hWnd);
    EXPECT_EQ(1u, call.data.uID);
    EXPECT_EQ(kFlags, call.data.uFlags);
    EXPECT_EQ(kCallbackMessage, call.data.uCallbackMessage);
    EXPECT_EQ(icon, call.data.hIcon);
    EXPECT_STREQ("Zendrik", call.data.szTip);
}

TEST_F(QorTasktrayOwnerTest, IconMessagesRouteToTheirCallbacks) {
    CallbackLog left, right, twice;
    owner->addWmIconLbuttonDown(onLeft, &left);
    owner->addWmIconRbuttonDown(onRight, &right);
    owner->addWmIconLDblClick(onDouble, &twice);
    owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");

    struct Case {
        LPARAM mouse;
        int handled;
        LRESULT result;
        CallbackLog* log;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, 1, 11, &left},
        {WM_RBUTTONDOWN, 1, 22, &right},
        {WM_LBUTTONDBLCLK, 1, 33, &twice},
        {WM_MOUSEMOVE, 0, 0, nullptr},
        {WM_LBUTTONUP, 0, 0, nullptr},
        {WM_RBUTTONUP, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mouse);
        left = right = twice = CallbackLog();
        int handled = -1;
        // Once through HandleMessage directly, once through the window.
        EXPECT_EQ(c.result, iconMessage(c.mouse, &handled));
        EXPECT_EQ(c.handled, handled);
        EXPECT_EQ(c.log != nullptr ? 2 : 0, left.calls + right.calls + twice.calls);
        if (c.log != nullptr) {
            EXPECT_EQ(2, c.log->calls);
            EXPECT_EQ(owner, c.log->owner);
        }
    }
}

TEST_F(QorTasktrayOwnerTest, PressesWithoutACallbackAreClaimedWithZero) {
    CallbackLog twice;
    owner->addWmIconLDblClick(onDouble, &twice);
    owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
    const LPARAM presses[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN};
    for (LPARAM press : presses) {
        int handled = 0;
        EXPECT_EQ(0, owner->HandleMessage(owner->getHwnd(), kCallbackMessage, 1, press, &handled));
        EXPECT_EQ(1, handled);
    }
    EXPECT_EQ(0, twice.calls);
    EXPECT_EQ(33, SendMessageA(owner->getHwnd(), kCallbackMessage, 1, WM_LBUTTONDBLCLK));
    EXPECT_EQ(1, twice.calls);
}

TEST_F(QorTasktrayOwnerTest, TaskbarCreatedAddsTheSameIconAgain) {
    owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
    owner->delNotifyIcon();  // the icon stays set: a new taskbar gets it back
    EXPECT_EQ(0, SendMessageA(owner->getHwnd(), taskbarCreated, 0, 0));
    ASSERT_EQ(3u, shellCalls.size());
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), shellCalls[1].message);
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), shellCalls[2].message);
    EXPECT_EQ(0, std::memcmp(&shellCalls[0].data, &shellCalls[2].data,
                             sizeof(QorTasktrayOwner::NotifyIconData)));
}

TEST_F(QorTasktrayOwnerTest, DestructionRemovesTheIcon) {
    owner->setNotifyIcon(3, kFlags, kCallbackMessage, icon, "Zendrik");
    QorWindow::destroy(owner);
    owner = nullptr;
    ASSERT_EQ(2u, shellCalls.size());
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), shellCalls[1].message);
    EXPECT_EQ(3u, shellCalls[1].data.uID);
}

// Regression: a long tip must be cut to the 64-byte field, not overflow it,
// and never end in half a double-byte character.
TEST_F(QorTasktrayOwnerTest, TipIsCutToSixtyThreeBytes) {
    const std::string exact(63, 'a');
    const std::string longer(100, 'b');
    std::string doubleByte = std::string(62, 'c') + "送信";  // lead byte would be 63rd
    struct Case {
        const char* tip;
        std::string expected;
    };
    const Case cases[] = {
        {exact.c_str(), exact},
        {longer.c_str(), std::string(63, 'b')},
        {doubleByte.c_str(), std::string(62, 'c')},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        shellCalls.clear();
        owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, c.tip);
        ASSERT_EQ(1u, shellCalls.size());
        EXPECT_EQ(c.expected, std::string(shellCalls[0].data.szTip));
    }
}

TEST_F(QorTasktrayOwnerTest, NewTipModifiesTheIconOnlyWhenItChanges) {
    EXPECT_EQ(FALSE, owner->setNotifyTip("before the icon"));
    EXPECT_TRUE(shellCalls.empty());
    owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
    const std::string longTip = "Zendrik\n" + std::string(54, 'x') + "送信";  // lead byte 63rd
    EXPECT_EQ(TRUE, owner->setNotifyTip(longTip.c_str()));
    EXPECT_EQ(TRUE, owner->setNotifyTip(longTip.c_str()));
    ASSERT_EQ(2u, shellCalls.size());
    EXPECT_EQ(static_cast<DWORD>(NIM_MODIFY), shellCalls[1].message);
    const std::string cut = "Zendrik\n" + std::string(54, 'x');
    EXPECT_EQ(cut, std::string(shellCalls[1].data.szTip));
    EXPECT_EQ(kFlags, shellCalls[1].data.uFlags);
    EXPECT_EQ(icon, shellCalls[1].data.hIcon);
    EXPECT_EQ(cut, std::string(owner->getNotifyTip()));

    // A new taskbar gets the icon back with the tip it showed last.
    SendMessageA(owner->getHwnd(), taskbarCreated, 0, 0);
    ASSERT_EQ(3u, shellCalls.size());
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), shellCalls[2].message);
    EXPECT_EQ(cut, std::string(shellCalls[2].data.szTip));
}

TEST_F(QorTasktrayOwnerTest, RealShellAddsAndRemovesTheIcon) {
    QorTasktrayOwner::setShellNotifyIconFunc(nullptr);
    owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik test");
    EXPECT_TRUE(owner->delNotifyIcon());
    EXPECT_TRUE(owner->addNotifyIcon());
    // The destructor removes it again.
}

}  // namespace
