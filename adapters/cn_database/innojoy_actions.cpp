/*
 * Turns a case's address into JSON action bodies, posts them to one interface page and reads the
 * answers. ReadReply parses whatever reply the thread's g_Http holds, so it belongs directly after
 * the request it is meant for. From a search reply, FirstRecord picks the record and GetJsonField
 * its texts; missing structure raises, while a missing field reads as empty.
 */
#include "adapters/cn_database/innojoy_actions.h"

#include "adapters/frame/case_objects.h"
#include "engine/adapter_runtime.h"
#include "engine/runtime/content_coding.h"
#include "platform/com/collection.h"

namespace brivo::adapters::innojoy {
namespace mc = modCommon;

namespace {

std::string Item(const com::Dictionary& dic, std::string_view key) {
  const com::Variant* value = dic.Find(com::Variant(std::string(key)));
  return value ? value->ToString() : std::string();
}

// The value under key of an object, which must be there.
const com::Variant& Member(const com::Dictionary& dic, std::string_view key) {
  const com::Variant* value = dic.Find(com::Variant(std::string(key)));
  if (!value) com::Raise(com::kErrObjectNotSet, std::string(kClassName), "No \"" + std::string(key) + "\" in the reply");
  return *value;
}

// A value of another class raises a type mismatch here, so callers never get a null pointer and
// can dereference the result at once.
template <class T>
std::shared_ptr<T> As(const com::Variant& value, std::string_view what) {
  auto object = std::dynamic_pointer_cast<T>(value.ToObject());
  if (!object) com::Raise(com::kErrTypeMismatch, std::string(kClassName), std::string(what) + " is no object");
  return object;
}

}  // namespace

CaseKeys ReadCaseKeys() {
  // An address "dn=X1&db=fmzl" gives dn X1 and db fmzl. A key that is absent is no error, so later
  // bodies carry an empty value for it.
  const com::DictionaryRef dic = ThreadCommon().StringToDic(ThreadCase().URL(), "&", "=");
  if (!dic) com::Raise(com::kErrObjectNotSet, std::string(kClassName), "The case has no address");
  return {Item(*dic, "dn"), Item(*dic, "db")};
}

std::string CaseAddress(const std::string& dn, const std::string& db) {
  const com::DictionaryRef dic = com::Dictionary::Create();
  dic->Add(com::Variant("dn"), com::Variant(dn));
  dic->Add(com::Variant("db"), com::Variant(db));
  return ThreadCommon().DicToString(dic.get(), "&", "=");
}

std::string SearchBody(const CaseKeys& k) {
  return R"({"requestModule":"PatentSearch","userId":"-1","patentSearchConfig":{"Query":"DN=)" + k.dn +
         R"(","Database":")" + k.db + R"(","PageSize":1,"Action":"Search"}})";
}

std::string FullTextBody(const CaseKeys& k) {
  return R"({"requestModule":"PatentSearch","patentSearchConfig":{"Query":"DN=)" + k.dn + R"(","Database":")" +
         k.db + R"(","PageSize":1,"RecordIndex":0,"Action":"loadFullText"}})";
}

std::string LegalBody(const CaseKeys& k) {
  // The document number goes in twice, and the query holds it bare, without the "DN=" that the
  // search and full-text queries put before it.
  return R"({"requestModule":"PatentSearch","userId":"","patentSearchConfig":{"Action":"loadLegal","Query":")" +
         k.dn + R"(","DocumentNo":")" + k.dn + R"("}})";
}

std::string FamilyBody(const std::string& pnm) {
  return R"({"requestModule":"PatentSearch","userId":"","patentSearchConfig":{"Action":"loadFamily","Query":")" +
         pnm + R"("}})";
}

std::string RelationBody(const CaseKeys& k) {
  return R"({"requestModule":"PatentSearch","patentSearchConfig":{"DocumentNo":")" + k.dn +
         R"(","Page":1,"Action":"LoadRelation"}})";
}

std::string DownloadBody(const CaseKeys& k) {
  return R"({"requestModule":"PatentSearch","userId":"","patentSearchConfig":{"Database":")" + k.db +
         R"(","Action":"DownloadPatent","DownloadDocumentNo":")" + k.dn + R"("}})";
}

std::string InterfaceAddress() { return ServerRoot() + "client/interface.aspx"; }

bool SendAction(const std::string& body, const com::Dictionary* headers) {
  return mc::GetHtmlPage(InterfaceAddress(), "POST", body, "", false, headers, false);
}

com::DictionaryRef ReadReply() {
  const auto& http = ThreadAdapterState().g_Http;
  if (!http) com::Raise(com::kErrObjectNotSet, "g_Http");
  const std::string text = modGZip::ReplyText(*http);
  const com::ObjectRef parsed = modJSON::ParseJSON(text);
  // Malformed JSON shows in the parser's error list. Valid JSON whose top level is not an object,
  // such as an array, fails the cast below and also gives none.
  if (!modJSON::GetParseErrors().empty()) return nullptr;
  return std::dynamic_pointer_cast<com::Dictionary>(parsed);
}

com::DictionaryRef FirstRecord(const com::Dictionary* reply) {
  if (!reply) com::Raise(com::kErrObjectNotSet, std::string(kClassName), "No search reply");
  const auto option = As<com::Dictionary>(Member(*reply, "Option"), "Option");
  const auto list = As<com::Collection>(Member(*option, "PatentList"), "PatentList");
  // Item counts from 1, so an empty list is caught before its first entry is read.
  if (list->Count() == 0) com::Raise(com::kErrSubscriptOutOfRange, std::string(kClassName), "PatentList is empty");
  return As<com::Dictionary>(list->Item(1), "The first record");
}

std::string GetJsonField(const com::Dictionary* record, std::string_view key, int32_t dateFlag) {
  if (!record) com::Raise(com::kErrObjectNotSet, std::string(kClassName), "No record");
  const com::Variant* value = record->Find(com::Variant(std::string(key)));
  // Null and empty values leave before the date conversion, so FormatDate is called only for a
  // value that is there.
  if (!value || value->IsNull() || value->IsEmpty()) return {};
  const std::string text = value->ToString();
  return dateFlag == 1 ? mc::FormatDate(text, 0) : text;
}

}  // namespace brivo::adapters::innojoy
