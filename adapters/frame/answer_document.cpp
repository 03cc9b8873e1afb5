#include "adapters/frame/answer_document.h"

#include <memory>
#include <utility>

#include "adapters/frame/case_objects.h"
#include "bll/patent_number.h"
#include "engine/runtime/filled_text.h"
#include "platform/text/number_fold.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {

namespace {

constexpr const char* kRefusedEnglish =
    "The site answered for %s, another document than the case's %s; nothing of the answer was stored.";

const std::string& NumberOf(const CaseNumbers& n, IPNOTypeEnum type) {
  switch (type) {
    case IPNOTypeEnum::IntAppNO: return n.AppNO;
    case IPNOTypeEnum::IntPubNO: return n.PubNO;
    case IPNOTypeEnum::intRegNO: return n.RegNO;
    default: return n.IPNO;
  }
}

// Whether the two numbers of one type name two documents by the site's grammar.
bool NameTwoDocuments(const std::string& ofCase, const std::string& answered, int32_t site, IPNOTypeEnum type) {
  if (text::Utf16Length(ofCase) < 2 || text::Utf16Length(answered) < 2) return false;
  const auto kind = NumberKindOf(site, ToInt(type));
  if (!kind) return false;
  const auto a = ReadPatentNumber(*kind, text::FoldNumber(ofCase));
  const auto b = ReadPatentNumber(*kind, text::FoldNumber(answered));
  if (!a || !b || SameDocument(a->patent, b->patent)) return false;
  const std::string_view numberA = NumberOfKey(a->patent);
  const std::string_view numberB = NumberOfKey(b->patent);
  if (*kind == NumberKind::kChinesePublication) return numberA == numberB;
  return numberA.size() == numberB.size();
}

struct Hold {
  std::string className;
  std::vector<std::string> values;
};
thread_local std::optional<Hold> t_hold;

}  // namespace

CaseNumbers NumbersOf(const CaseInfo& c) { return {c.AppNO(), c.PubNO(), c.RegNO(), c.IPNO()}; }

std::optional<OtherDocument> AnotherDocument(const CaseNumbers& ofCase, const CaseNumbers& answer, int32_t site) {
  const std::optional<IPNOTypeEnum> numberedFrom = NumberedFrom(site);
  for (const IPNOTypeEnum type : {IPNOTypeEnum::IntAppNO, IPNOTypeEnum::IntPubNO, IPNOTypeEnum::intRegNO}) {
    std::string own = NumberOf(ofCase, type);
    if (own.empty() && numberedFrom == type) own = ofCase.IPNO;
    const std::string& answered = NumberOf(answer, type);
    if (NameTwoDocuments(own, answered, site, type)) return OtherDocument{own, answered};
  }
  return std::nullopt;
}

bool AnswerNamesTheCase(const CaseNumbers& answer, std::string_view member, std::string_view className) {
  AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  const auto other = AnotherDocument(NumbersOf(c), answer, s.g_lngSite);
  if (!other) return true;
  const std::string text = runtime::FilledText(s.Err_AnswerAnotherDocument, kRefusedEnglish,
                                               {com::Variant(other->answered), com::Variant(other->ofCase)});
  c.SetErrInfo(c.ErrInfo() + text + "\r\n");
  s.g_bAnswerRefused = true;
  if (s.g_Common) runtime::Log(s.g_Common->GetErrString1(text + ";ID:" + c.ID(), member, className));
  return false;
}

HeldCase::HeldCase(std::string_view className) {
  // Without a case the member raises its own error; there is nothing to hold.
  const std::shared_ptr<CaseInfo>& c = ThreadAdapterState().g_CaseInfo;
  if (!c) return;
  Hold hold{std::string(className), {}};
  for (int32_t i = 0; i < c->ColumnTable().Count(); ++i) hold.values.push_back(c->ColumnValue(i));
  t_hold = std::move(hold);
}

HeldCase::~HeldCase() { t_hold.reset(); }

bool PageNamesTheCase() {
  if (!t_hold) return true;
  CaseInfo& c = ThreadCase();
  const CaseNumbers answer = NumbersOf(c);
  // The page's numbers against the case's as they were held.
  const auto held = [&](CaseInfo::Column column) { return t_hold->values[static_cast<size_t>(column)]; };
  const CaseNumbers ofCase{held(CaseInfo::Column::AppNO), held(CaseInfo::Column::PubNO),
                           held(CaseInfo::Column::RegNO), held(CaseInfo::Column::IPNO)};
  if (!AnotherDocument(ofCase, answer, ThreadAdapterState().g_lngSite)) return true;
  for (int32_t i = 0; i < c.ColumnTable().Count(); ++i) c.SetColumnValue(i, t_hold->values[static_cast<size_t>(i)]);
  return AnswerNamesTheCase(answer, "DownBasicInf", t_hold->className);
}

}  // namespace brivo::adapters
