#include "adapters/us_commonwealth/us_fulltext_site.h"

#include "bll/bll_main.h"
#include "bll/entities/case_info.h"

namespace brivo::adapters {

namespace {

constexpr HostSetting kUSImageServer{"USImageServer", ""};

const UsSite kGranted{
    "clsUS_PATFTServer",
    30,
    kUSPatFTServer,
    2,
    1,
    3,
    "/netacgi/nph-Parser?Sect1=PTO2&Sect2=HITOFF&u=%2Fnetahtml%2FPTO%2Fsearch-adv.htm&r=0&p=1&f=S&l=50&Query="
    "FMID%2FXXXXXXXX&d=PALL",
    1,
    "<TITLE>Patent Database Search Results",
    ".piw?Docid",
};

const UsSite kApplications{
    "clsUS_APPFTServer",
    31,
    kUSAppFTServer,
    1,
    2,
    2,
    "/netacgi/nph-Parser?Sect1=PTO2&Sect2=HITOFF&u=%2Fnetahtml%2FPTO%2Fsearch-adv.html&r=0&p=1&f=S&l=50&Query="
    "FMID%2FXXXXXXXX&d=PG01",
    0,
    "<TITLE>Published Applications Database Search Results",
    ".aiw?Docid",
};

}  // namespace

const UsSite& UsSiteOf(UsDatabase database) { return Granted(database) ? kGranted : kApplications; }

std::optional<html::Node> UsTable(const html::Document& d, int32_t index) {
  return d.GetElementsByTagName("TABLE").Item(index);
}

std::string UsNumberQuery(UsDatabase database, const std::string& number) {
  CaseInfo scratch;
  scratch.SetSiteID(std::to_string(UsSiteOf(database).site));
  if (Granted(database)) {
    scratch.SetRegNO(number);
  } else {
    scratch.SetPubNO(number);
  }
  return clsBllMain::GetIPUrl(scratch, scratch.SiteID());
}

std::string OnImageServer(const std::string& url) {
  const std::string server = CaseServer(kUSImageServer);
  if (server.empty()) return url;
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const auto path = url.find('/', scheme + 3);
  return server + (path == std::string::npos ? std::string("/") : url.substr(path));
}

}  // namespace brivo::adapters
