/*
 * Downloads a document as one image per page and merges the images into a single file. PageRequest
 * works out a page address, either from the form on the base page or by going through the menu
 * frame; DownDoc reads the page count from that address and changes its page selector for each
 * page. Images stay in the case's pages folder and valid ones are reused, so a repeated run
 * fetches just what is lacking. DownDocFrontPage finds the first image there under the same file
 * name.
 */
#include "adapters/east_asia/jp_ipdl_documents.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/east_asia/jp_ipdl_pages.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::jpipdl {
namespace mc = modCommon;

namespace {

// A missing element raises, while a missing attribute gives an empty string.
std::string Attribute(const std::optional<html::Node>& element, std::string_view name) {
  if (!element) com::Raise(com::kErrObjectNotSet, "element");
  return element->GetAttribute(name).value_or("");
}

// The field's value replaced where the field stands with exactly that
// value: "N0001=15" becomes "N0001=2", "N0001=150" and "XN0001=15" stay.
std::string ReplaceField(const std::string& fields, std::string_view name, std::string_view from,
                         std::string_view to) {
  const std::string pair = std::string(name) + "=" + std::string(from);
  std::string out;
  std::size_t start = 0;
  // The bound includes the end of the text so that an empty field after a trailing "&" survives:
  // "a=1&" comes out as "a=1&".
  while (start <= fields.size()) {
    const std::size_t end = std::min(fields.find('&', start), fields.size());
    const std::string_view field(fields.data() + start, end - start);
    // Testing start as well keeps a leading "&", where out is still empty after the first field.
    if (!out.empty() || start > 0) out += '&';
    out += field == pair ? std::string(name) + "=" + std::string(to) : std::string(field);
    start = end + 1;
  }
  return out;
}

std::string WithQuery(const std::string& action, const std::string& fields) {
  return action + (action.find('?') == std::string::npos ? "?" : "&") + fields;
}

// The address that asks for one page; empty when it cannot be had.
std::string PageRequest(int32_t lngCurWork, const std::string& baseUrl, const com::Dictionary* formFields) {
  const html::Document& base = mc::HtmlDoc();
  if (const auto form = base.GetElementById("form1")) {
    std::string fields = modSearch::GetFormPostData(form);
    // The two values change only where the form holds exactly 15 and 2; other values are sent as
    // they are. The formFields overrides are not used on this path.
    fields = ReplaceField(ReplaceField(fields, "N0001", "15", "2"), "N0504", "2", "0");
    return WithQuery(Resolved(Attribute(form, "action"), baseUrl), fields);
  }
  // Without form1 on the base page, the request is reached through the menu in the first frame:
  // TransFormJ is posted, and form1 of the answer, with the formFields overrides applied, gives
  // the address. Each address is resolved against the page it came from.
  const std::string menu = Resolved(Attribute(base.GetElementsByTagName("frame").Item(0), "src"), baseUrl);
  if (!Load(menu)) return {};
  const auto trans = ThreadHtmlDoc().GetElementById("TransFormJ");
  const std::string transAction = Resolved(Attribute(trans, "action"), menu);
  if (!Load(transAction, "POST", modSearch::GetFormPostData(trans))) {
    FetchFailed(lngCurWork);
    return {};
  }
  const auto form = ThreadHtmlDoc().GetElementById("form1");
  return WithQuery(Resolved(Attribute(form, "action"), transAction), modSearch::GetFormPostData(form, formFields));
}

// Page 1 is "000001.gif". DownDoc and DownDocFrontPage must agree on this name, as it is how the
// front page is found in the cache.
std::string PageFileName(int32_t page) {
  char name[32];
  std::snprintf(name, sizeof name, "%06d.gif", page);
  return name;
}

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result, const std::string& baseUrl, const com::Dictionary* formFields) {
  const std::string request = PageRequest(lngCurWork, baseUrl, formFields);
  if (request.empty()) return;
  std::string count, selector;
  // The page count is the last four of twelve digits in N0501: "&N0501=123456780012&N0502=0001&"
  // gives "0012", so 12 pages, and the selector "N0502=0001". Both fields have to be adjacent and
  // followed by another "&".
  if (!ThreadCommon().RegMatch(request, "&N0501=\\d{8}(\\d{4})&(N0502=\\d*?)&", count, selector)) {
    ParsingFormat(lngCurWork, "DownDoc", kClassName);
    return;
  }
  const int32_t pages = com::Variant(count).ToInt32();
  const CaseFolders folders = MakeCaseFolders();
  const auto errorWords = com::Dictionary::Create();
  errorWords->Add(com::Variant("The inputted data is not correct"), com::Variant(""));
  const auto files = com::Dictionary::Create();
  for (int32_t n = 1; n <= pages; ++n) {
    // Progress counts the files obtained so far plus one, so a failed page does not advance it. A
    // false answer stops the download, leaving the images already fetched on disk.
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(files->Count()) + 1, pages)) {
      result = false;
      return;
    }
    const std::string name = PageFileName(n);
    const std::string file = ThreadFiles().BuildPath(folders.pages, name);
    if (mc::IsCacheFileValid(file, lngCurWork)) {
      files->Set(com::Variant(file), com::Variant(name));
    } else {
      // The whole selector is replaced, so for page 3 "N0502=0001" becomes "N0502=3", without
      // leading zeros.
      const std::string pageRequest = ReplaceText(request, selector, "N0502=" + std::to_string(n));
      if (!Load(pageRequest)) {
        // The loop goes on after a failed page, so later pages still reach the cache; the count
        // check after the loop then prevents an incomplete merge.
        FetchFailed(lngCurWork);
      } else {
        const std::string src = Attribute(ThreadHtmlDoc().GetElementsByTagName("frame").Item(0), "src");
        const auto at = src.find("&N0401=");
        // The image address is the value of N0401 in the frame's src: 7 skips "&N0401=", and the
        // text is cut at the next "&" or kept to its end.
        std::string image = at == std::string::npos ? std::string() : src.substr(at + 7);
        image = Resolved(image.substr(0, image.find('&')), pageRequest);
        if (mc::GetPageData(lngCurWork, image, file, "GET", "", nullptr, errorWords.get()))
          files->Set(com::Variant(file), com::Variant(name));
      }
    }
    // Front-page work needs just the first image. The count check below then returns, unless the
    // document has a single page.
    if (lngCurWork == wtDownDocFrontPage) break;
  }
  if (static_cast<int32_t>(files->Count()) != pages) return;
  mc::MergeFilestoPDF(files.get(),
                      ThreadFiles().BuildPath(folders.download, ThreadAdapterState().g_DownloadSettings.g_strDocFile),
                      false, nullptr);
  ThreadCase().SetDocStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

void DownDocFrontPage(int32_t lngCurWork, const std::function<void(int32_t)>& downDoc) {
  const CaseFolders folders = MakeCaseFolders();
  const std::string frontPage =
      ThreadFiles().BuildPath(folders.download, ThreadAdapterState().g_DownloadSettings.g_strDocFrontPageFile);
  const std::string firstImage = ThreadFiles().BuildPath(folders.pages, PageFileName(1));
  if (!mc::IsCacheFileValid(firstImage, lngCurWork)) downDoc(lngCurWork);
  // The callback returns nothing, so its success is judged by whether the image now exists.
  if (!ThreadFiles().FileExists(firstImage)) return;
  if (mc::ConvertImageToPDF(firstImage, frontPage)) {
    ThreadCase().SetDocFStatusID("1");
    mc::SetWorkDone(lngCurWork);
  } else {
    mc::AddErrInfo(lngCurWork, ThreadAdapterState().Err_ConvertImageToPDF);
  }
}

}  // namespace brivo::adapters::jpipdl
