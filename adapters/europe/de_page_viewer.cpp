/*
 * Downloads documents and drawings through the frameset viewer of the two German sites. A viewer
 * link on the case page leads to the viewer, whose two frame addresses are read out. The
 * register's paths also load the navigation frame for the page count or the drawing link, while
 * the document search's DownDoc takes its count from the display address. That display address is
 * a template: a regex captures its page part, which is then replaced for the page wanted.
 * ThreadHtmlDoc() is refilled by each FetchPage, so what a page offers must be taken from it
 * before the next fetch.
 */
#include "adapters/europe/de_page_viewer.h"

#include <optional>
#include <vector>

#include "adapters/europe/de_page_text.h"
#include "adapters/europe/de_register_page.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/thumbnail.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"

namespace brivo::adapters::de {
namespace mc = modCommon;

namespace {

// Taken by value because GetFullUrl rewrites its argument in place. The base is the case's URL,
// not that of the viewer page the address came from.
std::string Resolved(std::string address) {
  clsBllMain::GetFullUrl(address, ThreadCase().URL());
  return address;
}

// A page fetched from url.
DocPage PageAt(int32_t lngCurWork, std::string file, std::string title, std::string url) {
  // The lambda keeps its own url, so the page can be fetched after the caller's strings are gone;
  // the target path arrives only with the call.
  return {std::move(file), std::move(title), [lngCurWork, url = std::move(url)](const std::string& target) {
            return mc::GetPageData(lngCurWork, url, target, "GET", "", nullptr, nullptr);
          }};
}

// Nothing published: the document items (and the register's picture) offer none.
void NoDocuments(bool withPicture) {
  NoDocument();
  if (!withPicture) return;
  ThreadCase().SetAPicStatusID("2");
  mc::SetWorkDone(wtDownAbstractPic);
}

// The first link of the case page whose text names the viewer.
std::optional<html::Node> FirstViewerLink(const html::Document& page) {
  for (const html::Node& link : page.GetElementsByTagName("A"))
    if (ContainsText(link.InnerText(), "PDF display")) return link;
  return std::nullopt;
}

}  // namespace

// A frame without "src" gives an empty string, not an error, so a caller that can't go on without
// the address has to test for it.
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
  // Searching from the end makes the last match win. The index has to be signed: on a page without
  // links it starts at -1 and the loop is skipped.
  for (int32_t k = links.Length() - 1; k >= 0; --k)
    if (test(*links.Item(k))) return links.Item(k);
  return std::nullopt;
}

void NoPicture(int32_t lngCurWork) {
  ThreadCase().SetAPicStatusID("2");
  mc::SetWorkDone(lngCurWork);
}

void RegisterDownDoc(int32_t lngCurWork, bool& result) {
  // No published-documents row, or one without links: the register offers none.
  const auto links = PublishedDocumentLinks(mc::HtmlDoc());
  if (!links || links->empty()) {
    NoDocuments(true);
    return;
  }
  const CaseFolders folders = MakeCaseFolders();
  // One loop serves all documents, so that Files() can hand the pages of all of them to a single
  // merge at the end.
  PageLoop loop(lngCurWork, kRegisterClass);
  bool unreadable = false;
  for (size_t i = 0; i < links->size(); ++i) {
    const html::Node& link = (*links)[i];
    if (!FetchPage(Resolved(LinkTarget(link)))) {
      FetchFailed(lngCurWork);
      return;
    }
    ViewerFrames frames = ReadViewerFrames(ThreadHtmlDoc());
    // Tested as written, before Resolved, because an empty source completed against the case's URL
    // could pass for a real address.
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
    // The pattern holds no blanks, hence WithoutBlanks: "Display: page: 3 / 12" is matched as
    // "Display:page:3/12" and yields "12".
    if (!ThreadCommon().RegMatch(WithoutBlanks(display->InnerText()), "Display:page:\\d*/(\\d*)", count)) {
      ViewerParsingFailure(lngCurWork);
      return;
    }
    // Without a usable count the whole item ends here, not just this document.
    const std::optional<int32_t> n = ReadPageCount(count, lngCurWork, kRegisterClass);
    if (!n) return;
    const std::string name = Trimmed(link.InnerText());
    std::string pagePart;
    // The capture runs from the first "_" after "pdfschrift/" through ".pdf?". From
    // "pdfschrift/X_1.pdf?a=b" it takes "_1.pdf?", which becomes "_2.pdf?" for page 2.
    if (!ThreadCommon().RegMatch(frames.display, "pdfschrift/.*?(_.*?.pdf\\?).*", pagePart)) {
      // The other documents are still fetched; nothing is merged.
      ViewerParsingFailure(lngCurWork);
      unreadable = true;
      continue;
    }
    const PageLoop::End end = loop.Run(*n, [&](int32_t p) {
      // The document's index goes before the five-digit page: page 3 of document 0 is
      // "000003.pdf", of document 1 "100003.pdf". RegisterDownDocFrontPage builds the same names
      // for page 1, so the two must change together.
      return PageAt(lngCurWork, ThreadFiles().BuildPath(folders.pages, std::to_string(i) + Padded(p, 5) + ".pdf"),
                    name + "_" + std::to_string(p) + ".pdf",
                    ReplaceText(frames.display, pagePart, "_" + std::to_string(p) + ".pdf?"));
    });
    if (end == PageLoop::End::kStopped) result = false;
    // An end other than kAll also gives up the documents still to come and the merge; kStopped
    // alone turns the result false.
    if (end != PageLoop::End::kAll) return;
  }
  // A merge that fails or does not open leaves the item undone, so its closing rule reports it.
  // First pages that are every page (one-page documents) are the document too.
  if (!unreadable && loop.Whole()) MergeDocument(lngCurWork, loop.Files());
}

// A valid cached front page finishes the item before the links are looked at. Otherwise this only
// lists the page files wanted and passes them on with downDoc.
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
  if (!links || links->empty()) {
    c.SetDocFStatusID("2");
    mc::SetWorkDone(wtDownDocFrontPage);
    return;
  }
  const com::DictionaryRef pages = com::Dictionary::Create();
  for (size_t i = 0; i < links->size(); ++i) {
    // Has to equal the name RegisterDownDoc gives page 1, index followed by Padded(1, 5):
    // "000001.pdf" for the first document, "100001.pdf" for the second.
    const std::string file = fs.BuildPath(folders.pages, std::to_string(i) + "00001.pdf");
    pages->Add(com::Variant(file), com::Variant(Trimmed((*links)[i].InnerText()) + "_1.pdf"));
  }
  FrontPageFromPageFiles(lngCurWork, *pages, downDoc);
}

void RegisterDownAbstractPic(int32_t lngCurWork) {
  // Lives until the function ends, whichever return is taken.
  const ThumbnailOnExit thumbnail;
  const auto links = PublishedDocumentLinks(mc::HtmlDoc());
  if (!links || links->empty()) {
    NoPicture(lngCurWork);
    return;
  }
  const std::string target = Resolved(LinkTarget(links->front()));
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
  // A viewer without a drawing link ends like a case without documents, as "no picture". A drawing
  // link whose address has no "page=" is a parsing failure instead.
  if (!drawing) {
    NoPicture(lngCurWork);
    return;
  }
  std::string page;
  if (!ThreadCommon().RegMatch(LinkTarget(*drawing), "page=(\\d*)", page)) {
    ViewerParsingFailure(lngCurWork);
    return;
  }
  // The pattern also matches "page=" with no digits after it; the empty text then raises error 13
  // here.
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
  // The count must be followed directly by the page parameter.
  // "depatisnet/X_1.pdf?a=b&NrFaxPages=12&pdfpage=1" gives "_1.pdf?", "12" and "&pdfpage=1".
  if (!ThreadCommon().RegMatch(display, "depatisnet/.*?(_.*?.pdf\\?).*&NrFaxPages=(\\d*)(&pdfpage=\\d*)", pagePart,
                               count, pageParameter)) {
    ViewerParsingFailure(lngCurWork);
    return;
  }
  const std::optional<int32_t> n = ReadPageCount(count, lngCurWork, kSearchClass);
  if (!n) return;
  const CaseFolders folders = MakeCaseFolders();
  PageLoop loop(lngCurWork, kSearchClass);
  // The page number stands in the address twice and both places are replaced: page 5 asks for
  // "_5.pdf?" with "&pdfpage=5" and is stored as "000005.pdf".
  const PageLoop::End end = loop.Run(*n, [&](int32_t p) {
    const std::string number = std::to_string(p);
    return PageAt(
        lngCurWork, ThreadFiles().BuildPath(folders.pages, Padded(p, 6) + ".pdf"), Padded(p, 6) + ".tif",
        ReplaceText(ReplaceText(display, pagePart, "_" + number + ".pdf?"), pageParameter, "&pdfpage=" + number));
  });
  if (end == PageLoop::End::kStopped) result = false;
  if (end == PageLoop::End::kAll && loop.Whole()) MergeDocument(lngCurWork, loop.Files());
}

void RenderDrawingPage(int32_t lngCurWork, int32_t page, const std::string& url) {
  AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  // Six digits match the names SearchDownDoc uses, and up to page 99999 also those of the
  // register's document 0 ("0" and five digits), so a page already there for the document can
  // serve the picture.
  const std::string file = fs.BuildPath(folders.pages, Padded(page, 6) + ".pdf");
  if (!FetchPageFile(lngCurWork, file, PageAt(lngCurWork, file, {}, url).fetch)) return;
  pdf::PdfToolkit& pdf = mc::ThreadPdf(s);
  const int document = pdf.LoadFromFile(file);
  // Takes the document out of the thread's toolkit on every way out, since the toolkit outlives
  // this call.
  struct Remove {
    pdf::PdfToolkit& pdf;
    int document;
    ~Remove() { pdf.RemoveDocument(document); }
  } remove{pdf, document};
  const std::string picture = fs.BuildPath(folders.download, s.g_DownloadSettings.g_strAbstractPicFile);
  // The file holds the one page fetched, so page 1 is rendered whatever its number in the
  // document. Unless the renderer returns 1, the picture isn't claimed.
  if (pdf.RenderPageToFile(200, 1, picture) != 1) return;
  ClaimFile(lngCurWork, FileColumn::kPicture);
}

}  // namespace brivo::adapters::de
