#pragma once
// What the two German adapters' readers share: cells read by position, the
// label form the pages are matched in, the priority blocks of their tables,
// the hosts they reach besides their sites' base URLs, and page counts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bll/case_hosts.h"
#include "engine/adapter_runtime.h"
#include "adapters/frame/text_forms.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters::de {

inline constexpr std::string_view kRegisterClass = "clsDE_DPMAServer";
inline constexpr std::string_view kSearchClass = "clsDE_DEPAServer";

// The document-search service, whose family form both classes post (plain
// HTTP), and the register, whose beginner search gives the document
// search its law status.
inline constexpr HostSetting kDEPATISnetServer{"DEPATISnetServer", "http://depatisnet.dpma.de"};
inline constexpr HostSetting kDPMARegisterServer{"DPMARegisterServer", "https://register.dpma.de"};

// The cell of a row; error 9 when the row has fewer cells.
html::Node CellOf(const html::Node& row, int32_t index);
// Its inner text.
std::string CellText(const html::Node& row, int32_t index);
// A cell's text as the labels are matched: trimmed and lower-cased.
std::string Label(const html::Node& row, int32_t index);
// Blanks, CR and LF cut from both ends, then every CR LF inside as a tab.
std::string PriorityText(std::string_view text);
// The first n characters (UTF-16 units).
std::string FirstCharacters(std::string_view text, std::size_t n);

// A priority block that starts at row i: the field and value cells of that
// row and the field cells of the further rows its cell 0 spans, each as
// PriorityText. None when the value is empty; empty texts of further rows
// are left out.
struct PriorityBlock {
  std::string field;
  std::string value;
  std::vector<std::string> more;
};
std::optional<PriorityBlock> ReadPriorityBlock(const html::NodeList& rows, int32_t i, int32_t fieldCell,
                                               int32_t valueCell);

// A page count read from a page: digits only; error 13 when the text is
// empty or holds anything else, 6 when it overflows.
int32_t PageCountOf(const std::string& digits);

// The page files' names: n with at least `digits` digits.
std::string Padded(int64_t n, int digits);

// A viewer page that did not match: Err_ParsingFormat under the bit, with
// no log line (the viewer members write none).
void ViewerParsingFailure(int32_t lngCurWork);
// Whether text contains part, without regard to letter case.
bool ContainsText(std::string_view text, std::string_view part);
// A GET with the page loaded into ThreadHtmlDoc().
bool FetchPage(const std::string& url);

}  // namespace brivo::adapters::de
