// Window subclassing on the X11 layer, through the context object: X events
// of a window of the process reach the watchers, windows of nobody or of
// another program are refused, and a destroyed window is released.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/common_main.h"
#include "common/desktop/desktop_x11.h"
#include "common/desktop/subclass_module.h"
#include "common/user.h"
#include "tests/desktop/test_display.h"
#include "tests/support/log_file.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"

// Xlib last: its macros (None, Bool) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ClientMessageWatcher : public korm::ISubclass {
 public:
  explicit ClientMessageWatcher(korm::EMsgResponse response) : response_(response) {}
  intptr_t WindowProc(int32_t, int32_t msg, intptr_t, intptr_t lParam) override {
    const auto* event = reinterpret_cast<const XEvent*>(lParam);
    seen.push_back(std::to_string(msg) + ":" + std::to_string(event->xclient.data.l[0]));
    return 5;
  }
  korm::EMsgResponse MsgResponse(int32_t&) override { return response_; }
  std::vector<std::string> seen;

 private:
  korm::EMsgResponse response_;
};

class SubclassX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_USE_TEST_DISPLAY();
    windows = korm::InstallDesktop();
    ASSERT_NE(windows, nullptr);
    korm::SetMessageSink(std::make_shared<testsupport::RecordingSink>());
    ctx->Init(base.path(), "App", "");
    ctx->g_User = std::make_shared<korm::clsUser>();
    sender = XOpenDisplay(nullptr);
    ASSERT_NE(sender, nullptr);
  }
  void TearDown() override {
    if (sender) XCloseDisplay(sender);
    korm::SetMessageSink(nullptr);
  }
  // Another program sends the window a client message; the window's events
  // are then delivered.
  void SendFromOutside(int32_t hwnd, long value) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(hwnd);
    event.xclient.message_type = XInternAtom(sender, "KORM_TEST", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = value;
    XSendEvent(sender, static_cast<Window>(hwnd), False, NoEventMask, &event);
    XSync(sender, False);
    XSync(windows->display(), False);
    windows->DispatchPending();
  }

  korm::x11::Windows* windows = nullptr;
  Display* sender = nullptr;
  testsupport::TempDir base;
  std::shared_ptr<korm::clsCommonMain> ctx = std::make_shared<korm::clsCommonMain>();
};

TEST_F(SubclassX11Test, EventsOfTheWindowReachTheWatcherUntilItDetaches) {
  const int32_t hwnd = windows->CreateWindow();
  ASSERT_NE(hwnd, 0);
  ClientMessageWatcher watcher(korm::emrConsume);
  ctx->AttachMessage(watcher, hwnd, ClientMessage);
  EXPECT_EQ(korm::modSubclass::RegistryEntry("C" + std::to_string(hwnd)), 1);
  SendFromOutside(hwnd, 42);
  ctx->DetachMessage(watcher, hwnd, ClientMessage);
  SendFromOutside(hwnd, 43);
  EXPECT_EQ(watcher.seen, std::vector<std::string>{"33:42"});
  EXPECT_EQ(korm::modSubclass::RegistrySize(), 0u);
  windows->DestroyWindow(hwnd);
  windows->DispatchPending();
}

TEST_F(SubclassX11Test, DestroyedWindowIsReleased) {
  const int32_t hwnd = windows->CreateWindow();
  ClientMessageWatcher watcher(korm::emrPostProcess);
  ctx->AttachMessage(watcher, hwnd, ClientMessage);
  windows->DestroyWindow(hwnd);
  EXPECT_GT(windows->DispatchPending(), 0);
  EXPECT_EQ(korm::modSubclass::RegistrySize(), 0u);
  EXPECT_FALSE(windows->IsWindow(hwnd));
  ctx->DetachMessage(watcher, hwnd, ClientMessage);  // silent
  EXPECT_EQ(testsupport::ReadRunLog(base.path(), "App"), "");
}

TEST_F(SubclassX11Test, WindowsNotOfTheProcessAreRefused) {
  ClientMessageWatcher watcher(korm::emrConsume);
  const Window foreign = XCreateSimpleWindow(sender, DefaultRootWindow(sender), 0, 0, 1, 1, 0, 0, 0);
  XSync(sender, False);
  const struct {
    const char* name;
    int32_t hwnd;
    const char* text;
  } cases[] = {
      {"root window", static_cast<int32_t>(DefaultRootWindow(sender)), "Can't modify external window"},
      {"window of another program", static_cast<int32_t>(foreign), "Can't modify external window"},
      {"no window", 0x1ffffff0, "Invalid window"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("KormCommon.WindowProc: ") + c.text;
    const std::size_t before = Count(testsupport::ReadRunLog(base.path(), "App"), text);
    ctx->AttachMessage(watcher, c.hwnd, ClientMessage);
    EXPECT_EQ(Count(testsupport::ReadRunLog(base.path(), "App"), text), before + 1);
  }
  EXPECT_EQ(korm::modSubclass::RegistrySize(), 0u);
}

// The host's toolkit makes its windows on its own connection and marks them
// as the process's; their events reach the watchers too.
class PropertyWatcher : public korm::ISubclass {
 public:
  intptr_t WindowProc(int32_t, int32_t msg, intptr_t, intptr_t lParam) override {
    const auto* event = reinterpret_cast<const XEvent*>(lParam);
    if (msg != PropertyNotify) return 0;
    char* name = XGetAtomName(event->xproperty.display, event->xproperty.atom);
    seen.emplace_back(name);
    XFree(name);
    return 0;
  }
  korm::EMsgResponse MsgResponse(int32_t&) override { return korm::emrPostProcess; }
  std::vector<std::string> seen;
};

TEST_F(SubclassX11Test, WindowsOfTheProcessOnAnotherConnectionAreWatched) {
  const struct {
    const char* name;
    long ownMask;  // what the toolkit selects for itself
  } cases[] = {
      {"toolkit selects nothing", NoEventMask},
      {"toolkit takes the button presses", ButtonPressMask | PropertyChangeMask},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Window w = XCreateSimpleWindow(sender, DefaultRootWindow(sender), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(sender, w, c.ownMask);
    const long pid = ::getpid();
    XChangeProperty(sender, w, XInternAtom(sender, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSync(sender, False);
    const auto hwnd = static_cast<int32_t>(w);
    const auto touch = [&](const char* property) {
      XChangeProperty(sender, w, XInternAtom(sender, property, False), XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>("x"), 1);
      XSync(sender, False);
      XSync(windows->display(), False);
      windows->DispatchPending();
    };

    PropertyWatcher watcher;
    ctx->AttachMessage(watcher, hwnd, PropertyNotify);
    EXPECT_EQ(korm::modSubclass::RegistryEntry("C" + std::to_string(hwnd)), 1);
    touch("KORM_SEEN");
    ctx->DetachMessage(watcher, hwnd, PropertyNotify);
    EXPECT_EQ(korm::modSubclass::RegistrySize(), 0u);
    touch("KORM_UNSEEN");
    EXPECT_EQ(watcher.seen, std::vector<std::string>{"KORM_SEEN"});

    // Watched again, the window's end releases it.
    ctx->AttachMessage(watcher, hwnd, PropertyNotify);
    XDestroyWindow(sender, w);
    XSync(sender, False);
    XSync(windows->display(), False);
    windows->DispatchPending();
    EXPECT_EQ(korm::modSubclass::RegistrySize(), 0u);
  }
  EXPECT_EQ(testsupport::ReadRunLog(base.path(), "App"), "");
}

}  // namespace
