#include "tests/engine_files/files_fixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "dal/maps/attribute_map.h"
#include "dal/maps/class_map.h"
#include "dal/maps/column_map.h"
#include "platform/image/bitmap.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/toolkit.h"

namespace filestest {

korm::dal::ClassMapRef CaseInfoClassMap() {
  auto map = std::make_shared<korm::dal::CClassMap>();
  map->Name = "CaseInfo";
  map->TableName = "CaseInfo";
  auto attr = std::make_shared<korm::dal::CAttributeMap>();
  attr->Name = "ID";
  attr->SetClassMap(map);
  auto column = std::make_shared<korm::dal::CColumnMap>();
  column->Name = "ID";
  column->IsPrimaryKey = true;
  column->TableName = map->TableName;
  attr->SetColumnMap(column);
  map->addAttributeMap(attr);
  return map;
}

std::shared_ptr<brivo::CaseInfo> MakeCase(const std::string& caseType, const std::string& id) {
  auto ip = std::make_shared<brivo::CaseInfo>();
  ip->SetClassMap(CaseInfoClassMap());
  ip->SetID(id);
  ip->SetCaseTypeID(caseType);
  return ip;
}

brivo::DownloadSettings MakeSettings(const std::string& baseDir, int32_t cacheDays) {
  brivo::DownloadSettings s;
  s.g_strElecBaseDir = baseDir.back() == '/' ? baseDir : baseDir + "/";
  brivo::ApplyIPDownloadFiles(s, "x$down$pages$page.html$abs.jpg$thumb.jpg$full.pdf$front.pdf$a.xml$b.xml$c.xml$d.xml");
  s.g_lngDFCacheDays = cacheDays;
  return s;
}

bool FakeCaseWork::ReportStatus(const std::string& status) {
  reports.push_back(status);
  if (!reportAnswer) requested = 0;  // a pause answer replaces the requested bits
  return reportAnswer;
}

bool FakeCaseWork::GetPageData(int32_t lngCurWork, const std::string& strUrl, const std::string& strFile,
                               const std::string&, const std::string&, const com::Dictionary*) {
  fetched.push_back(strUrl + " -> " + strFile);
  const auto it = pages.find(strUrl);
  if (it == pages.end()) {
    AddErrInfo(lngCurWork, "Url:" + strUrl);
    return false;
  }
  std::ofstream(strFile, std::ios::binary) << it->second;
  return true;
}

brivo::CachedFileCheck FakeCaseWork::CachedFileChecker() const {
  return [this](const std::string& file) {
    checked.push_back(file);
    return std::find(refused.begin(), refused.end(), file) == refused.end();
  };
}

void WriteJpeg(const std::string& path, int width, int height, uint8_t grey) {
  img::SaveJpegFile(img::Bitmap::Create(width, height, 3, grey), path, 90);
}

void WritePdf(const std::string& path, int pages) {
  pdf::PdfToolkit toolkit;
  toolkit.NewDocument();
  for (int i = 1; i < pages; ++i) toolkit.AddPage();
  toolkit.SaveToFile(path);
}

}  // namespace filestest
