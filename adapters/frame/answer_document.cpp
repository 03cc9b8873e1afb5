#include "adapters/frame/answer_document.h"

#include <algorithm>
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

// A number as read by the grammar of kind. A case's own number may be one
// an earlier version stored in digits that alone name two documents
// ("DE202010031234"): it was stored in the office's printed order, and is
// read so.
std::optional<PatentNumber> ReadNumber(NumberKind kind, const std::string& text, bool ofCase) {
  const std::string folded = text::FoldNumber(text);
  if (auto read = ReadPatentNumber(kind, folded)) return read;
  if (!ofCase) return std::nullopt;
  const std::vector<std::string> named = DocumentsNamed(kind, folded);
  return named.empty() ? std::nullopt : ReadPatentNumber(kind, named.front());
}

// Whether the two numbers, each read by the grammar of kind, name two
// documents: a form the grammar does not read tells nothing.
bool NameTwoDocuments(const std::string& ofCase, const std::string& answered, NumberKind kind) {
  if (text::Utf16Length(ofCase) < 2 || text::Utf16Length(answered) < 2) return false;
  const auto a = ReadNumber(kind, ofCase, true);
  const auto b = ReadNumber(kind, answered, false);
  return a && b && KeysNameTwoDocuments(kind, a->patent, b->patent);
}

// The same for two numbers of one type on the site.
bool NameTwoDocuments(const std::string& ofCase, const std::string& answered, int32_t site, IPNOTypeEnum type) {
  const auto kind = NumberKindOf(site, ToInt(type));
  return kind && NameTwoDocuments(ofCase, answered, *kind);
}

// Whether the answer's publication, another than the case's, is one an
// old Chinese record holds beside it, the grant under a number of its own:
// only where the answer's application is the case's.
bool ChineseGrantOfTheApplication(const CaseNumbers& ofCase, const CaseNumbers& answer, int32_t site,
                                  IPNOTypeEnum type) {
  if (type != IPNOTypeEnum::IntPubNO || NumberKindOf(site, ToInt(type)) != NumberKind::kChinesePublication)
    return false;
  const auto kind = NumberKindOf(site, ToInt(IPNOTypeEnum::IntAppNO));
  if (!kind) return false;
  const auto a = ReadNumber(*kind, ofCase.AppNO, true);
  const auto b = ReadNumber(*kind, answer.AppNO, false);
  return a && b && SameDocument(a->patent, b->patent);
}

// The types of the document a case's own number (IPNO) names on the site:
// the type it is numbered from, and on the sites that build a case from
// the number typed or a result list's key, the publication it names
// (Google Patents' older pages also name a US grant by its patent number).
std::vector<IPNOTypeEnum> OwnNumberNames(int32_t site) {
  if (const std::optional<IPNOTypeEnum> from = NumberedFrom(site)) return {*from};
  switch (static_cast<SiteEnum>(site)) {
    case SiteEnum::GOOGLE: return {IPNOTypeEnum::IntPubNO, IPNOTypeEnum::intRegNO};
    case SiteEnum::JP_IPDL: return {IPNOTypeEnum::IntPubNO};
    case SiteEnum::WIPO: return {IPNOTypeEnum::IntPubNO};
    case SiteEnum::PATENTLENS: return {IPNOTypeEnum::IntPubNO};
    case SiteEnum::CA_CPD: return {IPNOTypeEnum::IntPubNO};
    default: return {};
  }
}

// Whether two numbers, each read by a grammar of its own, are a grant and
// a publication before grant of an office that numbers them apart: two
// documents, though no one grammar reads both.
bool GrantAndPublication(const std::string& a, NumberKind kindA, const std::string& b, NumberKind kindB) {
  const auto seriesA = SeriesOf(kindA, text::FoldNumber(a));
  const auto seriesB = SeriesOf(kindB, text::FoldNumber(b));
  return seriesA && seriesB && *seriesA != *seriesB;
}

// Whether the case's own number and the answer's number of type name two
// documents: read by the type's grammar, or where the own number is a key
// of the site's own ("JP,2005-123456,A") by the key's; the key's grammar
// reading the own number and the type's the answer's (a publication typed
// on site 250, an older page's patent number), by their series.
bool OwnNumberNamesAnother(const std::string& own, const std::string& answered, int32_t site, IPNOTypeEnum type) {
  const auto kind = NumberKindOf(site, ToInt(type));
  if (kind && ReadPatentNumber(*kind, text::FoldNumber(own))) return NameTwoDocuments(own, answered, *kind);
  const auto keyKind = NumberKindOf(site, ToInt(IPNOTypeEnum::intIPNO));
  if (!keyKind) return false;
  if (NameTwoDocuments(own, answered, *keyKind)) return true;
  return kind && GrantAndPublication(own, *keyKind, answered, *kind);
}

struct Hold {
  std::string className;
  std::vector<std::string> values;
};
thread_local std::optional<Hold> t_hold;

}  // namespace

CaseNumbers NumbersOf(const CaseInfo& c) { return {c.AppNO(), c.PubNO(), c.RegNO(), c.IPNO()}; }

std::optional<OtherDocument> AnotherDocument(const CaseNumbers& ofCase, const CaseNumbers& answer, int32_t site) {
  const std::vector<IPNOTypeEnum> ownNames = OwnNumberNames(site);
  for (const IPNOTypeEnum type : {IPNOTypeEnum::IntAppNO, IPNOTypeEnum::IntPubNO, IPNOTypeEnum::intRegNO}) {
    const std::string& answered = NumberOf(answer, type);
    const std::string& own = NumberOf(ofCase, type);
    if (!own.empty()) {
      if (NameTwoDocuments(own, answered, site, type) && !ChineseGrantOfTheApplication(ofCase, answer, site, type))
        return OtherDocument{own, answered};
      continue;
    }
    // The number the case was added by is the case's number too.
    const bool named = std::find(ownNames.begin(), ownNames.end(), type) != ownNames.end();
    if (named && OwnNumberNamesAnother(ofCase.IPNO, answered, site, type))
      return OtherDocument{ofCase.IPNO, answered};
  }
  return std::nullopt;
}

bool AnswerNamesTheCase(const CaseNumbers& answer, std::string_view member, std::string_view className) {
  const auto other = AnotherDocument(NumbersOf(ThreadCase()), answer, ThreadAdapterState().g_lngSite);
  if (!other) return true;
  RefuseAnswer(*other, member, className);
  return false;
}

void RefuseAnswer(const OtherDocument& other, std::string_view member, std::string_view className) {
  AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  const std::string text = runtime::FilledText(s.Err_AnswerAnotherDocument, kRefusedEnglish,
                                               {com::Variant(other.answered), com::Variant(other.ofCase)});
  c.SetErrInfo(c.ErrInfo() + text + "\r\n");
  s.g_bAnswerRefused = true;
  if (s.g_Common) runtime::Log(s.g_Common->GetErrString1(text + ";ID:" + c.ID(), member, className));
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
