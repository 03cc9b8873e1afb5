#include "adapters/us_commonwealth/in_po_site.h"

#include "bll/case_hosts.h"

namespace brivo::adapters::inpo {

namespace {

constexpr HostSetting kINPOServer{"INPOServer", "http://ipindiaservices.gov.in"};

}  // namespace

std::string Address(std::string_view pathAndQuery) { return CaseServer(kINPOServer) + std::string(pathAndQuery); }

std::string EncodedAppNO() { return FireOnceTimers::URLEncode(ThreadCase().AppNO()); }

std::string CellText(const html::Node& table, int32_t row, int32_t cell) {
  const auto r = table.Rows().Item(row);
  const auto c = r ? r->Cells().Item(cell) : std::nullopt;
  if (!c) com::Raise(com::kErrObjectNotSet, "cell");
  return c->InnerText();
}

bool IsNoValue(std::string_view text) { return text == "NA" || text == "N/A"; }

}  // namespace brivo::adapters::inpo
