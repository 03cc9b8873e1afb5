#include "adapters/frame/list_walk.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <tuple>
#include <utility>

#include "adapters/frame/bound_setting.h"
#include "adapters/frame/list_held_table.h"
#include "adapters/frame/work_item.h"
#include "bll/case_hosts.h"
#include "common/clock.h"
#include "engine/adapter_runtime.h"
#include "engine/runtime/held_rows.h"
#include "engine/runtime/listed_case_holds.h"
#include "platform/apartment/thread_id.h"
#include "platform/db/errors.h"
#include "platform/text/number_fold.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr HostSetting kListPageBound{"ListPageBound", "1000"};

// Error 70 met while the host's page was read: the walk reports what it
// collected and ends without a click.
struct PageDenied {};
// A single page whose number, read first, is not there.
struct NoNumber {};
// The duplicate check met the case table held by another database session
// (for writing, or an ALTER TABLE waiting for it) past the short wait: the
// page ends before its next row, which would wait for it again. So does
// another table the check or the save met held (the case's links): table
// names it, empty for the case table.
struct TableHeld {
  std::string table;
};

// The walker's one trap over each of its operations.
class WalkTrap {
 public:
  WalkTrap(std::string_view className, std::string_view procedure) : class_(className), procedure_(procedure) {}

  // Runs f; an error is logged, turns g_ret 1 into 0 and gives False, and
  // error 70 ends the page (PageDenied).
  template <class F>
  bool operator()(F&& f) const {
    try {
      f();
      return true;
    } catch (const com::ComError& e) {
      Failed(e);
    } catch (const std::exception& e) {
      Failed(com::ComError(com::kObjectErrorBase, std::string(class_), e.what()));
    }
    return false;
  }

 private:
  void Failed(const com::ComError& e) const {
    AdapterState& s = ThreadAdapterState();
    if (s.g_ret == wtGetIPList) s.g_ret = 0;
    runtime::Log(runtime::ErrText(e, procedure_, class_));
    if (e.Number() == com::kErrPermissionDenied) throw PageDenied{};
  }

  std::string_view class_;
  std::string_view procedure_;
};

std::string SiteID() {
  const auto& site = ThreadAdapterState().g_Site;
  return site ? site->ID() : std::string();
}

// The key column of a filled case in the form the duplicate rule compares
// (a row's number may carry a no-break space or full-width letters), so the
// next list finds the case stored.
void FoldKeyColumn(CaseInfo& tmpP, int32_t keyType) {
  switch (static_cast<IPNOTypeEnum>(keyType)) {
    case IPNOTypeEnum::intIPNO: tmpP.SetIPNO(text::FoldNumber(tmpP.IPNO())); break;
    case IPNOTypeEnum::IntAppNO: tmpP.SetAppNO(text::FoldNumber(tmpP.AppNO())); break;
    case IPNOTypeEnum::IntPubNO: tmpP.SetPubNO(text::FoldNumber(tmpP.PubNO())); break;
    case IPNOTypeEnum::intRegNO: tmpP.SetRegNO(text::FoldNumber(tmpP.RegNO())); break;
  }
}

// The duplicate rule for one key: a new or updated case is filled, then
// saved to dic; a skipped one is saved as skipped. fill answers False for a
// row without a target: nothing is saved and the answer is False. The case
// is held for the run before it is written; one another run holds is left
// as it is (neither written nor fetched). A new case is inserted under the
// hold of its number, checked again there: when another host stored the
// number since the first check, the row is taken again as that case.
bool StoreByKey(const WalkTrap& trap, const std::string& key, int32_t keyType,
                const std::function<bool(CaseInfo&)>& fill, com::Dictionary& dic, int32_t& result) {
  AdapterState& s = ThreadAdapterState();
  const ListedCaseHolds holds = CurrentListedCaseHolds();
  const auto check = [&](std::shared_ptr<CaseInfo>& found) {
    return trap([&] {
      if (!s.g_Bll) com::Raise(com::kErrObjectNotSet, "g_Bll");
      try {
        result = s.g_Bll->CheckIPExist(key, com::Variant(SiteID()).ToInt32(),
                                       clsBllMain::GetSkipExist(s.g_lngWorkType), found, keyType,
                                       clsBllMain::GetSameInOtherSite(s.g_lngWorkType));
      } catch (const com::ComError& e) {
        if (e.Number() == db::kErrLockWait) throw TableHeld{HeldOtherTable(e)};
        throw;
      }
    });
  };
  // A number stored by another host between the check and the hold is
  // met by the next check: twice at most.
  for (int pass = 0; pass < 2; ++pass) {
    std::shared_ptr<CaseInfo> tmpP;
    result = 0;
    if (!check(tmpP)) {
      result = 0;
      return true;
    }
    if (!tmpP) return true;
    const bool writes = result == intCreate || result == ireUpdate;
    if (!writes && tmpP->SiteID() == SiteID()) s.listedStored.push_back(tmpP->ID());
    if (writes) {
      if (!fill(*tmpP)) return false;
      FoldKeyColumn(*tmpP, keyType);
    } else if (result != ireSkip) {
      return true;
    }
    // Named before its insert, so that it is held before its first write.
    if (result == intCreate && tmpP->ID().empty() && s.g_Common) tmpP->SetID(s.g_Common->GetGUID());
    if (holds.caseHold) {
      std::string refusal;
      if (!trap([&] { refusal = holds.caseHold(tmpP->ID(), tmpP->CreatedBy()); })) {
        result = 0;
        return true;
      }
      if (!refusal.empty()) {
        // Stored, and another run's now: not this walk's row failure.
        if (result == ireUpdate) s.listedStored.push_back(tmpP->ID());
        result = ireSkip;
        return true;
      }
    }
    std::unique_ptr<NumberHold> numberHold;
    if (result == intCreate && holds.number) {
      const korm::dal::RelationalDatabaseRef database =
          s.g_CaseInfoDBHelper ? s.g_CaseInfoDBHelper->Database() : nullptr;
      std::shared_ptr<CaseInfo> now;
      const bool held = trap([&] {
        numberHold = holds.number(database, com::Variant(SiteID()).ToInt32(), keyType, key);
      });
      if (!held || !check(now)) {
        result = 0;
        return true;
      }
      if (result != intCreate) continue;
    }
    if (writes) {
      bool saved = false;
      trap([&] { saved = mc::SaveIPToDic(*tmpP, dic, result); });
      if (saved && numberHold) trap([&] { numberHold->Commit(); });
      // A table beside the case's row held (its links): every later row
      // would wait for it again.
      if (!saved) {
        if (std::string table = HeldTableOf(tmpP->ID()); !table.empty()) throw TableHeld{std::move(table)};
      }
    } else {
      trap([&] { mc::SaveIPToDic(*tmpP, dic, ireSkip); });
    }
    return true;
  }
  result = 0;
  return true;
}

// Stores one listed case through the duplicate rule, its columns each under
// the trap; the rows of the list and the single page share it. Returns
// False when the row has no target.
bool StoreListed(const WalkTrap& trap, const HostPage& page, const html::Node& node, const std::string& number,
                 const std::function<std::string(const std::string&)>& keyOf, int32_t keyType,
                 const std::vector<RowStep>& columns, com::Dictionary& dic, int32_t& result) {
  const std::string key = keyOf ? keyOf(number) : number;
  const auto fill = [&](CaseInfo& tmpP) {
    ListedRow row{page, node, number, tmpP};
    for (const RowStep& step : columns) {
      trap([&] { step(row); });
      if (row.noTarget) return false;
    }
    return true;
  };
  return StoreByKey(trap, key, keyType, fill, dic, result);
}

// A row the duplicate rule neither stored nor skipped fails the page: g_ret
// becomes wtFailedGetList and "<now> <class><line>" goes to the log. True
// when the row failed.
bool MarkedRowFailure(int32_t result, std::string_view className, const std::function<std::string()>& line) {
  AdapterState& s = ThreadAdapterState();
  if (result != intCreate && result != ireSkip && result != ireUpdate) s.g_ret = wtFailedGetList;
  if (s.g_ret != wtFailedGetList) return false;
  runtime::Log(runtime::NowText() + " " + std::string(className) + line());
  return true;
}

void Report(const com::Dictionary* dic) {
  AdapterState& s = ThreadAdapterState();
  mc::ReportIPStausChanged(s.g_ret, mc::JoinDicKeys(dic), s.g_lngWorkType, "");
}

void LogWorkLine(std::string_view className, std::string_view label) {
  const AdapterState& s = ThreadAdapterState();
  LogDebugLine(std::string(className) + std::string(label) + std::to_string(s.g_lngWorkType) +
               " g_ret:" + std::to_string(s.g_ret));
}

// The wait before a click: the whole interval before the walker's first
// click, else what is left of it since the last one. The elapsed time is
// the difference of two tick counts, so a wrap of the count between two
// clicks still gives the time that passed.
int32_t WaitBeforeClick(int32_t interval, const WalkPacing& pacing) {
  if (pacing.lngTimeBegin == 0) return interval;
  const uint32_t elapsed = korm::CurrentClock().TickCount() - static_cast<uint32_t>(pacing.lngTimeBegin);
  const int64_t wait = static_cast<int64_t>(interval) - static_cast<int64_t>(elapsed);
  return static_cast<int32_t>(std::max<int64_t>(wait, std::numeric_limits<int32_t>::min()));
}

// Steps L13 to L16: the paced click on the next page.
void ClickNext(const ResultListSite& site, WalkPacing& pacing, const WalkTrap& trap, const HostPage& page,
               const com::Dictionary& dic) {
  AdapterState& s = ThreadAdapterState();
  std::optional<html::Node> next;
  if (!site.nextByHostCommand) {
    trap([&] { next = page.Read([&](const html::Document& d) { return site.nextControl(d); }); });
    if (!next) return;
  }

  if (pacing.query != s.g_strQueryOrIPID) {
    pacing.query = s.g_strQueryOrIPID;
    pacing.pages = 0;
  }
  // The bound counts the pages read for the query, the first one too.
  const int32_t bound = ListPageBound();
  if (pacing.pages + 1 >= bound) {
    s.listBoundReached = bound;
    runtime::Log(runtime::NowText() + std::string(site.className) + ":" + std::string(site.procedure) +
                 ":Page bound reached:" + std::to_string(bound) + ";QueryID:" + s.g_strQueryOrIPID);
    return;
  }

  const std::string interval = s.g_Site ? s.g_Site->PageInterval() : std::string();
  if (!interval.empty()) {
    trap([&] {
      pacing.lngTimeEnd = WaitBeforeClick(com::Variant(interval).ToInt32(), pacing);
      if (pacing.lngTimeEnd <= 0) return;
      korm::CurrentClock().Sleep(std::chrono::milliseconds(pacing.lngTimeEnd));
      const std::string_view label = site.sleepLabel.empty() ? site.procedure : site.sleepLabel;
      LogDebugLine(std::to_string(apt::CurrentThreadId()) + std::string(site.className) + ":" + std::string(label) +
                   ":Sleep" + std::to_string(pacing.lngTimeEnd));
    });
  }
  LogDebugLine(std::string(site.className) + ":Alink.Click dic.Count:" + std::to_string(dic.Count()) +
               ", g_Site.PageInterval:" + interval + ", lngTimeBegin:" + std::to_string(pacing.lngTimeBegin) +
               ", lngTimeEnd:" + std::to_string(pacing.lngTimeEnd));
  pacing.lngTimeBegin = static_cast<int32_t>(korm::CurrentClock().TickCount());
  ++pacing.pages;
  trap([&] {
    if (site.nextByHostCommand) {
      page.GoNextPage();
    } else if (site.clickTarget) {
      const auto target = page.Read([&](const html::Document&) { return site.clickTarget(*next); });
      if (target) page.Click(*target);
    } else {
      page.Click(*next);
    }
  });
}

// The rows a page announced and the fewer its walk found, until the host
// takes them; the walks and the host's asking run on the adapter's thread.
thread_local std::pair<int32_t, int32_t> t_rowsShort{0, 0};

// A page that announces more rows than the walk found in it lost rows to
// its markup: said in the log and to the host, never passed over.
void CheckAnnouncedRows(const ResultListSite& site, const WalkTrap& trap, const HostPage& page, int32_t rowsFound) {
  if (!site.announcedRows) return;
  std::optional<int32_t> announced;
  trap([&] { announced = page.Read([&](const html::Document& d) { return site.announcedRows(d); }); });
  if (!announced || rowsFound >= *announced) return;
  const AdapterState& s = ThreadAdapterState();
  t_rowsShort = {*announced, rowsFound};
  runtime::Log(runtime::NowText() + " " + std::string(site.className) + ":" + std::string(site.procedure) +
               ":Rows read:" + std::to_string(rowsFound) + " of " + std::to_string(*announced) +
               " the page announces;QueryID:" + s.g_strQueryOrIPID);
}

// Steps L4 to L8: the rows of a list that was found and taken.
void WalkRows(const ResultListSite& site, const WalkTrap& trap, const HostPage& page, const html::Node& list,
              com::DictionaryRef& dic) {
  AdapterState& s = ThreadAdapterState();
  s.g_ret = wtGetIPList;
  dic = com::Dictionary::Create();
  bool pageFailed = false;
  int32_t rowsFound = 0;
  bool ranOut = false;  // the rows ended with the list, not with a failure
  for (int32_t index = 0;; ++index) {
    std::optional<html::Node> row;
    // A row that cannot be looked up ends the rows: the walk never reads one twice.
    if (!trap([&] { row = page.Read([&](const html::Document& d) { return site.rowAt(d, list, index); }); }))
      break;
    if (!row) {
      ranOut = true;
      break;
    }
    ++rowsFound;
    if (site.markRowFailures) s.g_ret = wtGetIPList;
    std::string number;
    const bool read = trap([&] { number = page.Read([&](const html::Document&) { return site.number(*row); }); });
    if (read && site.passOver && site.passOver(number)) continue;
    if (read && site.emptyKeyFails && (site.keyOf ? site.keyOf(number) : number).empty()) {
      s.g_ret = wtFailedGetList;
      break;
    }
    int32_t result = 0;
    if (read && !StoreListed(trap, page, *row, number, site.keyOf, site.keyType, site.columns, *dic, result)) {
      s.g_ret = wtFailedGetList;
      break;
    }
    if (!site.markRowFailures) continue;
    if (MarkedRowFailure(result, site.className, [&] {
          std::string named = number;
          if (site.failedRowName) {
            named = site.failedRowName(number);
          } else if (site.failedRowNamesKey && read && site.keyOf) {
            named = site.keyOf(number);
          }
          return std::string(site.failedRowText) + named;
        }))
      pageFailed = true;
  }
  if (pageFailed) s.g_ret = wtFailedGetList;
  if (ranOut) CheckAnnouncedRows(site, trap, page, rowsFound);
}

}  // namespace

int32_t ListPageBound() { return BoundSetting(kListPageBound); }

std::pair<int32_t, int32_t> TakeRowsShort() { return std::exchange(t_rowsShort, {0, 0}); }

void WalkResultList(const ResultListSite& site, WalkPacing& pacing) {
  AdapterState& s = ThreadAdapterState();
  const WalkTrap trap(site.className, site.procedure);
  const HostPage page(s.g_WebBrowserMain);
  s.g_ret = wtFailedGetList;
  com::DictionaryRef dic;
  try {
    std::optional<html::Node> list;
    trap([&] { list = page.Read([&](const html::Document& d) { return site.findList(d); }); });
    bool take = list.has_value();
    if (take && site.takeList) {
      take = false;
      trap([&] { take = page.Read([&](const html::Document&) { return site.takeList(*list); }); });
    }
    if (!list) {
      const auto& common = s.g_Common;
      const std::string notFound = site.notFoundTextOf ? site.notFoundTextOf() : std::string(site.notFoundText);
      if (common)
        runtime::Log(common->GetErrString1(
            notFound + ";SiteID:" + SiteID() + ";QueryID:" + s.g_strQueryOrIPID, site.procedure,
            site.className));
    } else if (take) {
      if (site.preparePage) trap([&] { site.preparePage(page); });
      WalkRows(site, trap, page, *list, dic);
    }
  } catch (const TableHeld& held) {
    s.g_ret = wtFailedGetList;
    s.listTableHeld = true;
    ListHeldTable() = held.table;
  } catch (const PageDenied&) {
    s.g_ret = wtFailedGetList;
  }
  Report(dic.get());
  if (mc::IsWorkStopped()) return;
  LogWorkLine(site.className, ":Before " + std::string(site.anchorLabel) + ".Click:g_lngWorkType");
  if (!dic || !mc::IsWorkRequested(wtAutoNextIPList) || s.g_ret == wtFailedGetList) return;
  try {
    ClickNext(site, pacing, trap, page, *dic);
  } catch (const PageDenied&) {
    // The IDs went out with the report; a page that can no longer be read
    // gets no click.
    s.g_ret = wtFailedGetList;
  }
}

void WalkDetail(const DetailSite& site) {
  AdapterState& s = ThreadAdapterState();
  const WalkTrap trap(site.className, site.procedure);
  const HostPage page(s.g_WebBrowserMain);
  s.g_ret = wtFailedGetList;
  com::DictionaryRef dic;
  try {
    std::optional<std::string> first;
    if (site.numberFirst) {
      trap([&] { first = page.Read([&](const html::Document& d) { return site.numberFirst(d); }); });
      if (!first) {
        if (!site.notFoundText.empty() && s.g_Common)
          runtime::Log(s.g_Common->GetErrString1(
              std::string(site.notFoundText) + ";SiteID:" + SiteID() + ";QueryID:" + s.g_strQueryOrIPID,
              site.procedure, site.className));
        throw NoNumber{};
      }
    }
    s.g_ret = wtGetIPList;
    dic = com::Dictionary::Create();
    std::string number;
    std::optional<html::Node> root;
    trap([&] {
      std::tie(number, root) = page.Read([&](const html::Document& d) {
        return std::make_pair(first ? *first : site.number(d), d.DocumentElement());
      });
    });
    int32_t result = 0;
    if (root && site.emptyKeyFails && (site.keyOf ? site.keyOf(number) : number).empty()) {
      s.g_ret = wtFailedGetList;
    } else if (root &&
               !StoreListed(trap, page, *root, number, site.keyOf, site.keyType, site.columns, *dic, result)) {
      s.g_ret = wtFailedGetList;
    }
  } catch (const NoNumber&) {
    // g_ret stays wtFailedGetList and there is nothing to report.
  } catch (const TableHeld& held) {
    s.g_ret = wtFailedGetList;
    s.listTableHeld = true;
    ListHeldTable() = held.table;
  } catch (const PageDenied&) {
    s.g_ret = wtFailedGetList;
  }
  Report(dic.get());
  if (mc::IsWorkStopped()) return;
  LogWorkLine(site.className, ":" + std::string(site.procedure) + ":g_lngWorkType");
}

void WalkGrid(const GridSite& site, WalkPacing& pacing) {
  AdapterState& s = ThreadAdapterState();
  const WalkTrap trap(site.className, site.procedure);
  const HostPage page(s.g_WebBrowserMain);
  s.g_ret = wtGetIPList;
  com::DictionaryRef dic = com::Dictionary::Create();
  try {
    // The shown page of the grid, read at once on the host's thread.
    std::vector<std::vector<std::string>> rows;
    trap([&] {
      rows = page.ReadGrid([&](html::HostGrid& grid) {
        std::vector<int32_t> columns;
        for (const std::string& header : site.columns) columns.push_back(grid.ColIndex(header));
        std::vector<std::vector<std::string>> cells;
        for (int32_t r = grid.FixedRows(); r < grid.Rows(); ++r) {
          std::vector<std::string>& row = cells.emplace_back();
          for (int32_t c : columns) row.push_back(grid.TextMatrix(r, c));
        }
        return cells;
      });
    });
    bool anyFailed = false;
    for (const std::vector<std::string>& cells : rows) {
      s.g_ret = wtGetIPList;
      std::string key;
      trap([&] { key = site.keyOf(cells); });
      int32_t result = 0;
      const auto fill = [&](CaseInfo& tmpP) {
        trap([&] { site.fill(tmpP, key, cells); });
        return true;
      };
      StoreByKey(trap, key, site.keyType, fill, *dic, result);
      if (MarkedRowFailure(result, site.className,
                           [&] { return ":Save List Item Failed, " + site.failedRowText(cells); }))
        anyFailed = true;
    }
    if (anyFailed) s.g_ret = wtFailedGetList;
  } catch (const TableHeld& held) {
    s.g_ret = wtFailedGetList;
    s.listTableHeld = true;
    ListHeldTable() = held.table;
  } catch (const PageDenied&) {
    s.g_ret = wtFailedGetList;
  }
  Report(dic.get());
  if (mc::IsWorkStopped()) return;
  LogWorkLine(site.className, ":Before Alink.Click:g_lngWorkType");
  if (!mc::IsWorkRequested(wtAutoNextIPList) || s.g_ret == wtFailedGetList) return;
  ResultListSite paging;
  paging.className = site.className;
  paging.procedure = site.procedure;
  paging.sleepLabel = site.sleepLabel;
  paging.nextByHostCommand = true;
  try {
    ClickNext(paging, pacing, trap, page, *dic);
  } catch (const PageDenied&) {
    s.g_ret = wtFailedGetList;
  }
}

}  // namespace brivo::adapters
