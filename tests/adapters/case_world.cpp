#include "tests/adapters/case_world.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/image/bitmap.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/toolkit.h"

namespace adaptertest {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string JpegBytes(const std::string& dir) {
  const std::string path = dir + "/drawing.jpg";
  img::SaveJpegFile(img::Bitmap::Create(120, 80, 3, 200), path, 90);
  return ReadBytes(path);
}

std::string PdfBytes(const std::string& dir, int pages) {
  const std::string path = dir + "/document.pdf";
  pdf::PdfToolkit toolkit;
  toolkit.NewDocument();
  for (int i = 1; i < pages; ++i) toolkit.AddPage();
  toolkit.SaveToFile(path);
  return ReadBytes(path);
}

std::string SitePage(const std::string& name, const std::string& siteUrl) {
  std::string page = ReadBytes(testsupport::FixturePath("sites/" + name));
  for (std::size_t pos = page.find("{{site}}"); pos != std::string::npos; pos = page.find("{{site}}", pos))
    page.replace(pos, 8, siteUrl);
  return page;
}

void CaseWorld::StoreCase(int32_t siteID, const std::string& ipno, const std::string& url) {
  InsertCase(kCaseID, std::to_string(siteID), ipno);
  Exec("UPDATE CaseInfo SET CaseTypeID = '99', URL = '" + url + "', AppNO = NULL, Name = NULL WHERE ID = '" + kCaseID + "'");
  Exec("UPDATE Site SET URL = '" + site.Url("/") + "', ItemInterval = '0' WHERE ID = " + std::to_string(siteID));
  auto& s = brivo::ThreadAdapterState();
  s.g_lngSite = siteID;
  s.g_Site.reset();
  brivo::modCommon::LoadDownloadSettings();
  // `brivo init` makes the base folder of the case folders.
  std::filesystem::create_directories(s.g_DownloadSettings.g_strElecBaseDir);
  // The order Init gives the work items.
  using namespace brivo;
  s.g_WorkOrder = {wtDownBasicInf, wtDownLawStatus, wtDownFamily, wtDownCited, wtDownDoc, wtDownDocFrontPage,
                   wtDownAbstractPic};
}

void CaseWorld::RunCase(brivo::adapters::SiteServerBase& adapter, int32_t workType) {
  auto& s = brivo::ThreadAdapterState();
  s.g_strQueryOrIPID = kCaseID;
  s.g_lngWorkType = workType;
  adapter.DoWork();
}

std::string CaseWorld::Column(const std::string& column) {
  return Query("SELECT COALESCE(" + column + ", '') FROM CaseInfo WHERE ID = '" + kCaseID + "'");
}

void CaseWorld::ExpectColumns(std::initializer_list<ColumnValue> values) {
  for (const ColumnValue& v : values) EXPECT_EQ(Column(v.column), v.value) << v.column;
}

void CaseWorld::ExpectErrInfo(const std::string& part) {
  const std::string errInfo = Column("ErrInfo");
  if (part.empty()) {
    EXPECT_EQ(errInfo, "");
  } else {
    EXPECT_EQ(CountOf(errInfo, part), 1u) << errInfo;
  }
}

std::vector<std::string> CaseWorld::Progress(const std::string& workName) const {
  std::vector<std::string> texts;
  const std::string mark = "[" + workName + "]:";
  for (const auto& r : controller->reports)
    if (r.status.starts_with(mark)) texts.push_back(r.status.substr(mark.size()));
  return texts;
}

std::string CaseWorld::CaseFile(const std::string& name) const {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(base.path())) {
    const std::string path = entry.path().generic_string();
    if (path.find(kCaseID) == std::string::npos) continue;
    if (entry.path().filename() == name) return path;
  }
  return {};
}

}  // namespace adaptertest
