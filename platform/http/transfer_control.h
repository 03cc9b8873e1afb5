#pragma once
// What a program learns of, and does to, the transfers of its request
// objects beyond one request's own members.

#include <cstdint>
#include <string>

namespace http {

// Why the last request opened or sent on this thread got no response: the
// text of the error Open or Send raised, with the transport's own words when
// it gave any (the host that could not be resolved, the refused address, the
// TLS failure). Empty once a Send was answered, and before any failure.
const std::string& LastTransportFailure();
// The WinHTTP code of that failure (12029 for a refused connection); 0 when
// there is none or it was not one of the request object's transfer errors.
int32_t LastTransportFailureCode();

// Ends every transfer under way in the process, and every one started until
// AllowTransfers: each Send raises 12017 (cancelled) within moments. For a
// program that is stopping and must not wait for a site that hangs.
void CancelTransfers();
void AllowTransfers();
bool TransfersCancelled();

}  // namespace http
