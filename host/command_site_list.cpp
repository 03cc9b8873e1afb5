// brivo site list: the sites with the numbers that case add and download take.
#include <iomanip>

#include "dal/config/row_fields.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/help_reference.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "host/text_columns.h"
#include "platform/db/read_only_files.h"
#include "platform/db/recordset.h"

namespace brivo::host {

int RunSiteList(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {"user"}, .flags = {}});
  if (options.Help()) {
    out << "Usage: brivo site list [--user ID] [--base DIR]\n"
           "Lists the sites (number and name) that 'case add --site N' and\n"
           "'download --site N' take.\n";
    out << HelpReference("site list");
    return 0;
  }
  // It only reads: a base whose Data/ it may not write is read as it stands.
  const db::ReadOnlyFiles readOnly;
  DataSession session(options.BaseDirectory(), UserOption(options));
  const auto rs = session.Default().executeQuerySql("SELECT ID, Name FROM Site ORDER BY ID");
  out << std::left << PadColumns(HostText("Host_ColumnSite"), 6) << HostText("Host_ColumnName") << "\n";
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    out << std::setw(6) << korm::dal::rowfields::Text(*rs, "ID") << korm::dal::rowfields::Text(*rs, "Name") << "\n";
  }
  return 0;
}

}  // namespace brivo::host
