#include "host/case_address.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "adapters/frame/site_server_base.h"
#include "bll/entities/case_info.h"
#include "dal/config/row_fields.h"
#include "dal/maps/class_map.h"
#include "engine/runtime/case_url.h"
#include "host/host_texts.h"
#include "host/site_adapter.h"
#include "host/site_record.h"
#include "platform/com/class_registry.h"
#include "platform/db/recordset.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {

struct NumberKind {
  const char* option;
  const char* words;  // language id of the number's name
  IPNOTypeEnum type;
  void (*set)(CaseInfo&, const std::string&);
  std::string (*get)(CaseInfo&);
};

const NumberKind kNumbers[] = {
    {"--app", "Host_WordsAppNO", IPNOTypeEnum::IntAppNO, [](CaseInfo& c, const std::string& n) { c.SetAppNO(n); },
     [](CaseInfo& c) { return c.AppNO(); }},
    {"--pub", "Host_WordsPubNO", IPNOTypeEnum::IntPubNO, [](CaseInfo& c, const std::string& n) { c.SetPubNO(n); },
     [](CaseInfo& c) { return c.PubNO(); }},
    {"--reg", "Host_WordsRegNO", IPNOTypeEnum::intRegNO, [](CaseInfo& c, const std::string& n) { c.SetRegNO(n); },
     [](CaseInfo& c) { return c.RegNO(); }},
    {"--ipno", "Host_WordsIPNO", IPNOTypeEnum::intIPNO, [](CaseInfo& c, const std::string& n) { c.SetIPNO(n); },
     [](CaseInfo& c) { return c.IPNO(); }},
};

// A number kind that gives an address, and the longest number of that kind
// that still does (0: any length).
struct AddressNumber {
  const NumberKind* kind;
  std::size_t longest = 0;
};

constexpr std::size_t kSampleLength = 13;

std::shared_ptr<CaseInfo> NewCase(DataSession& session, int32_t site) {
  auto model = std::dynamic_pointer_cast<CaseInfo>(session.Bll().CaseInfoCM()->GenerateObj());
  if (!model) throw std::runtime_error(HostText("Host_CaseEntityMissing"));
  model->SetSiteID(std::to_string(site));
  return model;
}

// What the download's base-page step would ask the site with for a
// scratch case with its numbers set: the address the driver builds, or
// what the adapter makes of the case once the driver's address step has
// set its URL. nullopt when the adapter searches the site in a way only the
// site can answer.
std::optional<std::string> BasePageAsk(CaseInfo& probe, int32_t site, const com::Object& adapter) {
  if (modCommon::FetchesCaseUrlItself(site)) return modCommon::CaseUrl(probe, site);
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(&adapter);
  if (!frame) return std::nullopt;
  probe.SetURL(modCommon::CaseUrl(probe, site));
  return frame->CaseAddress(probe);
}

// The numbers each of which alone gives the base-page step something to
// ask; nullopt when only the site can tell.
// A number too long for the site may still be taken when shorter (a US
// granted patent's own number of fewer than 7 characters, say).
std::optional<std::vector<AddressNumber>> AddressNumbers(DataSession& session, int32_t site,
                                                         const com::Object& adapter) {
  std::vector<AddressNumber> kinds;
  for (const NumberKind& kind : kNumbers) {
    for (std::size_t length = kSampleLength; length >= 2; --length) {
      const auto sample = NewCase(session, site);
      const std::string digits = "2010101234567";
      kind.set(*sample, length == kSampleLength ? digits : "D" + digits.substr(0, length - 1));
      const auto ask = BasePageAsk(*sample, site, adapter);
      if (!ask) return std::nullopt;
      if (!ask->empty()) {
        kinds.push_back({&kind, length == kSampleLength ? 0 : length});
        break;
      }
    }
  }
  return kinds;
}

std::string Listed(const std::vector<AddressNumber>& kinds, bool options) {
  std::string text;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) text += HostText(i + 1 == kinds.size() ? "Host_ListOr" : "Host_ListComma");
    const NumberKind& kind = *kinds[i].kind;
    std::string named = options ? std::string(kind.option) : HostText(kind.words);
    if (kinds[i].longest != 0) named = HostText("Host_OfFewerThan", {named, std::to_string(kinds[i].longest + 1)});
    text += options ? named : HostText("Host_NumberWithOption", {named, kind.option});
  }
  return text;
}

const AddressNumber* Find(const std::vector<AddressNumber>& kinds, const NumberKind& kind) {
  for (const AddressNumber& n : kinds) {
    if (n.kind == &kind) return &n;
  }
  return nullptr;
}

// The numbers the adapter's search for a case reads, in its order; empty
// when it names none.
std::vector<AddressNumber> SearchedNumbers(const com::Object& adapter) {
  std::vector<AddressNumber> kinds;
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(&adapter);
  if (!frame) return kinds;
  for (const IPNOTypeEnum type : frame->SearchedNumbers()) {
    for (const NumberKind& kind : kNumbers) {
      if (kind.type == type) kinds.push_back({&kind});
    }
  }
  return kinds;
}

// Why the site's search would not find the case of these numbers: none of
// them is of a kind the search reads, or the case's own number is given
// and is not (a numbered case is not searched for, or under another
// patent's record); empty otherwise. Another number beside one the search
// reads is stored with the case, never searched by.
std::string NotSearchedFor(CaseInfo& model, int32_t site, const com::Object& adapter) {
  const std::vector<AddressNumber> searched = SearchedNumbers(adapter);
  if (searched.empty()) return {};
  const NumberKind& own = kNumbers[3];
  std::vector<AddressNumber> unread;
  bool searchedGiven = false;
  for (const NumberKind& kind : kNumbers) {
    if (kind.get(model).empty()) continue;
    if (Find(searched, kind)) {
      searchedGiven = true;
    } else {
      unread.push_back({&kind});
    }
  }
  if (searchedGiven) {
    if (own.get(model).empty() || Find(searched, own)) return {};
    unread = {{&own}};
  }
  if (unread.empty()) return {};
  return HostText("Host_SiteSearchedOnlyBy", {std::to_string(site), Listed(searched, false), Listed(unread, false)});
}

// Why brivo list cannot walk the site's result lists; empty when it can.
std::string ListOnlyInDesktopHost(const com::Object& adapter) {
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(&adapter);
  const std::string_view why = frame ? frame->ListNeedsDesktopHost() : std::string_view();
  if (why == adapters::kListInFrames) return HostText("Host_ListInFrames");
  if (why == adapters::kListInHostGrid) return HostText("Host_ListInHostGrid");
  return std::string(why);
}

}  // namespace

std::string SiteFieldsProblem(korm::dal::clsDBHelper& helper, int32_t site) {
  const auto record = LoadSite(helper, site);
  if (const auto empty = EmptyNeededSiteFields(*record, site); !empty.empty()) {
    std::string fields;
    std::string commands;
    for (std::size_t i = 0; i < empty.size(); ++i) {
      fields += (i == 0 ? "" : i + 1 == empty.size() ? HostText("Host_ListAnd") : HostText("Host_ListComma")) + empty[i];
      commands += (i == 0 ? "'" : ", '") + SiteSetCommand(site, empty[i].substr(5)) + "'";
    }
    return HostText(empty.size() == 1 ? "Host_SiteNeedsEmptyField" : "Host_SiteNeedsEmptyFields",
                    {std::to_string(site), fields, commands});
  }
  return {};
}

std::string WhyListNotWalked(int32_t site) {
  const std::string number = std::to_string(site);
  const auto adapter = SiteAdapter(site);
  if (!adapter) return HostText("Host_SiteHasNoAdapter", {number});
  if (const std::string desktop = ListOnlyInDesktopHost(*adapter); !desktop.empty())
    return HostText("Host_SiteListsDesktopOnly", {number, desktop});
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(adapter.get());
  if (!frame || !frame->HasListWalker()) return HostText("Host_SiteNoListWalker", {number});
  return {};
}

std::string WhyNeverDownloaded(DataSession& session, CaseInfo& model, int32_t site) {
  const std::string number = std::to_string(site);
  const auto adapter = SiteAdapter(site);
  if (!adapter) return HostText("Host_SiteNoAdapterNoDownload", {number});
  // A scratch copy: the URL the driver's step sets is not the stored case's.
  const auto probe = NewCase(session, site);
  probe->SetAppNO(model.AppNO());
  probe->SetPubNO(model.PubNO());
  probe->SetRegNO(model.RegNO());
  probe->SetIPNO(model.IPNO());
  const auto ask = BasePageAsk(*probe, site, *adapter);
  if (!ask) {
    if (const std::string unread = NotSearchedFor(model, site, *adapter); !unread.empty()) return unread;
  }
  if (!ask || !ask->empty()) return SiteFieldsProblem(session.Default(), site);
  const auto kinds = AddressNumbers(session, site, *adapter);
  if (!kinds || kinds->empty()) {
    if (const std::string desktop = ListOnlyInDesktopHost(*adapter); !desktop.empty()) {
      return HostText("Host_SiteNoAddressDesktop", {number, desktop});
    }
    return HostText("Host_SiteNoAddressList", {number});
  }
  const AddressNumber* own = Find(*kinds, kNumbers[3]);
  const bool ownNumberBlocks =
      !model.IPNO().empty() && (!own || (own->longest != 0 && text::Utf16Length(model.IPNO()) > own->longest));
  const std::string without = own ? HostText("Host_WithoutLongIpno", {std::to_string(own->longest + 1)})
                                  : HostText("Host_WithoutIpno");
  return HostText("Host_SiteAddressFrom", {number, Listed(*kinds, false)}) +
         (ownNumberBlocks ? HostText("Host_AndOnlyFor", {without}) : std::string());
}

std::string AddressNumbersBySite(DataSession& session) {
  std::string text;
  const auto rs = session.Default().executeQuerySql("SELECT ID FROM Site ORDER BY ID");
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    const int32_t site = std::stoi(korm::dal::rowfields::Text(*rs, "ID"));
    std::string what;
    const auto adapter = SiteAdapter(site);
    if (!adapter) {
      what = "no adapter: cannot be downloaded";
    } else if (const auto kinds = AddressNumbers(session, site, *adapter); !kinds) {
      const auto searched = SearchedNumbers(*adapter);
      what = searched.empty() ? "any number: its adapter searches the site for the case"
                              : Listed(searched, true) + ": its adapter searches the site for the case by it";
    } else if (kinds->empty()) {
      what = ListOnlyInDesktopHost(*adapter).empty() ? "none: its cases come from brivo list"
                                                     : "none: its cases come from the desktop host's result lists";
    } else {
      what = Listed(*kinds, true);
    }
    std::string number = std::to_string(site);
    number.resize(std::max<std::size_t>(number.size(), 5), ' ');
    text += "  " + number + " " + what + "\n";
  }
  return text;
}

}  // namespace brivo::host
