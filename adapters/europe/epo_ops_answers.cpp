#include "adapters/europe/epo_ops_answers.h"

#include <algorithm>
#include <vector>

#include "bll/bll_main.h"
#include "bll/enums.h"
#include "bll/patent_number.h"
#include "platform/text/number_fold.h"

#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::epo_ops {

namespace {

// A path of plain child names ("applicant-name/name", "ops:L007EP") is
// walked child by child; anything else goes to the path selection. Both
// select the same node: the walk only spares the selection's set-up.
std::optional<xml::Node> SelectChild(const xml::Node& node, std::string_view path) {
  if (path.find_first_of("[@*().|") != std::string_view::npos || path.starts_with("/") ||
      path.find("//") != std::string_view::npos) {
    return node.SelectSingleNode(path);
  }
  std::optional<xml::Node> current = node;
  while (current && !path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    std::optional<xml::Node> next;
    for (const xml::Node& child : current->ChildNodes()) {
      if (child.NodeType() == xml::NodeKind::kElement && child.NodeName() == name) {
        next = child;
        break;
      }
    }
    current = next;
  }
  return current;
}

// An old Chinese record of the case's application: the case's Chinese
// publication answered with Chinese documents only, one of them the grant
// under a number of its own (kind C), none of the case's own number (an
// examined application "B" of that number is another document), and the
// record's application the case's. The images inquiry asks each of its
// publications.
bool IsOldChineseRecord(const std::string& number, const std::string& appNO, const std::vector<xml::Node>& documents) {
  constexpr int32_t kSite = static_cast<int32_t>(SiteEnum::EPO_OPS);
  constexpr int32_t kPub = static_cast<int32_t>(IPNOTypeEnum::IntPubNO);
  constexpr int32_t kApp = static_cast<int32_t>(IPNOTypeEnum::IntAppNO);
  const auto chinese = [](const xml::Node& e) { return text::EqualsIgnoreCase(AttributeText(e, "country"), "CN"); };
  if (!text::EqualsIgnoreCase(number.substr(0, 2), "CN") || !std::all_of(documents.begin(), documents.end(), chinese))
    return false;
  const std::string own(NumberOfKey(clsBllMain::PatentKey(number, kSite, kPub)));
  const bool sameNumber = std::any_of(documents.begin(), documents.end(), [&](const xml::Node& e) {
    return NumberOfKey(clsBllMain::PatentKey(PublicationOf(e), kSite, kPub)) == own;
  });
  const bool grant = std::any_of(documents.begin(), documents.end(),
                                 [](const xml::Node& e) { return AttributeText(e, "kind") == "C"; });
  if (!grant || sameNumber) return false;
  // The record's application, read by the grammar, is the case's.
  const auto kind = NumberKindOf(kSite, kApp);
  const auto ofCase = kind ? ReadPatentNumber(*kind, text::FoldNumber(appNO)) : std::nullopt;
  if (!ofCase) return false;
  const auto answered = OptionalText(
      documents.front(), "bibliographic-data/application-reference/document-id[@document-id-type='epodoc']/doc-number");
  const auto ofRecord = answered ? ReadPatentNumber(*kind, text::FoldNumber(*answered)) : std::nullopt;
  return ofRecord && SameDocument(ofCase->patent, ofRecord->patent);
}

}  // namespace

std::string PublicationOf(const xml::Node& exchangeDocument) {
  const std::string country = AttributeText(exchangeDocument, "country");
  const std::string number = AttributeText(exchangeDocument, "doc-number");
  if (!country.empty() && !number.empty()) return country + number + AttributeText(exchangeDocument, "kind");
  return OptionalText(exchangeDocument,
                      "bibliographic-data/publication-reference/document-id[@document-id-type='epodoc']/doc-number")
      .value_or(std::string());
}

std::optional<xml::Node> CaseExchangeDocument(const xml::Document& answer, const std::string& pubNO,
                                              const std::string& appNO) {
  const std::vector<xml::Node> documents = answer.SelectNodes(kExchangeDocument);
  if (documents.empty()) return std::nullopt;
  constexpr int32_t kSite = static_cast<int32_t>(SiteEnum::EPO_OPS);
  constexpr int32_t kPub = static_cast<int32_t>(IPNOTypeEnum::IntPubNO);
  const std::string number = text::FoldNumber(pubNO);
  if (text::Utf16Length(number) < 2) return documents.front();
  for (const xml::Node& e : documents) {
    if (clsBllMain::NameOneDocument(PublicationOf(e), number, kSite, kPub)) return e;
  }
  // A form no grammar here reads tells nothing.
  const auto kind = NumberKindOf(kSite, kPub);
  if (!kind || !ReadPatentNumber(*kind, number)) return documents.front();
  if (IsOldChineseRecord(number, appNO, documents)) return documents.front();
  return std::nullopt;
}

std::string RequiredText(const xml::Node& node, std::string_view path) {
  const std::optional<xml::Node> found = SelectChild(node, path);
  if (!found) com::Raise(com::kErrObjectNotSet, "clsEPO_OPSServer", "Object variable not set: " + std::string(path));
  return found->Text();
}

std::optional<std::string> OptionalText(const xml::Node& node, std::string_view path) {
  const std::optional<xml::Node> found = SelectChild(node, path);
  if (!found) return std::nullopt;
  return found->Text();
}

std::string AttributeText(const xml::Node& node, std::string_view name) {
  return node.GetAttribute(name).value_or(std::string());
}

bool LoadAnswer(xml::Document& doc, const std::string& text, std::string_view member, std::string_view extra) {
  if (doc.LoadXML(text)) return true;
  const AdapterState& s = ThreadAdapterState();
  if (s.g_Common) {
    runtime::Log(s.g_Common->GetErrString1(modCommon::GetXmlParseError(&doc.ParseError()) + std::string(extra), member,
                                           "clsEPO_OPSServer"));
  }
  return false;
}

std::string PatternDate(const std::string& text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return text;
  }
  // As a number: leading zeros go.
  std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
  static constexpr std::string_view kPattern = "####-##-##";
  std::string out;
  size_t next = digits.size();
  for (size_t i = kPattern.size(); i-- > 0;) {
    if (kPattern[i] != '#') {
      out.insert(out.begin(), kPattern[i]);
    } else if (next > 0) {
      // The leftmost placeholder takes every digit that is left.
      const size_t take = i == kPattern.find('#') ? next : 1;
      out.insert(0, digits.substr(next - take, take));
      next -= take;
    }
  }
  // Nothing stands before the first digit.
  return out.substr(std::min(out.find_first_of("0123456789"), out.size()));
}

}  // namespace brivo::adapters::epo_ops
