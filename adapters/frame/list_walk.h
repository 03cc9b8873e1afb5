#pragma once
// The result-list walks every list walker of every site follows. One call
// walks the page the host's browser shows: it stores each listed case
// through the duplicate rule, reports the IDs to download and, when asked,
// clicks the next-page control after the site's page interval. A site gives
// only its data and small hooks (ResultListSite, DetailSite); the steps,
// their error trap and the pacing are here.
//
// Hooks marked "browser thread" run inside a HostPage read, on the thread
// that owns the page; they touch nothing of the adapter thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/frame/host_page.h"
#include "bll/entities/case_info.h"
#include "platform/html/document.h"

namespace brivo::adapters {

// The pacing of one walker of one adapter object, kept from page to page.
struct WalkPacing {
  int32_t lngTimeBegin = 0;  // tick count of the last click; 0 before the first
  int32_t lngTimeEnd = 0;    // the wait worked out before the last click
  // Pages clicked on in a row for one query, against the page bound.
  std::string query;
  int32_t pages = 0;
};

// One listed case while its columns are written (adapter thread).
struct ListedRow {
  const HostPage& page;
  html::Node row;      // a handle: read it inside page.Read
  std::string number;  // the row's number as the page shows it
  CaseInfo& tmpP;
  // Set by a link test: the row has no target, is not saved, and the row
  // walk ends with the list failed.
  bool noTarget = false;
};

// One column of a listed case, written under the walk's trap: a step that
// fails writes nothing and the row is still saved.
using RowStep = std::function<void(ListedRow&)>;

struct ResultListSite {
  std::string_view className;
  std::string_view procedure = "GetIPList_ResultList";
  // First words of the log line of a page without the list.
  std::string_view notFoundText = "objTable Is Nothing";
  // For a site with more than one reason for a page without the list: the
  // text of the page just looked at, in place of notFoundText. Optional.
  std::function<std::string()> notFoundTextOf;
  // Names in the debug lines: "<class>:Before <anchor>.Click:..." and
  // "<class>:<sleep>:Sleep"; the sleep label is the procedure when empty.
  std::string_view anchorLabel = "Alink";
  std::string_view sleepLabel;

  // Browser thread: the result table or container; none when the page has no list.
  std::function<std::optional<html::Node>(const html::Document&)> findList;
  // Browser thread: whether the list found can be walked (step L4); one that
  // cannot goes on at the report without a log line and without IDs, as a
  // grid without its key column. Optional: every list found is walked.
  std::function<bool(const html::Node& list)> takeList;
  // Work done once per page after the list is found (adapter thread); optional.
  std::function<void(const HostPage&)> preparePage;
  // Browser thread: the data row of the given index (0 first), none after the last.
  std::function<std::optional<html::Node>(const html::Document&, const html::Node& list, int32_t index)> rowAt;
  // Browser thread: the row's number text.
  std::function<std::string(const html::Node& row)> number;
  // The duplicate-check key of a number; the number itself when unset.
  std::function<std::string(const std::string& number)> keyOf;
  // A row whose number this answers True for is passed over: no duplicate
  // check, no failure, no log line. Optional.
  std::function<bool(const std::string& number)> passOver;
  int32_t keyType = 0;  // IPNOTypeEnum of the key
  // A row whose key is empty ends the rows with the list failed, before its
  // duplicate check.
  bool emptyKeyFails = false;
  // The columns of a new or updated case, in the site's order.
  std::vector<RowStep> columns;
  // Browser thread: how many rows the page says it lists ("Hits 1 through
  // 50"); none when it says nothing. A walk that runs out of rows before
  // that many says so (the log, and the host through TakeRowsShort).
  // Optional.
  std::function<std::optional<int32_t>(const html::Document&)> announcedRows;
  // Browser thread: the next-page control; none on the last page.
  std::function<std::optional<html::Node>(const html::Document&)> nextControl;
  // Browser thread, after the pacing wait: the element clicked for the
  // control, once the page is made ready for it (a page box given the next
  // number); none means no click. Optional: the control itself is clicked.
  std::function<std::optional<html::Node>(const html::Node& control)> clickTarget;
  // The host pages on by its own command (GoNextPage); nextControl is not read.
  bool nextByHostCommand = false;
  // A row that is not stored marks the page failed: no click follows.
  bool markRowFailures = false;
  // The log line of such a row: "<now> <class><failedRowText><number>", or
  // the row's key in place of its number with failedRowNamesKey.
  std::string_view failedRowText = ":Save List Item Failed, strTemp: ";
  bool failedRowNamesKey = false;
  // What the line names instead, from the row's number text (adapter
  // thread); optional.
  std::function<std::string(const std::string& number)> failedRowName;
};

// Steps L1 to L16 with the error trap E1 to E4.
void WalkResultList(const ResultListSite& site, WalkPacing& pacing);

struct DetailSite {
  std::string_view className;
  std::string_view procedure = "GetIPList_Detail";
  // Browser thread: the page's number text.
  std::function<std::string(const html::Document&)> number;
  // Browser thread, instead of number for a site that reads it before the
  // walk starts: none leaves the page failed, with nothing stored or reported.
  std::function<std::optional<std::string>(const html::Document&)> numberFirst;
  std::function<std::string(const std::string& number)> keyOf;
  int32_t keyType = 0;
  // An empty key leaves the page failed, with nothing stored.
  bool emptyKeyFails = false;
  // First words of the log line when numberFirst finds no number; no line
  // when empty.
  std::string_view notFoundText;
  // The node of ListedRow is the document element; a link test that finds
  // no target fails the page.
  std::vector<RowStep> columns;
};

// Steps D1 to D7 with the same trap.
void WalkDetail(const DetailSite& site);

// A result list the host shows in its own grid (HostGrid) and pages on by
// its next-page command. Every row goes to the duplicate check, an empty
// key too; a row that is not stored marks the page failed, is logged, and
// no next page follows.
struct GridSite {
  std::string_view className;
  std::string_view procedure = "GetIPList_ResultList";
  std::string_view sleepLabel;
  // The headers of the cells a row hands to the hooks, in this order.
  std::vector<std::string> columns;
  std::function<std::string(const std::vector<std::string>& cells)> keyOf;
  int32_t keyType = 0;
  // The columns of a new or updated case.
  std::function<void(CaseInfo& tmpP, const std::string& key, const std::vector<std::string>& cells)> fill;
  // What the log line of a row that was not stored names: "AppNO:..., PubNO:...".
  std::function<std::string(const std::vector<std::string>& cells)> failedRowText;
};

// The grid's rows with the trap and pacing of the result-list walk.
void WalkGrid(const GridSite& site, WalkPacing& pacing);

// The page bound of the walks: the setting ListPageBound, 1000 when unset.
int32_t ListPageBound();

// The rows the walked page announced and the fewer the walk read there,
// since the last call on this thread (then cleared); {0, 0} when every page
// gave what it announced.
std::pair<int32_t, int32_t> TakeRowsShort();

}  // namespace brivo::adapters
