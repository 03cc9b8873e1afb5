// brivo case add: stores a case for a site by its numbers.
#include <memory>
#include <stdexcept>
#include <string_view>

#include "bll/bll_main.h"
#include "bll/entities/case_info.h"
#include "host/case_address.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/host_texts.h"
#include "host/options.h"

namespace brivo::host {
namespace {

struct Number {
  const char* option;  // "app"
  const char* column;  // "AppNO"
  const char* words;   // language id of its name
  int32_t type;        // IPNOTypeEnum
  std::string text;
};

// Blanks around a pasted number go; a control character inside it is a
// mistake that would end up in file names and addresses.
std::string CleanNumber(const Number& n) {
  const std::string_view blanks = " \t\r\n";
  const std::size_t first = n.text.find_first_not_of(blanks);
  std::string text = first == std::string::npos ? std::string()
                                                : n.text.substr(first, n.text.find_last_not_of(blanks) - first + 1);
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      throw UsageError(HostText("Host_OptionHoldsControl", {n.option}));
  }
  return text;
}

}  // namespace

int RunCaseAdd(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {"site", "app", "pub", "reg", "ipno", "user"}, .flags = {}});
  if (options.Help()) {
    out << "Usage: brivo case add --site N [--app NO] [--pub NO] [--reg NO] [--ipno NO]\n"
           "                      [--user ID] [--base DIR]\n"
           "Stores a new case for site N with its application, publication or\n"
           "registration number (at least one), normalised by the site's rules.\n"
           "--ipno is the case's own number; without it the download builds the case's\n"
           "address from the other numbers and numbers the case when it is finished.\n"
           "A case the download could never fetch is refused, with what the site needs.\n"
           "Prints the new case ID.\n";
    try {
      DataSession session(options.BaseDirectory(), UserOption(options));
      out << "\nThe number each site builds a case's address from:\n" << AddressNumbersBySite(session);
    } catch (const std::exception&) {
      out << "\nWith a base directory (brivo init), this help also names the number each\n"
             "site builds a case's address from.\n";
    }
    return 0;
  }
  const auto siteText = options.Value("site");
  if (!siteText) throw UsageError(HostText("Host_OptionRequired", {"site"}));
  const int site = ParseInt("site", *siteText);
  Number numbers[] = {
      {"app", "AppNO", "Host_WordsAppNO", ToInt(IPNOTypeEnum::IntAppNO), options.Value("app").value_or("")},
      {"pub", "PubNO", "Host_WordsPubNO", ToInt(IPNOTypeEnum::IntPubNO), options.Value("pub").value_or("")},
      {"reg", "RegNO", "Host_WordsRegNO", ToInt(IPNOTypeEnum::intRegNO), options.Value("reg").value_or("")},
      {"ipno", "IPNO", "Host_WordsIPNO", ToInt(IPNOTypeEnum::intIPNO), options.Value("ipno").value_or("")},
  };
  bool any = false;
  for (Number& n : numbers) {
    const bool given = options.Has(n.option);
    n.text = CleanNumber(n);
    if (given && n.text.empty()) throw UsageError(HostText("Host_OptionNeedsNumber", {n.option}));
    any = any || given;
  }
  if (!any) throw UsageError(HostText("Host_GiveOneNumber"));

  DataSession session(options.BaseDirectory(), UserOption(options));
  if (!session.SiteExists(site))
    throw std::runtime_error(HostText("Host_NoSiteNumberedSee", {std::to_string(site)}));
  korm::dal::clsDBHelper& helper = session.Default();
  for (Number& n : numbers) {
    if (n.text.empty()) continue;
    const std::string given = n.text;
    clsBllMain::CheckIPNO(n.text, site, n.type);
    if (n.text.empty())
      throw std::runtime_error(HostText("Host_NumberEmptyByRules", {HostText(n.words), given, std::to_string(site)}));
    const std::string existing = helper.GetFirstFieldValue(
        "SELECT ID FROM CaseInfo WHERE SiteID = " + helper.getValueFor(com::Variant(std::to_string(site))) + " AND " +
        n.column + " = " + helper.getValueFor(com::Variant(n.text)));
    if (!existing.empty())
      throw std::runtime_error(
          HostText("Host_SiteHasCaseWith", {std::to_string(site), HostText(n.words), n.text, existing, existing}));
  }
  const std::string& app = numbers[0].text;
  const std::string& pub = numbers[1].text;
  const std::string& reg = numbers[2].text;
  const std::string& ipno = numbers[3].text;

  auto model = std::dynamic_pointer_cast<CaseInfo>(session.Bll().CaseInfoCM()->GenerateObj());
  if (!model) throw std::runtime_error(HostText("Host_CaseEntityMissing"));
  model->SetSiteID(std::to_string(site));
  if (!ipno.empty()) model->SetIPNO(ipno);
  if (!app.empty()) model->SetAppNO(app);
  if (!pub.empty()) model->SetPubNO(pub);
  if (!reg.empty()) model->SetRegNO(reg);
  if (const std::string why = WhyNeverDownloaded(session, *model, site); !why.empty())
    throw std::runtime_error(HostText("Host_CaseNeverDownloads", {why}));
  model->SetDownloadStatusID(std::to_string(ToInt(StatusEnum::Waiting)));
  model->Save();
  out << model->ID() << "\n";
  return 0;
}

}  // namespace brivo::host
