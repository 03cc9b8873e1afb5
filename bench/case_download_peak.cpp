#include "bench/case_download_peak.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "bench/peak_memory.h"
#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace benchsupport {
namespace {

constexpr char kChildFlag[] = "--case-download-peak-of";
constexpr int32_t kSite = 240;  // PatentLens: one file per document, merged into the case's document
constexpr char kCaseId[] = "{00000000-0000-0000-0000-0000000000D0}";
constexpr char kNumber[] = "US_7654321_B2";

std::shared_ptr<db::Connection> OpenSqlite(const std::string& file) {
  auto conn = std::make_shared<db::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + file);
  return conn;
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A base directory as `brivo init` makes it, the site pointed at the
// loopback server without a pause between cases, and the one case.
void PrepareBase(const std::string& base, const std::string& siteUrl) {
  brivo::host::InitBaseDirectory(base);
  auto conn = OpenSqlite(base + "/Data/Brivo.db");
  conn->Execute("UPDATE Site SET URL = '" + siteUrl + "/', ItemInterval = '' WHERE ID = " + std::to_string(kSite));
  conn->Execute("INSERT INTO SystemConfig (ID, Name, NameE, Value, ControlType, Remark) VALUES "
                "('{00000000-0400-0000-0000-0000000000F1}', 'Image server', 'PatentLensImageServer', '" +
                siteUrl + "', 10, '')");
  conn->Execute(std::string("INSERT INTO CaseInfo (ID, SiteID, IPNO, URL, CaseTypeID, DownloadStatusID, IsDeleted) "
                            "VALUES ('") +
                kCaseId + "', '" + std::to_string(kSite) + "', '" + kNumber + "', '" + siteUrl +
                "/patentlens/patents.html?patnums=" + kNumber + "', '99', '0', '0')");
}

bool DocumentDone(const std::string& base) {
  db::Recordset rs;
  rs.Open(std::string("SELECT DocStatusID FROM CaseInfo WHERE ID = '") + kCaseId + "'",
          OpenSqlite(base + "/Data/Brivo.db"));
  return !rs.Eof() && rs.Fields().Item(0).Value().ToString() == "1";
}

}  // namespace

struct CaseDownloadPeak::Impl {
  testsupport::FixtureServer site{"patentlens"};
  std::size_t documents = 0;
};

CaseDownloadPeak::CaseDownloadPeak(const std::vector<std::string>& documents) : impl_(std::make_unique<Impl>()) {
  testsupport::FixtureServer& site = impl_->site;
  impl_->documents = documents.size();
  using testsupport::Reply;
  site.On({.path = "/patentlens/frontpage.html"}, Reply::Ok("<html><body><p>Case</p></body></html>"));
  std::string links;
  for (std::size_t d = 1; d <= documents.size(); ++d) {
    const std::string n = std::to_string(d);
    links += "<li><a href='getimage.html?patent=" + std::string(kNumber) + "&doc=" + n + "'>Part " + n + "</a></li>\n";
    site.On({.path = "/imageserver/getimage.html", .query = "patent=" + std::string(kNumber) + "&doc=" + n},
            Reply::Ok("<html><body><a href=\"getimage/D" + n + ".pdf?patent=" + kNumber +
                      "&page=all\">PDF</a></body></html>"));
    site.On({.path = "/imageserver/getimage/D" + n + ".pdf"}, Reply::Ok(ReadAll(documents[d - 1]), "application/pdf"));
  }
  site.On({.path = "/imageserver/showimage.html"}, Reply::Ok("<html><body><ul>\n" + links + "</ul></body></html>"));
}

CaseDownloadPeak::~CaseDownloadPeak() = default;

double CaseDownloadPeak::RunMiB() {
  testsupport::TempDir base;
  impl_->site.ClearRequests();
  const double peak = PeakOfSelfMiB(std::string(kChildFlag) + " '" + impl_->site.Url("") + "'", base.path());
  std::size_t fetched = 0;
  for (const auto& request : impl_->site.Requests())
    if (request.path.starts_with("/imageserver/getimage/")) ++fetched;
  return fetched == impl_->documents && DocumentDone(base.path()) ? peak : 0;
}

int CaseDownloadChild(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != kChildFlag) return -1;
  const std::string siteUrl = argv[2];
  const std::string base = argv[3];
  curl_global_init(CURL_GLOBAL_DEFAULT);
  PrepareBase(base, siteUrl);
  std::ostringstream out, err;
  const int rc = brivo::host::RunBrivo({"download", "--base", base, "--items", "doc", kCaseId}, out, err);
  curl_global_cleanup();
  if (rc != 0) {
    std::cerr << "case download: brivo download exited with " << rc << "\n" << out.str() << err.str();
    return 1;
  }
  std::printf("%.1f\n", OwnPeakMiB());
  return 0;
}

}  // namespace benchsupport
