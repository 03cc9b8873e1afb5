#include "adapters/europe/de_page_text.h"

#include <cstdio>

#include "adapters/frame/case_objects.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::de {

html::Node CellOf(const html::Node& row, int32_t index) {
  const auto cell = row.Cells().Item(index);
  if (!cell) com::Raise(com::kErrSubscriptOutOfRange, "cells");
  return *cell;
}

std::string CellText(const html::Node& row, int32_t index) { return CellOf(row, index).InnerText(); }

std::string Label(const html::Node& row, int32_t index) { return text::FoldCase(TrimBlanks(CellText(row, index))); }

std::string PriorityText(std::string_view text) {
  std::string out = ThreadCommon().TrimChar(text, " \r\n");
  for (auto at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 1)) out.replace(at, 2, "\t");
  return out;
}

std::string FirstCharacters(std::string_view text, std::size_t n) { return text::Left(text, n); }

std::optional<PriorityBlock> ReadPriorityBlock(const html::NodeList& rows, int32_t i, int32_t fieldCell,
                                               int32_t valueCell) {
  const html::Node row = *rows.Item(i);
  PriorityBlock block;
  block.value = PriorityText(CellText(row, valueCell));
  if (block.value.empty()) return std::nullopt;
  block.field = PriorityText(CellText(row, fieldCell));
  const int32_t span = CellOf(row, 0).RowSpan();
  for (int32_t k = 2; k <= span; ++k) {
    const auto next = rows.Item(i + k - 1);
    if (!next) com::Raise(com::kErrSubscriptOutOfRange, "rows");
    std::string more = PriorityText(CellText(*next, fieldCell));
    if (!more.empty()) block.more.push_back(std::move(more));
  }
  return block;
}

int32_t PageCountOf(const std::string& digits) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
    com::Raise(com::kErrTypeMismatch, "page count");
  return com::Variant(digits).ToInt32();
}

std::string Padded(int64_t n, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(n));
  return text;
}

void ViewerParsingFailure(int32_t lngCurWork) {
  modCommon::AddErrInfo(lngCurWork, ThreadAdapterState().Err_ParsingFormat);
}

bool ContainsText(std::string_view text, std::string_view part) {
  return text::FoldCase(text).find(text::FoldCase(part)) != std::string::npos;
}

bool FetchPage(const std::string& url) { return modCommon::GetHtmlPage(url, "GET", "", "", true, nullptr, false); }

}  // namespace brivo::adapters::de
