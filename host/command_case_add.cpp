// brivo case add: stores a case for a site by its numbers.
#include <memory>

#include "bll/bll_main.h"
#include "bll/entities/case_info.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/options.h"

namespace brivo::host {

int RunCaseAdd(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {"site", "app", "pub", "reg", "ipno", "user"}, .flags = {}});
  if (options.Help()) {
    out << "Usage: brivo case add --site N [--app NO] [--pub NO] [--reg NO] [--ipno NO]\n"
           "                      [--user ID] [--base DIR]\n"
           "Stores a new case for site N with its application, publication or\n"
           "registration number (at least one), normalised by the site's rules.\n"
           "--ipno is the case's own number; without it the download builds the case's\n"
           "address from the other numbers and numbers the case when it is finished.\n"
           "Prints the new case ID.\n";
    return 0;
  }
  const auto siteText = options.Value("site");
  if (!siteText) throw UsageError("option --site is required");
  const int site = ParseInt("site", *siteText);
  std::string app = options.Value("app").value_or("");
  std::string pub = options.Value("pub").value_or("");
  std::string reg = options.Value("reg").value_or("");
  std::string ipno = options.Value("ipno").value_or("");
  if (app.empty() && pub.empty() && reg.empty() && ipno.empty()) {
    throw UsageError("give at least one number: --app, --pub, --reg or --ipno");
  }

  DataSession session(options.BaseDirectory(), UserOption(options));
  if (!session.SiteExists(site)) throw std::runtime_error("no site with number " + std::to_string(site));
  clsBllMain::CheckIPNO(app, site, ToInt(IPNOTypeEnum::IntAppNO));
  clsBllMain::CheckIPNO(pub, site, ToInt(IPNOTypeEnum::IntPubNO));
  clsBllMain::CheckIPNO(reg, site, ToInt(IPNOTypeEnum::intRegNO));
  if (!ipno.empty()) clsBllMain::CheckIPNO(ipno, site, ToInt(IPNOTypeEnum::intIPNO));

  auto model = std::dynamic_pointer_cast<CaseInfo>(session.Bll().CaseInfoCM()->GenerateObj());
  if (!model) throw std::runtime_error("the case entity is not configured");
  model->SetSiteID(std::to_string(site));
  if (!ipno.empty()) model->SetIPNO(ipno);
  if (!app.empty()) model->SetAppNO(app);
  if (!pub.empty()) model->SetPubNO(pub);
  if (!reg.empty()) model->SetRegNO(reg);
  model->SetDownloadStatusID(std::to_string(ToInt(StatusEnum::Waiting)));
  model->Save();
  out << model->ID() << "\n";
  return 0;
}

}  // namespace brivo::host
