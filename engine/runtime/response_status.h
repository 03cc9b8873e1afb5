#pragma once
// The status line of an adapter thread's last request, as the error texts
// of a case quote it.

#include <string>

namespace brivo::modCommon {

// "Status:N;statusText:TEXT" of the last response of g_Http. A request that
// got none has no status, and its text is why: the transport's reason (a
// name not resolved, a refused connection, a TLS failure).
std::string LastResponseStatus();

}  // namespace brivo::modCommon
