// The context object's clipboard and window-message members reach the
// installed desktop unchanged, and report that no clipboard or window is
// there without one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/common_main.h"
#include "common/desktop_service.h"
#include "common/user.h"
#include "tests/support/log_file.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"

namespace {

class RecordingDesktop : public korm::DesktopService {
 public:
  bool ClipCopyFiles(const std::vector<std::string>& Files, int32_t lngEffect) override {
    calls.push_back("copy " + std::to_string(Files.size()) + " " + std::to_string(lngEffect));
    return true;
  }
  bool ClipboardSetText(const std::string& strVal) override {
    calls.push_back("text " + strVal);
    return true;
  }
  int32_t ClipPasteFiles(std::vector<std::string>& Files, int32_t& dropEffect) override {
    Files = {"/a", "/b"};
    dropEffect = 2;
    return 2;
  }
  void AttachMessage(korm::ISubclass& iwp, int32_t hwnd, int32_t iMsg) override {
    calls.push_back("attach " + std::to_string(iwp.WindowProc(0, 0, 0, 0)) + " " + std::to_string(hwnd) + " " +
                    std::to_string(iMsg));
  }
  void DetachMessage(korm::ISubclass&, int32_t hwnd, int32_t iMsg) override {
    calls.push_back("detach " + std::to_string(hwnd) + " " + std::to_string(iMsg));
  }
  std::vector<std::string> calls;
};

class Answer7 : public korm::ISubclass {
 public:
  intptr_t WindowProc(int32_t, int32_t, intptr_t, intptr_t) override { return 7; }
};

TEST(CommonMainDesktopTest, MembersPassThroughToTheDesktop) {
  auto desktop = std::make_shared<RecordingDesktop>();
  korm::SetDesktopService(desktop);
  korm::clsCommonMain ctx;
  Answer7 watcher;
  EXPECT_TRUE(ctx.clipCopyFiles({"/x", "/y", "/z"}, 2));
  EXPECT_TRUE(ctx.ClipboardSetText("hi"));
  std::vector<std::string> files;
  int32_t effect = 0;
  EXPECT_EQ(ctx.clipPasteFiles(files, effect), 2);
  EXPECT_EQ(files, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(effect, 2);
  ctx.AttachMessage(watcher, 11, 33);
  ctx.DetachMessage(watcher, 11, 33);
  EXPECT_EQ(desktop->calls, (std::vector<std::string>{"copy 3 2", "text hi", "attach 7 11 33", "detach 11 33"}));
  korm::SetDesktopService(nullptr);
}

TEST(CommonMainDesktopTest, WithoutADesktopNothingIsAvailable) {
  korm::SetDesktopService(nullptr);
  korm::SetMessageSink(std::make_shared<testsupport::RecordingSink>());
  testsupport::TempDir base;
  auto ctx = std::make_shared<korm::clsCommonMain>();
  ctx->Init(base.path(), "App", "");
  ctx->g_User = std::make_shared<korm::clsUser>();
  korm::ISubclass watcher;
  EXPECT_FALSE(ctx->clipCopyFiles({"/x"}, 1));
  EXPECT_FALSE(ctx->ClipboardSetText("hi"));
  std::vector<std::string> files{"keep"};
  int32_t effect = 5;
  EXPECT_EQ(ctx->clipPasteFiles(files, effect), 0);
  EXPECT_EQ(files, std::vector<std::string>{"keep"});
  EXPECT_EQ(effect, 5);
  // No window is there: the attachment is refused as for a window that does
  // not exist, and the detachment is silent.
  ctx->AttachMessage(watcher, 11, 33);
  const std::string log = testsupport::ReadRunLog(base.path(), "App");
  EXPECT_NE(log.find("KormCommon.WindowProc: Invalid window"), std::string::npos) << log;
  ctx->DetachMessage(watcher, 11, 33);
  EXPECT_EQ(testsupport::ReadRunLog(base.path(), "App"), log);
  korm::SetMessageSink(nullptr);
}

}  // namespace
