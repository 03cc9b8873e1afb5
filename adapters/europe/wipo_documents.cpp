#include "adapters/europe/wipo_documents.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/europe/wipo_case_page.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/required_node.h"
#include "adapters/frame/site_archives.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::wipo {
namespace mc = modCommon;

namespace {

constexpr const char* kDocumentTitles[] = {"Published International Application", "公布的国际申请",
                                           "Published Application", "公布的申请"};

bool Contains(std::string_view text, std::string_view part) {
  return text::FoldCase(text).find(text::FoldCase(part)) != std::string::npos;
}

// The documents tab's link and whether it is the national tab's.
struct TabLink {
  std::string href;
  bool national = false;
};

TabLink FindTabLink(const html::Document& d) {
  TabLink tab;
  try {
    auto label = d.GetElementById("detailTabForm:PCTDocuments_lbl");
    if (!label) {
      label = d.GetElementById("detailTabForm:NatCollDocuments_lbl");
      tab.national = true;
    }
    const auto link = label ? label->GetElementsByTagName("A").Item(0) : std::nullopt;
    if (link) tab.href = link->GetAttribute("href").value_or("");
  } catch (const std::exception&) {
    // A page without the tab has no documents.
  }
  return tab;
}

// The last table whose first cell names the published documents; a table
// without a first cell met on the way is an error of the item.
std::optional<html::Node> FindDocumentsTable(const html::Document& d) {
  const html::NodeList tables = d.GetElementsByTagName("table");
  for (int32_t i = tables.Length() - 1; i >= 0; --i) {
    const auto row = tables.Item(i)->Rows().Item(0);
    const auto cell = row ? row->Cells().Item(0) : std::nullopt;
    if (!cell) com::Raise(com::kErrObjectNotSet, "rows(0).cells(0)");
    const std::string title = Trimmed(cell->InnerText());
    if (std::ranges::find(kDocumentTitles, title) != std::end(kDocumentTitles)) return *tables.Item(i);
  }
  return d.GetElementById("detailTabForm:j_id910");
}

// The link with the session inserted before its "?download".
std::string WithSession(const std::string& href, const std::string& session) {
  if (Contains(href, "jsessionid=")) return href;
  const std::string marker = "?download";
  const std::string spliced = ";jsessionid=" + session + marker;
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = href.find(marker); at != std::string::npos; at = href.find(marker, from)) {
    out += href.substr(from, at - from) + spliced;
    from = at + marker.size();
  }
  return out + href.substr(from);
}

bool IsMergeable(const std::filesystem::path& file) {
  const std::string ext = text::FoldCase(file.extension().string());
  for (const char* taken : {".pdf", ".tif", ".tiff", ".png", ".jpg", ".jpeg", ".gif"})
    if (ext == taken) return true;
  return false;
}

// The merge's files: a ZIP page file is unpacked beside itself into the
// folder of its number, emptied first, by the common archive rules (no entry
// outside that folder, none past the archive bounds), and its PDF and image
// entries stand in its place in name order. An archive that does not unpack
// whole is a failed download of the document: it goes, so the next run
// fetches it again, and there is no merge (null).
com::DictionaryRef MergeInput(int32_t lngCurWork, const com::Dictionary& files) {
  korm::clsFileSystem& fs = ThreadFiles();
  auto input = com::Dictionary::Create();
  for (const auto& entry : files) {
    const std::filesystem::path file = entry.key.ToString();
    if (text::FoldCase(file.extension().string()) != ".zip") {
      input->Add(entry.key, entry.item);
      continue;
    }
    const std::filesystem::path folder = file.parent_path() / file.stem();
    if (std::string fault; !UnzipAfresh(file.string(), folder.string(), fault)) {
      runtime::Log(runtime::NowText() + ":" + std::string(kClassName) + ":DownDoc:archive refused:" + file.string() +
                   ":" + fault + ";ID:" + ThreadAdapterState().g_strQueryOrIPID);
      fs.DeleteFile(file.string(), true);
      mc::AddErrInfo(lngCurWork, "The file is missing or damaged:" + file.string());
      return nullptr;
    }
    std::vector<std::filesystem::path> unpacked;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
      if (item.is_regular_file() && IsMergeable(item.path())) unpacked.push_back(item.path());
    std::ranges::sort(unpacked);
    for (const auto& part : unpacked)
      input->Add(com::Variant(part.string()),
                 com::Variant(file.stem().string() + "/" + part.lexically_relative(folder).generic_string()));
  }
  return input;
}

std::string PageFileName(int32_t number, const std::string& ext) {
  char name[16];
  std::snprintf(name, sizeof name, "%06d", number);
  return name + ext;
}

// The rows of the documents table; lastExt is the extension of the last row read.
void FetchDocuments(int32_t lngCurWork, bool& result, com::DictionaryRef& files, std::string& lastExt) {
  AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  const TabLink tab = FindTabLink(mc::HtmlDoc());
  if (tab.href.empty()) {
    NoDocument();
    return;
  }
  std::string tabUrl = tab.href;
  clsBllMain::GetFullUrl(tabUrl, c.URL());
  if (!mc::GetHtmlPage(tabUrl, "GET", "", "", true, nullptr, false)) {
    FetchFailed(lngCurWork);
    return;
  }
  if (!s.g_HtmlDoc) com::Raise(com::kErrObjectNotSet, "g_HtmlDoc");
  const auto table = FindDocumentsTable(*s.g_HtmlDoc);
  if (!table) {
    NoDocument();
    return;
  }
  const CaseFolders folders = MakeCaseFolders();
  korm::clsFileSystem& fs = ThreadFiles();
  files = com::Dictionary::Create();
  const html::NodeList rows = table->Rows();
  // Each row is a download: the rows are bounded as a document's pages are.
  const std::optional<int32_t> rowCount =
      ReadPageCount(std::to_string(std::max(rows.Length() - 2, 0)), lngCurWork, kClassName);
  if (!rowCount) return;
  int32_t total = *rowCount;
  for (int32_t i = 2; i < rows.Length(); ++i) {
    ReportPageProgress(lngCurWork, static_cast<int32_t>(files->Count()) + 1, total);
    if (mc::IsWorkStopped()) {
      result = false;
      return;
    }
    std::string href;
    try {
      const auto cell = Need(rows.Item(i), "row").Cells().Item(tab.national ? 2 : 3);
      const auto link = cell ? cell->GetElementsByTagName("A").Item(0) : std::nullopt;
      if (link) {
        // An unreadable link text keeps the row before's extension.
        try {
          lastExt = Contains(link->InnerText(), "ZIP") ? ".zip" : ".pdf";
        } catch (const std::exception&) {
        }
        href = WithSession(link->GetAttribute("href").value_or(""), s.g_strSessionID);
      }
    } catch (const std::exception&) {
      // A row without its cell has no link.
    }
    if (href.empty()) {
      --total;
      continue;
    }
    clsBllMain::GetFullUrl(href, c.URL());
    const std::string name = PageFileName(i - 1, lastExt);
    const std::string pageFile = fs.BuildPath(folders.pages, name);
    if (FetchPageFile(lngCurWork, pageFile, [&](const std::string& file) {
          return mc::GetPageData(lngCurWork, href, file, "GET", "", nullptr, nullptr);
        }))
      files->Add(com::Variant(pageFile), com::Variant(name));
    if (lngCurWork == wtDownDocFrontPage) break;
  }
  if (total == 0) {
    NoDocument();
    return;
  }
  if (lngCurWork != wtDownDoc || static_cast<int32_t>(files->Count()) != total) return;
  // ZIP documents are merged from the pages they hold: the document is
  // claimed only as a file that opens. A merge that failed, or a ZIP with
  // nothing to merge, leaves the bit undone for the epilogue.
  const com::DictionaryRef input = MergeInput(lngCurWork, *files);
  if (!input || input->Count() == 0 ||
      !MergeFiles(lngCurWork, *input, ColumnFile(FileColumn::kDocument), false, nullptr))
    return;
  ClaimFile(lngCurWork, FileColumn::kDocument);
}

}  // namespace

void DownDocuments(int32_t lngCurWork, bool& result, com::DictionaryRef& frontPageFiles) {
  com::DictionaryRef files;
  std::string lastExt = ".pdf";
  // Handed to the front page however the fetch ended; a ZIP gives no front page.
  const auto handOver = [&] {
    if (lngCurWork != wtDownDocFrontPage) return;
    frontPageFiles = files && files->Count() > 0 ? files : nullptr;
    // A ZIP document has no front page the site offers.
    if (files && lastExt == ".zip") {
      frontPageFiles = nullptr;
      NoFrontPage(lngCurWork);
    }
  };
  try {
    FetchDocuments(lngCurWork, result, files, lastExt);
  } catch (...) {
    handOver();
    throw;
  }
  handOver();
}

}  // namespace brivo::adapters::wipo
