#pragma once
// The site's remote-script servlet: a POST of plain call lines to
// "/dwr/call/plaincall/<script>.<method>.dwr", answered by one line of
// script whose string argument is the call's result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivo::adapters::epo {

struct RemoteCall {
  std::string_view script;  // "jsFirstPageClippingHelper"
  std::string_view method;  // "getFirstPageClippingUrl"
  std::string page;         // the address of the page that makes the call
  std::string parameter;    // the call's string parameter, as sent
};

// The call's body: ten lines, each ended by CRLF. scriptSession is the fixed
// script-session text, suffix the call's random number (0 to 999).
std::string RemoteCallBody(const RemoteCall& call, std::string_view httpSession, std::string_view scriptSession,
                           int32_t suffix);

// Sends the call with the thread's session cookie value. False when the
// POST failed; then "1,Status:..." is in ErrInfo under lngCurWork.
bool SendRemoteCall(const RemoteCall& call, int32_t lngCurWork);

// The call's result in a reply: the trimmed string argument of the
// callback; none when the reply is not one.
std::optional<std::string> RemoteReply(std::string_view reply);

// The reply's result sent back with its escapes: "\t" as a tab, "\n" as a
// line break, "\u00A0" as a blank.
std::string Unescaped(std::string text);

}  // namespace brivo::adapters::epo
