#include "adapters/east_asia/east_asia_pages.h"

#include "adapters/frame/case_objects.h"
#include "adapters/frame/required_node.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/page_loop.h"
#include "engine/adapter_runtime.h"
#include "platform/regex/regexp.h"

namespace brivo::adapters::eastasia {
namespace mc = modCommon;

std::optional<std::vector<std::string>> Groups(std::string_view text, std::string_view pattern) {
  // One pattern object per thread, which keeps its compiled patterns: the
  // list walks call this on the browser's thread too.
  thread_local re::RegExp re;
  re.SetPattern(pattern);
  const re::MatchCollection matches = re.Execute(text);
  if (matches.Count() == 0) return std::nullopt;
  std::vector<std::string> groups;
  for (const auto& group : matches.Item(0).SubMatches()) groups.push_back(group.value_or(std::string()));
  return groups;
}

std::optional<std::string> FirstGroup(std::string_view text, std::string_view pattern) {
  const auto groups = Groups(text, pattern);
  if (!groups) return std::nullopt;
  return groups->empty() ? std::string() : groups->front();
}

std::string TrimChars(std::string_view text, std::string_view chars) {
  const std::size_t first = text.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(chars) - first + 1));
}

std::string FullUrl(std::string link, const std::string& base) {
  clsBllMain::GetFullUrl(link, base);
  return link;
}

std::string LastResponseText() {
  const auto& http = ThreadAdapterState().g_Http;
  if (!http) com::Raise(com::kErrObjectNotSet, "g_Http");
  return http->ResponseText();
}

ListColumns HeaderColumns(const html::Node& table, const std::function<std::string(const html::Node&)>& header,
                          std::initializer_list<std::string_view> numberTexts,
                          std::initializer_list<std::string_view> titleTexts) {
  ListColumns columns;
  const auto row = table.Rows().Item(0);
  if (!row) return columns;
  const auto among = [](const std::string& text, std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts)
      if (text == t) return true;
    return false;
  };
  int32_t position = 0;
  for (const html::Node& cell : row->Cells()) {
    const std::string text = header(cell);
    if (among(text, numberTexts)) columns.number = position;
    if (among(text, titleTexts)) columns.title = position;
    ++position;
  }
  return columns;
}

html::Node RowOf(const html::Node& table, int32_t index) { return Need(table.Rows().Item(index), "row"); }

std::string CellText(const html::Node& row, int32_t cell) {
  const auto c = row.Cells().Item(cell);
  if (!c) com::Raise(com::kErrObjectNotSet, "cell");
  return Trimmed(c->InnerText());
}

std::optional<html::Node> TableIn(const html::Document& doc, std::string_view id) {
  const auto element = doc.GetElementById(id);
  if (!element) return std::nullopt;
  return element->GetElementsByTagName("TABLE").Item(0);
}

bool ListPageFile(int32_t lngCurWork, const std::string& url, const std::string& file, const std::string& title,
                  com::Dictionary& files, const com::Dictionary* errorWords) {
  if (!FetchPageFile(lngCurWork, file, [&](const std::string& target) {
        return mc::GetPageData(lngCurWork, url, target, "GET", "", nullptr, errorWords);
      }))
    return false;
  files.Set(com::Variant(file), com::Variant(title));
  return true;
}

void MergeWhenWhole(int32_t lngCurWork, const com::Dictionary& files, int32_t documents,
                    const std::string& downloadFolder) {
  if (lngCurWork != wtDownDoc || static_cast<int32_t>(files.Count()) != documents) return;
  (void)downloadFolder;
  // A merge that fails or does not open leaves the item undone for its epilogue.
  MergeDocument(wtDownDoc, files);
}

std::string DocumentFileName(int32_t j) { return std::to_string(j) + "00001.pdf"; }

}  // namespace brivo::adapters::eastasia
