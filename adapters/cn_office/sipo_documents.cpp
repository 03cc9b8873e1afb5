/*
 * Downloads a case's published documents as page files and merges them, and builds the front page.
 * Designs are numbered images under one base address; inventions and utility models have a list of
 * documents, each a single PDF or a run of TIFF pages, whose addresses are dug out of the links'
 * scripts and forms. The front-page path computes the same page file names as the download path
 * and gets a downDoc callback for fetching them, so the naming on both sides must stay in step.
 */
#include "adapters/cn_office/sipo_documents.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "adapters/cn_office/sipo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"
#include "platform/regex/regexp.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr std::string_view kDesignPage = "jpgsubmit(";
// Captures up to the last slash: "jpgsubmit('a/b/3.jpg')" gives "a/b/".
constexpr std::string_view kDesignBasePattern = "jpgsubmit\\('(.*/).*'\\)";
constexpr std::string_view kScriptNamePattern = "javascript:(browsetif.*?)\\('.*";
// Captures the second argument as the page count and the third up to its last slash:
// "javascript:browsetif1('x','12','d/e/1.tif')" gives "12" and "d/e/".
constexpr std::string_view kPagesPattern = "javascript:browsetif.*?\\('.*?','(.*?)','(.*/).*\\.tif'.*";
// Greedy, so the text is cut at the last opening bracket, full-width or plain.
constexpr std::string_view kBookmarkPattern = "(.*)[（(]";
constexpr std::string_view kDocumentList = "q_list_3";

std::string Six(int32_t page) { return Padded(page, 6); }
std::string Five(int32_t page) { return Padded(page, 5); }

std::string OnClick(const html::Node& link) { return link.GetAttribute("onclick").value_or(""); }

void NoStructure(int32_t lngCurWork) { mc::AddErrInfo(lngCurWork, ThreadAdapterState().Err_ParsingFormat); }

// The pattern object's options for one call, put back however it ends.
class PatternOptions {
 public:
  PatternOptions(bool ignoreCase, bool multiline) : re_(*ThreadCommon().g_re()) {
    re_.SetIgnoreCase(ignoreCase);
    re_.SetMultiline(multiline);
  }
  ~PatternOptions() {
    // Both options go back to false, not to their earlier values. Two of these objects must
    // therefore not overlap on one thread: the inner one would clear the outer one's options.
    re_.SetIgnoreCase(false);
    re_.SetMultiline(false);
  }
  PatternOptions(const PatternOptions&) = delete;
  PatternOptions& operator=(const PatternOptions&) = delete;

 private:
  re::RegExp& re_;
};

// GetViewFormName: the form the link's image-view script submits.
std::string GetViewFormName(const std::string& onclick) {
  korm::clsCommonMain& common = ThreadCommon();
  // Covers both matches below and ends with the function, before the caller sets options of its
  // own.
  const PatternOptions options(true, true);
  std::string function;
  if (!common.RegMatch(onclick, kScriptNamePattern, function)) return {};
  const auto root = mc::HtmlDoc().DocumentElement();
  const std::string page = root ? root->InnerHTML() : std::string();
  std::string head, form;
  // Looks in the page's own script for the function and takes the name after its first
  // "document.": "function browsetif1(a){document.f2.submit()" gives "f2". The first group only
  // serves to cross line breaks; head receives it because the form is the second group.
  const std::string pattern = "function\\s*" + std::string(TrimBlanks(function)) + "\\(.*?\\)(.|\\n)*?document\\.(.*?)\\.";
  if (!common.RegMatch(page, pattern, head, form)) return {};
  return form;
}

// The links of the published documents: the last "q_list_3" list of the page.
std::optional<html::NodeList> DocumentLinks() {
  const html::NodeList divs = mc::HtmlDoc().GetElementsByTagName("div");
  // Walks backwards so that the last matching list wins. The class attribute must equal the name
  // exactly.
  for (int32_t i = divs.Length() - 1; i >= 0; --i) {
    const html::Node div = *divs.Item(i);
    if (div.GetAttribute("class").value_or("") == kDocumentList) return div.GetElementsByTagName("a");
  }
  return std::nullopt;
}

int32_t FirstLink(int32_t links) {
  // In latest-only mode the loop starts at the last link: of 3 links, index 2. The lower bound of
  // 0 covers an empty list, over which the callers' loops then do not run.
  if (clsBllMain::GetDownDocParam(ThreadAdapterState().g_lngWorkType) != ddpLatest) return 0;
  return std::max(links - 1, 0);
}

// The document's name in its link text, before the bracket of its kind.
std::string Bookmark(const html::Node& link) {
  std::string name;
  // A link text without a bracket gives an empty name.
  if (!ThreadCommon().RegMatch(link.InnerText(), kBookmarkPattern, name)) return {};
  return std::string(TrimBlanks(name));
}

bool ServedAsPdf(const html::Node& form) {
  return text::EqualsIgnoreCase(form.GetAttribute("action").value_or(""), "viewPDF.jsp");
}

std::string WithoutCN(std::string text) {
  for (std::size_t at = 0; at + 1 < text.size();) {
    if ((text[at] == 'C' || text[at] == 'c') && (text[at + 1] == 'N' || text[at + 1] == 'n')) {
      // The position stays put after a cut, so a pair that moves up into it is seen too: "CNCN12"
      // becomes "12".
      text.erase(at, 2);
    } else {
      ++at;
    }
  }
  return text;
}

// A page fetched from address with the page headers.
DocPage PageAt(int32_t lngCurWork, std::string address, std::string path, std::string title,
               const com::Dictionary& headers) {
  // The address is copied but the headers are held by reference, so the dictionary must outlive
  // the returned page.
  return {std::move(path), std::move(title), [lngCurWork, address, &headers](const std::string& file) {
            return mc::GetPageData(lngCurWork, address, file, "GET", "", &headers, nullptr);
          }};
}

void DownDocDesign(int32_t lngCurWork, bool& result) {
  int32_t pages = 0;
  std::string base;
  for (const html::Node& link : mc::HtmlDoc().GetElementsByTagName("A")) {
    const std::string onclick = OnClick(link);
    if (onclick.find(kDesignPage) == std::string::npos) continue;
    // Each matching link counts as one page, but only the count is used: file names are numbered
    // from 1 and not taken from the links.
    ++pages;
    if (base.empty()) ThreadCommon().RegMatch(onclick, kDesignBasePattern, base);
  }
  // No image link means there is no document: the item is closed as done. Links without a readable
  // base are a structure error instead, and the item is not marked done here.
  if (pages == 0) {
    ThreadCase().SetDocStatusID("2");
    mc::SetWorkDone(lngCurWork);
    return;
  }
  if (base.empty()) {
    NoStructure(lngCurWork);
    return;
  }
  const CaseFolders folders = MakeCaseFolders();
  const com::DictionaryRef headers = sipo::PageHeaders();
  PageLoop loop(lngCurWork, sipo::kClassName);
  const PageLoop::End end = loop.Run(pages, [&](int32_t p) {
    // Page 1 is "000001.jpg", the name SipoDownDocFrontPage expects.
    const std::string name = Six(p) + ".jpg";
    return PageAt(lngCurWork, base + name, ThreadFiles().BuildPath(folders.pages, name), name, *headers);
  });
  if (end == PageLoop::End::kStopped) result = false;
  // Merges only when the download itself was asked for and every page is there; a call for another
  // work item just leaves the page files.
  if (end == PageLoop::End::kAll && lngCurWork == wtDownDoc && loop.Whole()) MergeDocument(lngCurWork, loop.Files());
}

void DownDocInvUti(int32_t lngCurWork, bool& result) {
  CaseInfo& c = ThreadCase();
  const auto links = DocumentLinks();
  // Without a document list there is no front page or picture to get either, so all three items
  // are closed at once, whichever was asked for.
  if (!links) {
    c.SetDocStatusID("2");
    c.SetDocFStatusID("2");
    c.SetAPicStatusID("2");
    mc::SetWorkDone(wtDownDoc);
    mc::SetWorkDone(wtDownDocFrontPage);
    mc::SetWorkDone(wtDownAbstractPic);
    return;
  }
  korm::clsCommonMain& common = ThreadCommon();
  korm::clsFileSystem& fs = ThreadFiles();
  const html::Document& doc = mc::HtmlDoc();
  const CaseFolders folders = MakeCaseFolders();
  const com::DictionaryRef headers = sipo::PageHeaders();
  // One loop object serves all the documents, so its file list grows across them and the merge at
  // the end sees them together.
  PageLoop loop(lngCurWork, sipo::kClassName);
  for (int32_t i = FirstLink(links->Length()); i < links->Length(); ++i) {
    const html::Node link = *links->Item(i);
    const std::string onclick = OnClick(link);
    const std::string formName = GetViewFormName(onclick);
    const auto form = formName.empty() ? std::nullopt : doc.GetElementById(formName);
    if (!form) {
      NoStructure(lngCurWork);
      return;
    }
    std::string count, path;
    bool pagesRead = false;
    {
      // The block ends the case-insensitive setting right after this match, before other code uses
      // the shared pattern object.
      const PatternOptions options(true, false);
      pagesRead = common.RegMatch(onclick, kPagesPattern, count, path);
    }
    if (!pagesRead) {
      NoStructure(lngCurWork);
      return;
    }
    const std::optional<int32_t> pages = ReadPageCount(count, lngCurWork, sipo::kClassName);
    // An unreadable count ends the item here without adding an error entry; a count of zero is
    // reported as a structure error.
    if (!pages) return;
    if (*pages == 0) {
      NoStructure(lngCurWork);
      return;
    }
    const std::string base = sipo::ImageServerBase() + path;
    const std::string bookmark = Bookmark(link);
    // The link's index starts each file name, which keeps documents in the shared folder apart:
    // page 2 of link 1 is "100002.tif". It is the index in the full list, so latest-only mode uses
    // the same names.
    const std::string index = std::to_string(i);
    PageLoop::End end = PageLoop::End::kAll;
    // A PDF holds the whole document, so one fetch replaces the page run and the count is not
    // used.
    if (ServedAsPdf(*form)) {
      // The form's recid names the file on the server: a cached page needs none.
      end = loop.Run(1, [&](int32_t) {
        return DocPage{fs.BuildPath(folders.pages, index + Five(1) + ".pdf"), bookmark + "_1.pdf",
                       [&](const std::string& file) {
                         const auto recid = form->All("recid");
                         if (!recid) com::Raise(com::kErrObjectNotSet, "recid");
                         return mc::GetPageData(lngCurWork, base + WithoutCN(recid->Value()) + ".PDF", file, "GET",
                                                "", &*headers, nullptr);
                       }};
      });
    } else {
      end = loop.Run(*pages, [&](int32_t p) {
        return PageAt(lngCurWork, base + Six(p) + ".tif", fs.BuildPath(folders.pages, index + Five(p) + ".tif"),
                      bookmark + "_" + std::to_string(p) + ".tif", *headers);
      });
    }
    if (end == PageLoop::End::kStopped) result = false;
    // An incomplete document ends the item at once, so later documents are not fetched and nothing
    // is merged.
    if (end != PageLoop::End::kAll) return;
  }
  if (lngCurWork == wtDownDoc && loop.Whole()) MergeDocument(lngCurWork, loop.Files());
}

// The private ways of DownDoc trap their own errors under their names.
void RunPart(std::string_view member, int32_t lngCurWork, void (*part)(int32_t, bool&), bool& result) {
  // The item's outcome replaces the caller's result, whatever it was before.
  result = RunWorkItem(sipo::kClassName, member, lngCurWork, FileColumn::kNone,
                       [&](bool& partResult) { part(lngCurWork, partResult); });
}

// The front page of an invention or utility model: the first page of every
// document, fetched by DownDoc unless all are fresh in the cache and open.
void FrontPageOfDocuments(int32_t lngCurWork, const std::string& pagesFolder,
                          const std::function<void(int32_t)>& downDoc) {
  CaseInfo& c = ThreadCase();
  korm::clsFileSystem& fs = ThreadFiles();
  const auto links = DocumentLinks();
  if (!links) {
    c.SetDocFStatusID("2");
    mc::SetWorkDone(wtDownDocFrontPage);
    return;
  }
  const html::Document& doc = mc::HtmlDoc();
  const com::DictionaryRef files = com::Dictionary::Create();
  // Starts at the same link as the download, so in latest-only mode just the last document gives a
  // front page.
  for (int32_t k = FirstLink(links->Length()); k < links->Length(); ++k) {
    const html::Node link = *links->Item(k);
    const std::string formName = GetViewFormName(OnClick(link));
    const auto form = formName.empty() ? std::nullopt : doc.GetElementById(formName);
    if (!form) {
      NoStructure(lngCurWork);
      return;
    }
    const std::string extension = ServedAsPdf(*form) ? ".pdf" : ".tif";
    // Must equal the name DownDocInvUti gives page 1, index plus "00001": for link 2, "200001.tif"
    // or "200001.pdf".
    const std::string path = fs.BuildPath(pagesFolder, std::to_string(k) + "00001" + extension);
    // Maps the page's path on disk to its title.
    files->Add(com::Variant(path), com::Variant(Bookmark(link) + "_1" + extension));
  }
  FrontPageFromPageFiles(lngCurWork, *files, downDoc);
}

}  // namespace

void SipoDownDoc(int32_t lngCurWork, bool& result) {
  std::optional<html::Node> table;
  // The table's layout tells the kinds apart: bracketed goes the design way, anything else the
  // document-list way.
  if (sipo::GetBasicTable(table) == sipo::Layout::kBracketed) {
    RunPart("DownDoc_Design", lngCurWork, DownDocDesign, result);
  } else {
    RunPart("DownDoc_InvUti", lngCurWork, DownDocInvUti, result);
  }
}

void SipoDownDocFrontPage(int32_t lngCurWork, const std::function<void(int32_t)>& downDoc) {
  const AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  std::optional<html::Node> table;
  const sipo::Layout layout = sipo::GetBasicTable(table);
  korm::dal::ClassMapRef cm;
  const std::string folder = mc::GetIPFolder(cm, "", ThreadCase(), true) + s.g_DownloadSettings.g_strDownFolder;
  const std::string front = fs.BuildPath(folder, s.g_DownloadSettings.g_strDocFrontPageFile);
  const std::string pagesFolder = fs.BuildPath(folder, s.g_DownloadSettings.g_strPagesFolder);
  // A front page still valid in the cache closes the item before any link is read or page fetched.
  if (mc::IsCacheFileValid(front, lngCurWork)) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  if (layout == sipo::Layout::kFixedCells) {
    FrontPageOfDocuments(lngCurWork, pagesFolder, downDoc);
    return;
  }
  // A design's front page is its first image, under the name DownDocDesign saves it by.
  FrontPageFromFirstImage(lngCurWork, fs.BuildPath(pagesFolder, "000001.jpg"), downDoc);
}

}  // namespace brivo::adapters
