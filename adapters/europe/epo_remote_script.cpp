#include "adapters/europe/epo_remote_script.h"

#include <random>

#include "adapters/europe/epo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "bll/case_hosts.h"
#include "engine/adapter_runtime.h"
#include "platform/regex/regexp.h"

namespace brivo::adapters::epo {

namespace {

// The page scripts' fixed script-session text, 32 upper-case hex digits.
constexpr HostSetting kScriptSession{"EPOScriptSessionId", "6D3F0B8E41A27C95E0D4B1F63A8C2E57"};

int32_t RandomSuffix() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int32_t>(0, 999)(engine);
}

}  // namespace

std::string RemoteCallBody(const RemoteCall& call, std::string_view httpSession, std::string_view scriptSession,
                           int32_t suffix) {
  const std::string lines[] = {
      "callCount=1",
      "page=" + call.page,
      "httpSessionId=" + std::string(httpSession),
      "scriptSessionId=" + std::string(scriptSession) + std::to_string(suffix),
      "c0-scriptName=" + std::string(call.script),
      "c0-methodName=" + std::string(call.method),
      "c0-id=0",
      "c0-param0=string:" + call.parameter,
      "c0-param1=boolean:false",
      "batchId=0",
  };
  std::string body;
  for (const std::string& line : lines) body += line + "\r\n";
  return body;
}

bool SendRemoteCall(const RemoteCall& call, int32_t lngCurWork) {
  const AdapterState& s = ThreadAdapterState();
  std::string url = "/dwr/call/plaincall/" + std::string(call.script) + "." + std::string(call.method) + ".dwr";
  clsBllMain::GetFullUrl(url, ThreadCase().URL());
  const std::string body = RemoteCallBody(call, s.g_strSessionID, CaseServer(kScriptSession), RandomSuffix());
  if (modCommon::GetHtmlPage(url, "POST", body, "", false, nullptr, false)) return true;
  FetchFailed(lngCurWork, "1,");
  return false;
}

std::optional<std::string> RemoteReply(std::string_view reply) {
  korm::clsCommonMain& common = ThreadCommon();
  re::RegExp& re = *common.g_re();
  re.SetMultiline(true);
  std::string result;
  const bool matched = common.RegMatch(reply, R"re(dwr\.engine\.\_remoteHandleCallback\('0','0',"(.*)"\);)re", result);
  re.SetMultiline(false);
  if (!matched) return std::nullopt;
  return Trimmed(result);
}

std::string Unescaped(std::string text) {
  text = ReplaceText(std::move(text), "\\t", "\t");
  text = ReplaceText(std::move(text), "\\n", "\r\n");
  text = ReplaceText(std::move(text), "\\u00A0", " ");
  return text;
}

}  // namespace brivo::adapters::epo
