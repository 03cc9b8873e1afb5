// Every site adapter's case downloaded with every reply of its site in each
// content coding we ask for: the same case data and the same kept files as
// the plain run, whatever the reader of the reply (case page, full text,
// lists, documents, logins). A reader that took the coded bytes shows here
// as a wrong column, a missing item or a file that holds the coding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/robustness/site_runs.h"
#include "tests/support/fixture_http.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;
using testsupport::RecordedRequest;
using testsupport::Reply;

struct Coding {
  const char* name;
  const char* header;                       // Content-Encoding; nullptr: the replies as routed
  std::string (*code)(std::string_view);    // the body as it goes on the wire
};

const std::vector<Coding>& Codings() {
  static const std::vector<Coding> codings = {
      {"plain", nullptr, nullptr},
      {"gzip", "gzip", &testsupport::GzipBytes},
      {"deflate raw", "deflate", &testsupport::RawDeflateBytes},
  };
  return codings;
}

bool HasHeader(const Reply& reply, std::string_view name) {
  for (const auto& [n, v] : reply.headers) {
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
  }
  return false;
}

// Every reply with a body in the coding, as a server that codes all it sends.
Reply Coded(const Coding& coding, Reply reply) {
  if (coding.header == nullptr || reply.raw || reply.body.empty() || reply.gzip ||
      HasHeader(reply, "Content-Encoding") || HasHeader(reply, "Content-Length"))
    return reply;
  reply.body = coding.code(reply.body);
  reply.Header("Content-Encoding", coding.header);
  return reply;
}

const char* const kColumns[] = {
    "DownloadStatusID", "IPNO", "CountryCode", "Name", "NameE", "NameO", "AppNO", "AppDate", "PubNO", "PubDate",
    "RegNO", "RegDate", "IntClass", "NatClass", "Applicant", "ApplicantAddress", "Inventor", "Agency", "Agent",
    "IntAppNO", "IntPubNO", "Priority", "Family", "Cited", "OthCited", "CitedBy", "Abstract", "Claims",
    "Description", "LawStatus", "LawStatusBeginDate", "LawStatusList", "HtmlStatusID", "APicStatusID",
    "DocStatusID", "DocFStatusID", "ErrInfo"};

struct Result {
  std::map<std::string, std::string> columns;
  std::map<std::string, std::string> files;  // path in the case folder -> bytes
};

// The loopback addresses differ from run to run; they are named alike.
std::string Named(std::string text, const SiteRun& run) {
  for (const auto& [from, to] : {std::pair{run.site.HostPort(), std::string("{site}")},
                                 std::pair{run.ops.HostPort(), std::string("{ops}")}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

// A PDF made for a run (the engine's merges, the fixtures' own pages)
// carries the time it was made and an ID of its own: those values are
// blanked, the rest compared byte for byte.
std::string WithoutStamps(std::string pdf) {
  for (const std::string key : {"/CreationDate", "/ModDate", "/ID"}) {
    for (std::size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1)) {
      std::size_t open = at + key.size();
      while (open < pdf.size() && pdf[open] == ' ') ++open;
      if (open >= pdf.size() || (pdf[open] != '(' && pdf[open] != '[')) continue;
      const std::size_t end = pdf.find(pdf[open] == '(' ? ')' : ']', open);
      if (end == std::string::npos) break;
      std::fill(pdf.begin() + static_cast<std::ptrdiff_t>(open + 1), pdf.begin() + static_cast<std::ptrdiff_t>(end), '-');
    }
  }
  return pdf;
}

Result Download(const SiteCase& site, const Coding& coding, std::string& out) {
  SiteRun run;
  const std::string id = site.prepare(run);
  const auto filter = [&coding](const RecordedRequest&, Reply reply) { return Coded(coding, std::move(reply)); };
  run.site.SetReplyFilter(filter);
  run.ops.SetReplyFilter(filter);
  run.Brivo({"download", id, "--items", site.items}, out);
  run.site.SetReplyFilter({});
  run.ops.SetReplyFilter({});
  Result result;
  for (const char* column : kColumns) {
    result.columns[column] =
        Named(run.Query(std::string("SELECT IFNULL(") + column + ", '') FROM CaseInfo WHERE ID = '" + id + "'"), run);
  }
  const fs::path folder = fs::path(run.base) / "Cases" / id;
  if (fs::exists(folder)) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string name = fs::relative(entry.path(), folder).string();
      result.files[name] = name.ends_with(".pdf") ? WithoutStamps(bytes) : Named(bytes, run);
    }
  }
  return result;
}

class CodedAnswers : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CodedAnswers, TheSiteGivesTheSameCaseAndFilesInEveryCoding) {
  const SiteCase& site = SiteCases().at(GetParam());
  std::string plainOut;
  const Result plain = Download(site, Codings().front(), plainOut);
  for (std::size_t c = 1; c < Codings().size(); ++c) {
    const Coding& coding = Codings()[c];
    SCOPED_TRACE(coding.name);
    std::string out;
    const Result coded = Download(site, coding, out);
    for (const auto& [column, value] : plain.columns) EXPECT_EQ(coded.columns.at(column), value) << column << "\n" << out;
    std::vector<std::string> names, plainNames;
    for (const auto& [name, bytes] : coded.files) names.push_back(name);
    for (const auto& [name, bytes] : plain.files) plainNames.push_back(name);
    EXPECT_EQ(names, plainNames) << out;
    for (const auto& [name, bytes] : plain.files) {
      const auto it = coded.files.find(name);
      if (it == coded.files.end()) continue;
      EXPECT_TRUE(it->second == bytes) << name << " differs (" << it->second.size() << " bytes, plain " << bytes.size()
                                       << ")";
    }
  }
}

// One run per site adapter, named by its class.
INSTANTIATE_TEST_SUITE_P(EverySite, CodedAnswers, ::testing::Range<std::size_t>(0, SiteCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(SiteCases().at(info.param).className);
                         });

}  // namespace
}  // namespace robustness
