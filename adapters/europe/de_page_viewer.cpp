#include "adapters/europe/de_page_viewer.h"

#include <optional>
#include <vector>

#include "adapters/europe/de_page_text.h"
#include "adapters/europe/de_register_page.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"

namespace brivo::adapters::de {
namespace mc = modCommon;

namespace {

std::string Resolved(std::string address) {
  clsBllMain::GetFullUrl(address, ThreadCase().URL());
  return address;
}

std::string DocumentFile() {
  const AdapterState& s = ThreadAdapterState();
  return ThreadFiles().BuildPath(MakeCaseFolders().download, s.g_DownloadSettings.g_strDocFile);
}

// The page files merged into file; an empty list has nothing to merge.
bool Merge(const com::DictionaryRef& pages, const std::string& file, bool firstPageOnly) {
  return pages->Count() == 0 || mc::MergeFilestoPDF(pages.get(), file, firstPageOnly, nullptr);
}

// A page file fresh in the cache, or fetched now.
bool HavePage(int32_t lngCurWork, const std::string& url, const std::string& file) {
  return mc::IsCacheFileValid(file, lngCurWork) || mc::GetPageData(lngCurWork, url, file, "GET", "", nullptr, nullptr);
}

// Nothing published: the document items (and the register's picture) offer none.
void NoDocuments(bool withPicture) {
  CaseInfo& c = ThreadCase();
  c.SetDocStatusID("2");
  c.SetDocFStatusID("2");
  mc::SetWorkDone(wtDownDoc);
  mc::SetWorkDone(wtDownDocFrontPage);
  if (!withPicture) return;
  c.SetAPicStatusID("2");
  mc::SetWorkDone(wtDownAbstractPic);
}

// The first link of the case page whose text names the viewer.
std::optional<html::Node> FirstViewerLink(const html::Document& page) {
  for (const html::Node& link : page.GetElementsByTagName("A"))
    if (ContainsText(link.InnerText(), "PDF display")) return link;
  return std::nullopt;
}

}  // namespace

ViewerFrames ReadViewerFrames(const html::Document& viewer) {
  const html::NodeList frames = viewer.GetElementsByTagName("FRAME");
  const auto navigation = frames.Item(0);
  const auto display = frames.Item(1);
  if (!navigation || !display) com::Raise(com::kErrObjectNotSet, "frame");
  return {navigation->GetAttribute("src").value_or(""), display->GetAttribute("src").value_or("")};
}

std::string LinkTarget(const html::Node& link) { return Trimmed(link.GetAttribute("href").value_or("")); }

std::optional<html::Node> LastLinkWhere(const html::Document& page, const std::function<bool(const html::Node&)>& test) {
  const html::NodeList links = page.GetElementsByTagName("A");
  for (int32_t k = links.Length() - 1; k >= 0; --k)
    if (test(*links.Item(k))) return links.Item(k);
  return std::nullopt;
}

void NoPicture(int32_t lngCurWork) {
  ThreadCase().SetAPicStatusID("2");
  mc::SetWorkDone(lngCurWork);
}

ThumbnailOnExit::ThumbnailOnExit() {
  const AdapterState& s = ThreadAdapterState();
  const std::string folder = MakeCaseFolders().download;
  picture_ = ThreadFiles().BuildPath(folder, s.g_DownloadSettings.g_strAbstractPicFile);
  thumbnail_ = ThreadFiles().BuildPath(folder, s.g_DownloadSettings.g_strThumbnailFile);
}

ThumbnailOnExit::~ThumbnailOnExit() {
  try {
    korm::clsFileSystem& fs = ThreadFiles();
    if (!fs.FileExists(thumbnail_) && fs.FileExists(picture_)) mc::GenThumbnailImage(picture_, thumbnail_);
  } catch (const com::ComError&) {
    // GenThumbnailImage logs its own failures.
  }
}

void RegisterDownDoc(int32_t lngCurWork, bool& result) {
  const auto links = PublishedDocumentLinks(mc::HtmlDoc());
  if (!links) {
    NoDocuments(true);
    return;
  }
  const CaseFolders folders = MakeCaseFolders();
  const com::DictionaryRef pages = com::Dictionary::Create();
  int32_t total = 0;
  for (size_t i = 0; i < links->size(); ++i) {
    const html::Node& link = (*links)[i];
    if (!FetchPage(Resolved(LinkTarget(link)))) {
      FetchFailed(lngCurWork);
      return;
    }
    ViewerFrames frames = ReadViewerFrames(ThreadHtmlDoc());
    if (frames.navigation.empty() || frames.display.empty()) {
      ViewerParsingFailure(lngCurWork);
      return;
    }
    frames = {Resolved(frames.navigation), Resolved(frames.display)};
    if (!FetchPage(frames.navigation)) {
      FetchFailed(lngCurWork);
      return;
    }
    const auto display = ThreadHtmlDoc().GetElementById("seitenanzeige");
    if (!display) com::Raise(com::kErrObjectNotSet, "seitenanzeige");
    std::string count;
    if (!ThreadCommon().RegMatch(WithoutBlanks(display->InnerText()), "Display:page:\\d*/(\\d*)", count)) {
      ViewerParsingFailure(lngCurWork);
      return;
    }
    const int32_t n = PageCountOf(count);
    const std::string name = Trimmed(link.InnerText());
    total += n;
    std::string pagePart;
    if (!ThreadCommon().RegMatch(frames.display, "pdfschrift/.*?(_.*?.pdf\\?).*", pagePart)) {
      ViewerParsingFailure(lngCurWork);
      continue;
    }
    for (int32_t p = 1; p <= n; ++p) {
      if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(pages->Count()) + 1, total)) {
        result = false;
        return;
      }
      const std::string file = ThreadFiles().BuildPath(folders.pages, std::to_string(i) + Padded(p, 5) + ".pdf");
      const std::string url = ReplaceText(frames.display, pagePart, "_" + std::to_string(p) + ".pdf?");
      if (HavePage(lngCurWork, url, file))
        pages->Add(com::Variant(file), com::Variant(name + "_" + std::to_string(p) + ".pdf"));
      if (lngCurWork == wtDownDocFrontPage) break;
    }
  }
  // A page that failed leaves the counts apart: nothing is merged. A merge
  // that fails leaves the item undone, so its closing rule reports it.
  if (static_cast<int32_t>(pages->Count()) != total || !Merge(pages, DocumentFile(), false)) return;
  ThreadCase().SetDocStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

void RegisterDownDocFrontPage(int32_t lngCurWork, const std::function<void(int32_t)>& downDoc) {
  const AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  const std::string frontPage = fs.BuildPath(folders.download, s.g_DownloadSettings.g_strDocFrontPageFile);
  if (mc::IsCacheFileValid(frontPage, lngCurWork)) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  CaseInfo& c = ThreadCase();
  const auto links = PublishedDocumentLinks(mc::HtmlDoc());
  if (!links) {
    c.SetDocFStatusID("2");
    mc::SetWorkDone(wtDownDocFrontPage);
    return;
  }
  const com::DictionaryRef pages = com::Dictionary::Create();
  bool allCached = true;
  for (size_t i = 0; i < links->size(); ++i) {
    const std::string file = fs.BuildPath(folders.pages, std::to_string(i) + "00001.pdf");
    pages->Add(com::Variant(file), com::Variant(Trimmed((*links)[i].InnerText()) + "_1.pdf"));
    if (!mc::IsCacheFileValid(file, lngCurWork)) allCached = false;
  }
  if (!allCached) {
    downDoc(lngCurWork);
    for (const auto& file : pages->Keys())
      if (!fs.FileExists(file.ToString())) return;
  }
  if (!Merge(pages, frontPage, true)) return;
  c.SetDocFStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

void RegisterDownAbstractPic(int32_t lngCurWork) {
  const ThumbnailOnExit thumbnail;
  const auto links = PublishedDocumentLinks(mc::HtmlDoc());
  if (!links) {
    NoPicture(lngCurWork);
    return;
  }
  const std::string target = links->empty() ? std::string() : Resolved(LinkTarget(links->front()));
  if (!FetchPage(target)) {
    FetchFailed(lngCurWork);
    return;
  }
  const ViewerFrames frames = ReadViewerFrames(ThreadHtmlDoc());
  const std::string display = Resolved(frames.display);
  if (!FetchPage(Resolved(frames.navigation))) {
    FetchFailed(lngCurWork);
    return;
  }
  const auto drawing =
      LastLinkWhere(ThreadHtmlDoc(), [](const html::Node& a) { return ContainsText(a.InnerText(), "Drawing"); });
  if (!drawing) {
    NoPicture(lngCurWork);
    return;
  }
  std::string page;
  if (!ThreadCommon().RegMatch(LinkTarget(*drawing), "page=(\\d*)", page)) {
    ViewerParsingFailure(lngCurWork);
    return;
  }
  const int32_t n = PageCountOf(page);
  std::string pagePart;
  if (!ThreadCommon().RegMatch(display, "pdfschrift/.*?(_.*?.pdf\\?)", pagePart)) {
    ViewerParsingFailure(lngCurWork);
    return;
  }
  RenderDrawingPage(lngCurWork, n, ReplaceText(display, pagePart, "_" + std::to_string(n) + ".pdf?"));
}

void SearchDownDoc(int32_t lngCurWork, bool& result) {
  const auto link = FirstViewerLink(mc::HtmlDoc());
  if (!link) {
    NoDocuments(false);
    return;
  }
  if (!FetchPage(LinkTarget(*link))) {
    FetchFailed(lngCurWork);
    return;
  }
  const std::string display = ReadViewerFrames(ThreadHtmlDoc()).display;
  std::string pagePart;
  std::string count;
  std::string pageParameter;
  if (!ThreadCommon().RegMatch(display, "depatisnet/.*?(_.*?.pdf\\?).*&NrFaxPages=(\\d*)(&pdfpage=\\d*)", pagePart,
                               count, pageParameter)) {
    ViewerParsingFailure(lngCurWork);
    return;
  }
  const int32_t n = PageCountOf(count);
  const CaseFolders folders = MakeCaseFolders();
  const com::DictionaryRef pages = com::Dictionary::Create();
  for (int32_t p = 1; p <= n; ++p) {
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(pages->Count()) + 1, n)) {
      result = false;
      return;
    }
    const std::string file = ThreadFiles().BuildPath(folders.pages, Padded(p, 6) + ".pdf");
    const std::string number = std::to_string(p);
    const std::string url =
        ReplaceText(ReplaceText(display, pagePart, "_" + number + ".pdf?"), pageParameter, "&pdfpage=" + number);
    if (HavePage(lngCurWork, url, file)) pages->Add(com::Variant(file), com::Variant(Padded(p, 6) + ".tif"));
    if (lngCurWork == wtDownDocFrontPage) break;
  }
  if (static_cast<int32_t>(pages->Count()) != n || !Merge(pages, DocumentFile(), false)) return;
  ThreadCase().SetDocStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

void RenderDrawingPage(int32_t lngCurWork, int32_t page, const std::string& url) {
  AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  const std::string file = fs.BuildPath(folders.pages, Padded(page, 6) + ".pdf");
  const bool usable = mc::IsCacheFileValid(file, lngCurWork) ||
                      (mc::GetPageData(lngCurWork, url, file, "GET", "", nullptr, nullptr) && fs.FileExists(file));
  if (!usable) return;
  pdf::PdfToolkit& pdf = mc::ThreadPdf(s);
  const int document = pdf.LoadFromFile(file);
  struct Remove {
    pdf::PdfToolkit& pdf;
    int document;
    ~Remove() { pdf.RemoveDocument(document); }
  } remove{pdf, document};
  const std::string picture = fs.BuildPath(folders.download, s.g_DownloadSettings.g_strAbstractPicFile);
  if (pdf.RenderPageToFile(200, 1, picture) != 1) return;
  ThreadCase().SetAPicStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::de
