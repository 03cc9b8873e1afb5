#include "adapters/us_commonwealth/patentlens_case_page.h"

#include "adapters/frame/replace_text.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::patentlens {
namespace mc = modCommon;

namespace {

// The description right after a term; none when another node follows.
std::optional<html::Node> Description(const html::Node& term) {
  auto next = term.NextSibling();
  if (next && next->NodeType() == html::NodeKind::kElement && next->TagName() == "DD") return next;
  return std::nullopt;
}

enum class Read { kList, kText, kDate, kClaims };

struct Term {
  std::string_view label;
  void (CaseInfo::*set)(std::string);
  Read read;
  std::string_view separator = ";";
};

const Term kTerms[] = {
    {"applicants/inventors", &CaseInfo::SetInventor, Read::kList},
    {"inventors", &CaseInfo::SetInventor, Read::kList},
    {"correspondence", &CaseInfo::SetApplicant, Read::kList},
    {"assignees", &CaseInfo::SetApplicant, Read::kList},
    {"applicants", &CaseInfo::SetApplicant, Read::kList},
    {"filing date", &CaseInfo::SetAppDate, Read::kDate},
    {"publication date", &CaseInfo::SetPubDate, Read::kDate},
    {"application number", &CaseInfo::SetAppNO, Read::kText},
    {"priority", &CaseInfo::SetPriority, Read::kList, "\r\n"},
    {"ipc", &CaseInfo::SetIntClass, Read::kList},
    {"us classification", &CaseInfo::SetNatClass, Read::kList},
    {"title", &CaseInfo::SetName, Read::kText},
    {"claims", &CaseInfo::SetClaims, Read::kClaims},
    {"abstract", &CaseInfo::SetAbstract, Read::kText},
    {"patent references", &CaseInfo::SetCited, Read::kList, "\r\n"},
    {"referenced by", &CaseInfo::SetCitedBy, Read::kList, "\r\n"},
    {"agents", &CaseInfo::SetAgent, Read::kList},
    {"pct publication", &CaseInfo::SetIntPubNO, Read::kText},
};

}  // namespace

std::string FrontPageAddress(const std::string& caseUrl) {
  return ReplaceText(caseUrl, "patents.html?patnums=", "frontpage.html?patnum=") + "&locale=en_US";
}

std::string CaseAddress(const CaseInfo& c) { return c.URL().empty() ? std::string() : FrontPageAddress(c.URL()); }

std::string WithoutRedirect(std::string page) {
  return ReplaceText(std::move(page), "window.location.pathname = ", "none=");
}

std::string GetDDText(korm::clsCommonMain& common, const std::optional<html::Node>& term,
                      const std::string& separator) {
  if (!term) return {};
  std::string text;
  for (auto description = Description(*term); description; description = Description(*description))
    text += Trimmed(description->InnerText()) + separator;
  return common.TrimChar(text, " " + separator);
}

std::string GetLIText(const html::NodeList* items) {
  if (!items) return {};
  std::string text;
  for (const html::Node& item : *items) {
    const int32_t number = com::Variant(item.Value()).ToInt32();
    if (number > 0) text += std::to_string(number) + ".";
    text += Trimmed(item.InnerText()) + "\r\n";
  }
  const std::size_t first = text.find_first_not_of(" \r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \r\n") - first + 1);
}

void ReadHeading(const html::Document& page, CaseInfo& c) {
  if (const auto heading = page.GetElementsByTagName("h1").Item(0)) c.SetPubNO(Trimmed(heading->InnerText()));
}

void ReadDefinitions(korm::clsCommonMain& common, const html::Document& page, CaseInfo& c) {
  for (const html::Node& dt : page.GetElementsByTagName("dt")) {
    const std::string label = text::FoldCase(TrimBlanks(dt.InnerText()));
    for (const Term& term : kTerms) {
      if (label != term.label) continue;
      if (term.read == Read::kList) {
        (c.*term.set)(GetDDText(common, dt, std::string(term.separator)));
        break;
      }
      const auto description = Description(dt);
      if (!description) break;
      switch (term.read) {
        case Read::kText: (c.*term.set)(Trimmed(description->InnerText())); break;
        case Read::kDate: (c.*term.set)(mc::FormatDate(description->InnerText(), 0)); break;
        case Read::kClaims: {
          const auto div = description->GetElementsByTagName("div").Item(0);
          if (!div) com::Raise(com::kErrObjectNotSet, "div");
          const html::NodeList items = div->GetElementsByTagName("li");
          (c.*term.set)(GetLIText(&items));
          break;
        }
        case Read::kList: break;
      }
      break;
    }
  }
}

}  // namespace brivo::adapters::patentlens
