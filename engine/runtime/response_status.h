#pragma once
// The status line of an adapter thread's last request, as the error texts
// of a case quote it.

#include <cstdint>
#include <string>

namespace brivo::modCommon {

// "Status:N;statusText:TEXT" of the last response of g_Http, with
// ";Url:ADDRESS" of the address that answered for a 404, and ";" with the
// fault's words when its body was refused where it was received (a coding
// cut, damaged or not ours, past the bound). A request that got none has no status: the line is why (the
// transport's reason: a name not resolved, a refused connection, a TLS
// failure), the address asked and where to look (the network, the proxy,
// the site's address), in the run's language.
std::string LastResponseStatus();

// url without a login ("user:secret@") in it.
std::string AddressShown(const std::string& url);

// text, a transfer error's description, with the request object's sentence
// for the WinHTTP code in the run's language (language key "Net_<code>").
std::string TransportText(int32_t code, const std::string& text);

}  // namespace brivo::modCommon
