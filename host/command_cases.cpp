// brivo cases: lists the stored cases through the stored case-list query.

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "dal/config/row_fields.h"
#include "bll/enums.h"
#include "dal/query/query.h"
#include "engine/runtime/held_rows.h"
#include "host/case_status.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/database_lock.h"
#include "host/help_reference.h"
#include "host/held_table_words.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "host/own_cases.h"
#include "host/shell_word.h"
#include "host/text_columns.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/read_only_files.h"
#include "platform/db/recordset.h"

namespace brivo::host {
namespace {

using korm::dal::rowfields::Text;

// The stored query of the case list (resources/defaults/<engine>/host.sql).
constexpr char kCaseListQueryID[] = "{00000000-0500-0000-0000-000000000001}";

// Pages of total rows (the count the database gave), perPage at a time; an
// empty list is one page.
long long PageCount(const std::string& total, int perPage) {
  long long rows = 0;
  const auto [end, ec] = std::from_chars(total.data(), total.data() + total.size(), rows);
  if (ec != std::errc() || rows < 0) rows = 0;
  return std::max(1LL, (rows + perPage - 1) / perPage);
}

// The page of --page; none for a whole number too big to be any list's
// page. Other text is refused as any number option's.
std::optional<int> PageNumber(const std::string& text) {
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  int value = 0;
  if (digits && std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range)
    return std::nullopt;
  return ParseInt("page", text);
}

// The command line that shows that page: the user's own with --page changed.
std::string NextPageCommand(const Args& args, int page) {
  std::string command = "brivo cases";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--page") {
      ++i;
      continue;
    }
    if (args[i].starts_with("--page=")) continue;
    command += " " + ShellWord(args[i]);
  }
  return command + " --page " + std::to_string(page);
}

// Whether the user's lock on the database of the list is free: no run of
// the user works a case now. Told only by a server database; a look that
// fails tells nothing.
bool NoRunOfUser(DataSession& session, const std::string& user) {
  const korm::dal::RelationalDatabaseRef database = session.Default().Database();
  if (!database) return false;
  try {
    return UserLockFree(*database, user).value_or(false);
  } catch (const com::ComError&) {
  } catch (const std::runtime_error&) {
  }
  return false;
}

// A case table another session holds so that it cannot be read (for
// writing, or an ALTER TABLE waiting for it) is waited for the short wait
// a held row has, then named in words.
template <class Read>
auto ReadCaseTable(const Read& read) {
  try {
    return read();
  } catch (const com::ComError& e) {
    if (e.Number() != db::kErrLockWait) throw;
    throw std::runtime_error(HostText("Host_CaseTableHeldNotShown", {HeldTableWords(e)}));
  }
}

}  // namespace

int RunCases(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {"site", "page", "user"}, .flags = {}});
  if (options.Help()) {
    out << "Usage: brivo cases [--site N] [--page N] [--user ID] [--base DIR]\n"
           "Lists the user's own cases (--user, default brivo: ID, site, own number\n"
           "(IPNO), application, publication and registration numbers,\n"
           "download state) a page at a time, oldest first; --site keeps one site's.\n"
           "On a server database a case left downloading that no run of the user\n"
           "holds any more shows as interrupted; the next download takes it back.\n";
    out << HelpReference("cases");
    return 0;
  }
  std::string where;
  const std::optional<int> site =
      options.Value("site") ? std::optional<int>(ParseInt("site", *options.Value("site"))) : std::nullopt;
  if (site) where = "SiteID = '" + std::to_string(*site) + "'";
  const std::string pageText = options.Value("page").value_or("1");
  const std::optional<int> page = PageNumber(pageText);
  if (page && *page < 1) throw UsageError(HostText("Host_PageCountsFromOne"));

  const std::string user = UserOption(options);
  // The list only reads: a base whose Data/ it may not write is read as it stands.
  const db::ReadOnlyFiles readOnly;
  DataSession session(options.BaseDirectory(), user);
  // A mistyped site would show as a site without cases.
  if (site && !session.SiteExists(*site))
    throw std::runtime_error(HostText("Host_NoSiteNumberedSee", {std::to_string(*site)}));
  where = (where.empty() ? "" : where + " AND ") + OwnCasesCondition(session.Default(), user);
  const com::DictionaryRef queries = session.Dal().QueryDic();
  const com::Variant* item = queries ? queries->Find(com::Variant(kCaseListQueryID)) : nullptr;
  const auto query = item ? std::dynamic_pointer_cast<korm::dal::clsQuery>(item->ToObject()) : nullptr;
  if (!query) throw std::runtime_error(HostText("Host_NoStoredCaseList"));

  // The count first: the statement of a page past the last is never made,
  // so a page whose rows lie beyond any offset is refused as any other.
  std::string countSql;
  std::string countWhere = where;
  query->GenerateSqlWithFilter(countWhere, &countSql, nullptr, nullptr, false, query->RecordsPerPage, 1);
  const std::string total = ReadCaseTable([&] { return session.Default().GetFirstFieldValue(countSql); });
  const std::string count = total.empty() ? "0" : total;
  // A page past the last would show an empty page as if it were one.
  if (query->RecordsPerPage > 0) {
    const long long pages = PageCount(count, query->RecordsPerPage);
    if (!page || *page > pages) {
      throw UsageError(HostText("Host_PagePastLast", {page ? std::to_string(*page) : pageText, std::to_string(pages),
                                                      count, std::to_string(query->RecordsPerPage)}));
    }
  }
  const std::string sql = query->GenerateSqlWithFilter(where, nullptr, nullptr, nullptr, false,
                                                       query->RecordsPerPage, page.value_or(1));
  const auto rs = ReadCaseTable([&] { return session.Default().executeQuerySql(sql); });
  // A case left downloading while the user's lock is free has no run
  // working it (its run lost the server, or was killed): the next run of
  // the user takes it back.
  const std::string downloading = std::to_string(ToInt(StatusEnum::Downloading));
  bool anyDownloading = false;
  for (; rs && !rs->Eof(); rs->MoveNext()) anyDownloading = anyDownloading || Text(*rs, "DownloadStatusID") == downloading;
  if (rs && rs->RecordCount() > 0) rs->MoveFirst();
  const bool noRun = anyDownloading && NoRunOfUser(session, user);
  out << PadColumns(HostText("Host_ColumnID"), 39) << PadColumns(HostText("Host_ColumnSite"), 6)
      << PadColumns(HostText("Host_ColumnIPNO"), 20) << PadColumns(HostText("Host_ColumnApplication"), 20) << PadColumns(HostText("Host_ColumnPublication"), 20)
      << PadColumns(HostText("Host_ColumnRegistration"), 16) << HostText("Host_ColumnStatus") << "\n";
  int shown = 0;
  for (; rs && !rs->Eof(); rs->MoveNext(), ++shown) {
    out << PadColumns(Text(*rs, "ID"), 39) << PadColumns(Text(*rs, "SiteID"), 6) << PadColumns(Text(*rs, "IPNO"), 20)
        << PadColumns(Text(*rs, "AppNO"), 20)
        << PadColumns(Text(*rs, "PubNO"), 20) << PadColumns(Text(*rs, "RegNO"), 16)
        << ListedStatusText(Text(*rs, "DownloadStatusID"), noRun) << "\n";
  }
  out << HostText("Host_CasesShown", {std::to_string(shown), count});
  if (query->RecordsPerPage > 0) {
    const long long pages = PageCount(count, query->RecordsPerPage);
    out << " (" << HostText("Host_CasesPage", {std::to_string(page.value_or(1)), std::to_string(pages)});
    if (page.value_or(1) < pages)
      out << "; " << HostText("Host_CasesNextPage", {NextPageCommand(args, page.value_or(1) + 1)});
    out << ")";
  }
  out << "\n";
  return 0;
}

}  // namespace brivo::host
