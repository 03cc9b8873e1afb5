#include "host/case_number_hold.h"

#include <iterator>
#include <stdexcept>

#include "bll/bll_main.h"
#include "bll/enums.h"
#include "bll/patent_number.h"
#include "host/database_lock.h"
#include "host/host_texts.h"
#include "platform/com/error.h"
#include "platform/text/number_fold.h"

namespace brivo::host {
namespace {

// Long enough for another host's check and insert, short of the
// statement time-out of a server session.
constexpr int kWaitSeconds = 20;

// The column of each kind of number, in IPNOTypeEnum order, with the id of
// its name.
struct Kind {
  IPNOTypeEnum type;
  const char* column;
  const char* words;
};
constexpr Kind kKinds[] = {{IPNOTypeEnum::intIPNO, "IPNO", "Host_WordsIPNO"},
                           {IPNOTypeEnum::IntAppNO, "AppNO", "Host_WordsAppNO"},
                           {IPNOTypeEnum::IntPubNO, "PubNO", "Host_WordsPubNO"},
                           {IPNOTypeEnum::intRegNO, "RegNO", "Host_WordsRegNO"}};

}  // namespace

NumberHoldTexts NumberHoldTexts::Current() {
  NumberHoldTexts texts{HostText("Host_CannotHoldNumber"), HostText("Host_NumberBeingStored"), {}};
  for (const Kind& kind : kKinds) texts.words.push_back(HostText(kind.words));
  return texts;
}

HeldNumber NumberToHold(int32_t site, int32_t type, const std::string& number, const NumberHoldTexts& texts) {
  // Every document of one number waits for the others: a number stored
  // without its kind code meets each of them.
  HeldNumber held{"", "", number,
                  std::string(NumberOfKey(clsBllMain::PatentKey(::text::FoldNumber(number), site, type)))};
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    if (ToInt(kKinds[i].type) != type) continue;
    held.column = kKinds[i].column;
    if (i < texts.words.size()) held.words = texts.words[i];
  }
  // A case's own number and the number it is numbered from name one
  // patent, so both are held by one name.
  const std::optional<IPNOTypeEnum> numberedFrom = NumberedFrom(site);
  if (numberedFrom && type == ToInt(*numberedFrom)) held.column = "IPNO";
  return held;
}

CaseNumberHold::CaseNumberHold(const korm::dal::RelationalDatabaseRef& database, int32_t site,
                               const std::vector<HeldNumber>& numbers, const NumberHoldTexts& texts)
    : database_(database) {
  if (!database_ || numbers.empty()) return;
  if (database_->IsFileDatabase()) {
    open_.emplace(database_);
    began_ = database_->BeginTrans();
    return;
  }
  std::vector<std::string> keys;
  for (const HeldNumber& n : numbers)
    keys.push_back("number\n" + std::to_string(site) + "\n" + n.column + "\n" + n.key);
  ServerKeyLocks locks;
  try {
    locks = HoldServerKeys(*database_, keys, kWaitSeconds);
  } catch (const com::ComError& e) {
    const HeldNumber& first = numbers.front();
    throw std::runtime_error(
        FillText(texts.cannotHold, {first.words, first.number, std::to_string(site), e.Description()}));
  }
  serverSession_ = std::move(locks.session);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != locks.busy) continue;
    throw std::runtime_error(FillText(texts.beingStored, {numbers[i].words, numbers[i].number, std::to_string(site),
                                                          locks.where, std::to_string(kWaitSeconds)}));
  }
}

CaseNumberHold::~CaseNumberHold() {
  try {
    if (began_) database_->Rollback(began_);
  } catch (...) {  // the session is closed then, which ends the transaction anyway
  }
}

void CaseNumberHold::Commit() {
  if (began_) database_->Commit(began_);
}

}  // namespace brivo::host
