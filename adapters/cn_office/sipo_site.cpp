#include "adapters/cn_office/sipo_site.h"

#include "bll/case_hosts.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::sipo {

namespace {

constexpr HostSetting kLawStatusServer{"SIPOLawStatusServer", "http://211.157.104.87:8080"};
constexpr HostSetting kImageServer{"SIPOImageServer", "http://211.157.104.87:8080"};
constexpr HostSetting kUseAgent{"SIPOUseAgent", "Mozilla/4.0"};

}  // namespace

std::string LawStatusAddress() { return CaseServer(kLawStatusServer) + "/sipo/zljs/FlztResult.jsp"; }

std::string ImageServerBase() { return CaseServer(kImageServer) + "/"; }

com::DictionaryRef PageHeaders() {
  com::DictionaryRef headers = com::Dictionary::Create();
  // The office's servers expect this name as it stands.
  headers->Add(com::Variant("Use-Agent"), com::Variant(CaseServer(kUseAgent)));
  return headers;
}

Layout GetBasicTable(std::optional<html::Node>& objTable) {
  const html::Document& doc = modCommon::HtmlDoc();
  const auto root = doc.DocumentElement();
  const bool bracketed = root && root->InnerText().find("【申请号】") != std::string::npos;
  objTable = doc.GetElementsByTagName("TABLE").Item(bracketed ? 1 : 0);
  return bracketed ? Layout::kBracketed : Layout::kFixedCells;
}

std::string CellText(const html::Node& table, int32_t row, int32_t cell) {
  const auto r = table.Rows().Item(row);
  const auto c = r ? r->Cells().Item(cell) : std::nullopt;
  if (!c) com::Raise(com::kErrObjectNotSet, "cell");
  return c->InnerText();
}

}  // namespace brivo::adapters::sipo
