#include "bll/site_proxy.h"

#include <string_view>

#include "bll/bll_state.h"
#include "platform/com/error.h"

namespace brivo {

namespace {

constexpr std::string_view kBlanks = " \r\n";

}  // namespace

bool clsSiteProxy::Init(const std::string& strVal) {
  CurIndex = -1;
  ProxyDic = nullptr;
  korm::clsCommonMain& common = RequireCommon();
  const std::string list = common.TrimChar(strVal, kBlanks);
  if (list.empty()) return false;

  auto dic = com::Dictionary::Create();
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = list.find("\r\n", start);
    const std::size_t stop = end == std::string::npos ? list.size() : end;
    const std::string line = common.TrimChar(std::string_view(list).substr(start, stop - start), kBlanks);
    if (!line.empty() && !dic->Exists(com::Variant(line))) dic->Add(com::Variant(line), com::Variant(int32_t{0}));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  if (!dic->Empty()) ProxyDic = std::move(dic);
  return false;
}

bool clsSiteProxy::FirstProxy(std::string& strIP, std::string& strPort) {
  CurIndex = -1;
  return NextProxy(strIP, strPort);
}

bool clsSiteProxy::NextProxy(std::string& strIP, std::string& strPort) {
  korm::clsCommonMain& common = RequireCommon();
  if (!ProxyDic) return false;
  const auto count = static_cast<int64_t>(ProxyDic->Count());
  int64_t next = static_cast<int64_t>(CurIndex) + 1;
  if (next > count - 1 || next < 0) next = 0;
  CurIndex = static_cast<int32_t>(next);
  // An empty list set from outside has no entry at position 0.
  if (count == 0) com::Raise(com::kErrSubscriptOutOfRange, "BrivoBll.clsSiteProxy.NextProxy");

  auto entry = ProxyDic->begin();
  std::advance(entry, CurIndex);
  const std::string proxy = entry->key.ToString();
  std::string host;
  std::string port;
  if (!common.RegMatch(proxy, "^(.*?):(.*?)(?:\\:|$)", host, port)) return false;
  strIP = common.TrimChar(host, kBlanks);
  strPort = common.TrimChar(port, kBlanks);
  return true;
}

}  // namespace brivo
