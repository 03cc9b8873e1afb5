// brivo site set-login N: stores a site's login text (for EPO Open Patent
// Services the user's "key:secret"). The text is read from standard input
// only, so it never shows in a process list, a shell history or a log.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "adapters/frame/site_server_base.h"
#include "bll/entities/site.h"
#include "host/change_log_secrets.h"
#include "host/case_address.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/help_reference.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "host/terminal_echo.h"
#include "host/typed_text.h"
#include "platform/text/white_space.h"

namespace brivo::host {

int RunSiteSetLogin(const Args& args, std::ostream& out, std::ostream& err) {
  const Options options(args, {.valued = {"user"}, .flags = {}, .positional = true});
  if (options.Help()) {
    out << "Usage: brivo site set-login N [--base DIR]\n"
           "Reads the login of site N from standard input (one line, not echoed) and\n"
           "stores it as the site's LoginPostData in the application database.\n"
           "For EPO Open Patent Services (site 11) it is the consumer key and secret of\n"
           "your OPS account as \"key:secret\" (both parts non-empty); for CNIPR (site 5)\n"
           "your account as \"user:password\". A site without a login step of its own takes\n"
           "a login only when its LoginURL is set (the form body posted there); any other\n"
           "login is refused. For site 11 a real download then runs as:\n"
           "  brivo case add --site 11 --pub EP1234567\n"
           "  brivo download --site 11 --items basic,legal,family,citations,doc,front,picture\n";
    out << HelpReference("site set-login");
    return 0;
  }
  if (options.Positional().empty()) throw UsageError(HostText("Host_GiveSiteNumber"));
  if (options.Positional().size() > 1) throw UsageError(HostText("Host_UnexpectedArgument", {options.Positional()[1]}));
  const int site = ParseNumber(HostText("Host_TheSiteNumber"), options.Positional()[0]);

  DataSession session(options.BaseDirectory(), UserOption(options));
  const com::DictionaryRef rows = session.Default().GetPersistentObjectDic("Site", "ID=" + std::to_string(site), "ID");
  if (!rows || rows->Empty()) throw std::runtime_error(HostText("Host_NoSiteNumbered", {std::to_string(site)}));
  const auto record = std::dynamic_pointer_cast<Site>(rows->begin()->item.ToObject());
  if (!record) throw std::runtime_error(HostText("Host_SiteEntityMissing"));
  // A site's own login step reads the login in its form; without one the
  // engine posts it to the site's LoginURL, and without that nothing reads it.
  const auto adapter = SiteAdapter(site);
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(adapter.get());
  const std::optional<adapters::LoginForm> form = frame ? frame->OwnLoginForm() : std::nullopt;
  if (!form && record->LoginURL().empty()) {
    throw std::runtime_error(
        HostText("Host_SiteNoLoginStep", {std::to_string(site), record->Name(), std::to_string(site)}));
  }

  std::string login = ReadHiddenLine(err, HostText("Host_LoginPrompt", {std::to_string(site)})).value_or("");
  // Stored in the form the site's login step reads, without the white space
  // a pasted line carries around it (and around a name and its secret): a
  // tab or a no-break space there is no part of the login. What is left may
  // hold no control character.
  login = std::string(text::TrimWhiteSpace(login));
  if (form) login = form->written(login);
  CheckTypedText(login, "Host_LoginNotUtf8", "Host_LoginHoldsControl");
  if (login.empty()) throw std::runtime_error(HostText("Host_NoLoginOnInput"));
  if (form && !form->accepts(login)) {
    // The form in the run's language where the language files have the site's.
    const std::string formId = "Host_LoginForm" + std::to_string(site);
    std::string needed = HostText(formId);
    if (needed == formId) needed = std::string(form->form);
    throw std::runtime_error(HostText("Host_LoginFormNeeded", {std::to_string(site), needed}));
  }

  MaskInChangeLog(session.Default(), "Site", "LoginPostData");
  record->SetLoginPostData(login);
  record->Save();
  out << HostText("Host_LoginStored", {std::to_string(site), record->Name()}) << "\n";
  return 0;
}

}  // namespace brivo::host
