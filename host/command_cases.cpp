// brivo cases: lists the stored cases through the stored case-list query.
#include <iomanip>

#include "dal/config/row_fields.h"
#include "dal/query/query.h"
#include "host/case_status.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/options.h"
#include "host/own_cases.h"
#include "platform/db/recordset.h"

namespace brivo::host {
namespace {

using korm::dal::rowfields::Text;

// The stored query of the case list (resources/defaults/<engine>/host.sql).
constexpr char kCaseListQueryID[] = "{00000000-0500-0000-0000-000000000001}";

}  // namespace

int RunCases(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {"site", "page", "user"}, .flags = {}});
  if (options.Help()) {
    out << "Usage: brivo cases [--site N] [--page N] [--user ID] [--base DIR]\n"
           "Lists the user's own cases (--user, default brivo: ID, site, numbers,\n"
           "download state) a page at a time, oldest first; --site keeps one site's.\n";
    return 0;
  }
  std::string where;
  if (const auto site = options.Value("site")) where = "SiteID = '" + std::to_string(ParseInt("site", *site)) + "'";
  const int page = options.Value("page") ? ParseInt("page", *options.Value("page")) : 1;
  if (page < 1) throw UsageError("option --page counts from 1");

  const std::string user = UserOption(options);
  DataSession session(options.BaseDirectory(), user);
  where = (where.empty() ? "" : where + " AND ") + OwnCasesCondition(session.Default(), user);
  const com::DictionaryRef queries = session.Dal().QueryDic();
  const com::Variant* item = queries ? queries->Find(com::Variant(kCaseListQueryID)) : nullptr;
  const auto query = item ? std::dynamic_pointer_cast<korm::dal::clsQuery>(item->ToObject()) : nullptr;
  if (!query) throw std::runtime_error("the database has no stored case list; it predates this program");

  std::string countSql;
  const std::string sql = query->GenerateSqlWithFilter(where, &countSql, nullptr, nullptr, false,
                                                       query->RecordsPerPage, page);
  const std::string total = session.Default().GetFirstFieldValue(countSql);
  const auto rs = session.Default().executeQuerySql(sql);
  out << std::left << std::setw(39) << "ID" << std::setw(6) << "SITE" << std::setw(20) << "APPLICATION"
      << std::setw(20) << "PUBLICATION" << std::setw(16) << "REGISTRATION" << "STATUS\n";
  int shown = 0;
  for (; rs && !rs->Eof(); rs->MoveNext(), ++shown) {
    out << std::setw(39) << Text(*rs, "ID") << std::setw(6) << Text(*rs, "SiteID") << std::setw(20)
        << Text(*rs, "AppNO") << std::setw(20) << Text(*rs, "PubNO") << std::setw(16) << Text(*rs, "RegNO")
        << StatusText(Text(*rs, "DownloadStatusID")) << "\n";
  }
  out << shown << " of " << (total.empty() ? "0" : total) << " cases";
  if (query->RecordsPerPage > 0) out << " (page " << page << ")";
  out << "\n";
  return 0;
}

}  // namespace brivo::host
