// brivo case add: stores a case for a site by its numbers.
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bll/bll_main.h"
#include "bll/case_number_of.h"
#include "bll/entities/case_info.h"
#include "bll/patent_number.h"
#include "engine/runtime/held_rows.h"
#include "host/case_address.h"
#include "host/case_number_hold.h"
#include "host/case_numbers.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/help_reference.h"
#include "host/held_table_words.h"
#include "host/host_texts.h"
#include "host/line_output.h"
#include "host/options.h"
#include "host/pause_point.h"
#include "host/site_record.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace brivo::host {
namespace {

struct Number {
  const char* option;  // "app"
  const char* column;  // "AppNO"
  const char* words;   // language id of its name
  int32_t type;        // IPNOTypeEnum
  std::string text;    // folded, then as stored
  std::string typed;   // as typed, for a refusal to quote
};

// The number of the stored case that n met, as the case holds it: its
// number of n's kind, else the other of the pair that names one patent (a
// case's own number and the number it is numbered from).
std::string StoredNumberMet(CaseInfo& existing, const Number& n, std::optional<IPNOTypeEnum> numberedFrom) {
  const auto type = static_cast<IPNOTypeEnum>(n.type);
  std::string stored = CaseNumberOf(existing, type);
  if (stored.empty() && numberedFrom) {
    if (type == IPNOTypeEnum::intIPNO) stored = CaseNumberOf(existing, *numberedFrom);
    if (type == *numberedFrom) stored = existing.IPNO();
  }
  return stored.empty() ? n.text : stored;
}

}  // namespace

int RunCaseAdd(const Args& args, std::ostream& out, std::ostream& err) {
  const Options options(args, {.valued = {"site", "app", "pub", "reg", "ipno", "user"}, .flags = {}});
  if (options.Help()) {
    out << "Usage: brivo case add --site N [--app NO] [--pub NO] [--reg NO] [--ipno NO]\n"
           "                      [--user ID] [--base DIR]\n"
           "Stores a new case for site N with its application, publication or\n"
           "registration number (at least one), normalised by the site's rules.\n"
           "--ipno is the case's own number; without it the download builds the case's\n"
           "address from the other numbers and numbers the case when it is finished.\n"
           "Blanks around a number and after a leading CN go. A number that holds no\n"
           "digit or a character no patent number has is refused, and so is an --app\n"
           "not of the form its site's adapter knows (sites 1, 2, 7, 251: a Chinese\n"
           "application number such as CN201010123456.7), and a number the site has.\n"
           "Every number is read by its office's grammar, for every site and number\n"
           "kind: a country prefix, the number's digit groups as that office prints them\n"
           "(US 7,654,321 B2, D1,012,345, US 2010/0123456 A1, AU 2011 000 001,\n"
           "CN 2010 1 0123456.7, ZL201010123456.7, JP2005-123456, H10-123456,\n"
           "KR 10-2010-0012345, IN201647012345, TW099123456, DE 10 2010 012 345 A1,\n"
           "JP-A-2005-123456) and the forms a publication is cited in (EP-A-1 234 567,\n"
           "EP1234567 (B1), U.S. Pat. No. 7,654,321, JP-A-10-123456 of Heisei 10)\n"
           "and a kind code; what is not exactly one such number (\"7654321, 7654322\")\n"
           "is refused, naming the form the site takes. It is stored as the site takes\n"
           "it: site 30 the bare number (7654321, D51234), 31 its 11 digits\n"
           "(20100123456), 80 and 110 the bare application number, 10, 11 and 20 the\n"
           "office's letters, number and kind code (EP0123456A1, WO2010123456,\n"
           "US2010123456A1; an --app without its check digit, EP10123456), 250 the\n"
           "same with a US publication's 11 digits, 60 its key with the kind code\n"
           "(JP,2005-123456,A), 70 its 13 digits (1020100012345), 200 and 201 the bare\n"
           "number.\n"
           "One patent is one case whatever the spelling or kind code, but for kind codes\n"
           "that name another document (JP3123456B2 and JP3123456U, CN1234567B and\n"
           "CN1234567A; on site 250 every kind code, EP1234567A1 and EP1234567B1); a\n"
           "number without one meets each. A download keeps it so: the case keeps the\n"
           "document it was added for, and what was typed still meets it.\n"
           "A case the download could never fetch is refused, with what the site needs;\n"
           "so is a case of no number a site that searches for its cases searches by,\n"
           "and an --ipno such a site does not search by (the list below names the\n"
           "numbers each such site takes; other numbers beside one are stored);\n"
           "a site whose login step has no login stored is named (brivo site set-login).\n"
           "Prints the new case ID.\n";
    try {
      DataSession session(options.BaseDirectory(), UserOption(options));
      out << "\nThe number each site builds a case's address from or searches the site by:\n"
          << AddressNumbersBySite(session);
    } catch (const std::exception&) {
      out << "\nWith a base directory (brivo init), this help also names the number each\n"
             "site builds a case's address from or searches the site by.\n";
    }
    out << HelpReference("case add");
    return 0;
  }
  const auto siteText = options.Value("site");
  if (!siteText) throw UsageError(HostText("Host_OptionRequired", {"site"}));
  const int site = ParseInt("site", *siteText);
  Number numbers[] = {
      {"app", "AppNO", "Host_WordsAppNO", ToInt(IPNOTypeEnum::IntAppNO), options.Value("app").value_or(""), ""},
      {"pub", "PubNO", "Host_WordsPubNO", ToInt(IPNOTypeEnum::IntPubNO), options.Value("pub").value_or(""), ""},
      {"reg", "RegNO", "Host_WordsRegNO", ToInt(IPNOTypeEnum::intRegNO), options.Value("reg").value_or(""), ""},
      {"ipno", "IPNO", "Host_WordsIPNO", ToInt(IPNOTypeEnum::intIPNO), options.Value("ipno").value_or(""), ""},
  };
  bool any = false;
  for (Number& n : numbers) {
    const bool given = options.Has(n.option);
    const TypedNumber read = ReadTypedNumber(n.option, n.text);
    n.typed = read.typed;
    n.text = read.folded;
    if (given && n.text.empty()) throw UsageError(HostText("Host_OptionNeedsNumber", {n.option}));
    any = any || given;
  }
  if (!any) throw UsageError(HostText("Host_GiveOneNumber"));

  // What the numbers are is judged before any base is read, so that a
  // command line checked alone (--check-args) is refused as it would be run.
  std::vector<TypedNumber> given;
  for (Number& n : numbers) {
    given.push_back({n.typed, n.text});
    if (n.text.empty()) continue;
    CheckNumberText(nullptr, n.option, n.column, given.back());
    n.text = StoredNumber(n.text, site, n.type);
    CheckSiteNumberForm(site, n.option, n.type, given.back(), n.text);
    if (n.text.empty())
      throw std::runtime_error(
          HostText("Host_NumberEmptyByRules", {HostText(n.words), given.back().typed, std::to_string(site)}));
  }
  DataSession session(options.BaseDirectory(), UserOption(options));
  if (!session.SiteExists(site))
    throw std::runtime_error(HostText("Host_NoSiteNumberedSee", {std::to_string(site)}));
  // The base's own column length.
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    if (!given[i].folded.empty()) CheckNumberText(&session, numbers[i].option, numbers[i].column, given[i]);
  }
  PausePoint("case-add-checking");
  // From the check to the insert no other host checks or stores these numbers.
  const NumberHoldTexts texts = NumberHoldTexts::Current();
  std::vector<HeldNumber> held;
  for (const Number& n : numbers) {
    if (!n.text.empty()) held.push_back(NumberToHold(site, n.type, n.text, texts));
  }
  const korm::dal::DBHelperPtr caseDatabase = session.Bll().CaseInfoDB();
  CaseNumberHold hold(caseDatabase ? caseDatabase->Database() : nullptr, site, held, texts);
  const std::optional<IPNOTypeEnum> numberedFrom = NumberedFrom(site);
  for (const Number& n : numbers) {
    if (n.text.empty()) continue;
    // The duplicate rule of the result lists, on the number as stored.
    std::shared_ptr<CaseInfo> existing;
    int32_t met = 0;
    try {
      // A case table another session holds so that it cannot be read is
      // waited for a moment only, as its write is, and named.
      met = session.Bll().CheckIPExist(n.text, site, ireSkip, existing, n.type, intCreate);
    } catch (const com::ComError& e) {
      if (e.Number() != db::kErrLockWait) throw;
      throw std::runtime_error(HostText("Host_CaseTableHeldNotAdded", {HeldTableWords(e)}));
    }
    if (met == ireSkip && existing)
      throw std::runtime_error(HostText("Host_SiteHasCaseWith", {std::to_string(site), HostText(n.words),
                                                                  StoredNumberMet(*existing, n, numberedFrom),
                                                                  existing->ID(), existing->ID()}));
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
  try {
    // The case table another session holds (a table lock, the global read
    // lock, an ALTER TABLE waiting) is waited for a moment only, and named.
    model->Save();
  } catch (const com::ComError& e) {
    if (e.Number() != db::kErrLockWait) throw;
    throw std::runtime_error(HostText("Host_CaseTableHeldNotAdded", {HeldTableWords(e)}));
  }
  hold.Commit();
  out << model->ID() << "\n";
  // The case is stored: an output that cannot take its ID must not hide it.
  if (!OutputWritten(out)) {
    err << HostText("Host_CommandSays", {"case add", HostText("Host_CaseAddedUntold", {model->ID()})}) << "\n";
    return 1;
  }
  // Stored all the same: the login may come later, before the download.
  if (const std::string login = MissingLoginProblem(*LoadSite(session, site), site); !login.empty())
    err << HostText("Host_WarningSays", {"case add", login}) << "\n";
  return 0;
}

}  // namespace brivo::host
