#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bll/enums.h"
#include "engine/files/mod_common_files.h"
#include "engine/runtime/adapter_state.h"
#include "tests/engine_files/files_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class FilesOnThreadState : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::ResetThreadAdapterState();
    brivo::ThreadAdapterState().g_DownloadSettings = filestest::MakeSettings(dir.path(), 0);
    // The adapter frame's checker stands here: every file passes.
    brivo::ThreadAdapterState().g_CachedFileCheck = [](const std::string&) { return true; };
  }
  void TearDown() override { brivo::ResetThreadAdapterState(); }
  testsupport::TempDir dir;
};

TEST_F(FilesOnThreadState, SettingsLiveInTheState) {
  brivo::AdapterState& state = brivo::ThreadAdapterState();
  EXPECT_EQ(state.g_DownloadSettings.g_strDownFolder, "down");
  EXPECT_EQ(state.g_DownloadSettings.g_strXmlFiles[3], "d.xml");
  const brivo::DownloadSettings back = state.g_DownloadSettings;
  EXPECT_EQ(back.g_strElecBaseDir, state.g_DownloadSettings.g_strElecBaseDir);
  EXPECT_EQ(back.g_strDocFrontPageFile, "front.pdf");

  auto ip = filestest::MakeCase();
  korm::dal::ClassMapRef cm;
  const std::string folder = brivo::modCommon::GetIPFolder(cm, "", *ip, true);
  EXPECT_TRUE(fs::is_directory(folder + "down"));
}

TEST_F(FilesOnThreadState, CacheFollowsTheRequestedWork) {
  brivo::AdapterState& state = brivo::ThreadAdapterState();
  const std::string file = dir.Write("f.pdf", "x");
  state.g_lngWorkType = brivo::wtDownDoc;
  EXPECT_TRUE(brivo::modCommon::IsCacheFileValid(file, brivo::wtDownDoc));
  state.g_lngWorkType = brivo::wtDownDoc | brivo::wtDisableCache;
  EXPECT_FALSE(brivo::modCommon::IsCacheFileValid(file, brivo::wtDownDoc));
}

// A file on disk counts only once the thread's check passes it, whatever
// its age; without a check nothing on disk counts.
TEST_F(FilesOnThreadState, CacheTakesOnlyWhatTheCheckPasses) {
  brivo::AdapterState& state = brivo::ThreadAdapterState();
  const std::string file = dir.Write("f.pdf", "x");
  state.g_lngWorkType = brivo::wtDownDoc;
  std::vector<std::string> asked;
  const struct {
    const char* name;
    bool set;
    bool passes;
  } rows[] = {{"passes", true, true}, {"refused", true, false}, {"no check", false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    asked.clear();
    state.g_CachedFileCheck = nullptr;
    if (row.set) {
      state.g_CachedFileCheck = [&asked, passes = row.passes](const std::string& f) {
        asked.push_back(f);
        return passes;
      };
    }
    EXPECT_EQ(brivo::modCommon::IsCacheFileValid(file, brivo::wtDownDoc), row.passes);
    EXPECT_EQ(asked, row.set ? std::vector<std::string>{file} : std::vector<std::string>{});
  }
  // A missing file is never put to the check.
  asked.clear();
  state.g_CachedFileCheck = [&asked](const std::string& f) {
    asked.push_back(f);
    return true;
  };
  EXPECT_FALSE(brivo::modCommon::IsCacheFileValid(dir / "none.pdf", brivo::wtDownDoc));
  EXPECT_TRUE(asked.empty());
}

TEST_F(FilesOnThreadState, BuildersUseTheThreadsToolkit) {
  filestest::WriteJpeg(dir / "p.jpg", 40, 60);
  ASSERT_TRUE(brivo::modCommon::ConvertImageToPDF(dir / "p.jpg", dir / "p.pdf"));
  ASSERT_TRUE(brivo::ThreadAdapterState().g_Pdf);
  auto files = com::Dictionary::Create();
  files->Add(dir / "p.pdf", "One");
  files->Add(dir / "p.jpg", "Two");
  EXPECT_TRUE(brivo::modCommon::MergeFilestoPDF(files.get(), dir / "m.pdf", false, nullptr));
  EXPECT_TRUE(brivo::modCommon::AddHtmlTexttoPDF("text", "T", dir / "t.pdf"));
  brivo::modCommon::GenThumbnailImage(dir / "p.jpg", dir / "t.jpg");
  EXPECT_TRUE(fs::exists(dir / "m.pdf"));
  EXPECT_TRUE(fs::exists(dir / "t.pdf"));
  EXPECT_TRUE(fs::exists(dir / "t.jpg"));
}

}  // namespace

namespace {

TEST_F(FilesOnThreadState, CaseProceduresWorkOnTheCurrentCase) {
  brivo::AdapterState& state = brivo::ThreadAdapterState();
  state.g_CaseInfo = filestest::MakeCase();
  state.g_lngSite = 30;
  state.g_strQueryOrIPID = filestest::kCaseID;
  state.g_lngWorkType = brivo::wtDownAbstractPic | brivo::wtDownDocFrontPage;
  const std::string down = state.g_DownloadSettings.g_strElecBaseDir + filestest::kCaseID + "/down/";
  fs::create_directories(down);
  filestest::WritePdf(down + "front.pdf", 1);

  brivo::modCommon::PreGetDoc();
  EXPECT_EQ(state.g_ret, brivo::wtDownAbstractPic | brivo::wtDownDocFrontPage);
  EXPECT_EQ(state.g_CaseInfo->APicStatusID(), "1");
  EXPECT_TRUE(fs::exists(down + "abs.jpg"));
  EXPECT_TRUE(fs::exists(down + "thumb.jpg"));

  state.g_ret = 0;
  EXPECT_TRUE(brivo::modCommon::DownAbstractPic("", brivo::wtDownAbstractPic));
  EXPECT_EQ(state.g_CaseInfo->APicStatusID(), "2");
  EXPECT_EQ(state.g_ret, brivo::wtDownAbstractPic);
  EXPECT_EQ(state.g_CaseInfo->ErrInfo(), "");

  state.g_CaseInfo.reset();
  EXPECT_THROW(brivo::modCommon::PreGetDoc(), com::ComError);
}

}  // namespace
