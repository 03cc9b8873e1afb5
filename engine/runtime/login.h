#pragma once
// The login step of each case: prepares the thread's HTTP session (documents,
// request object, certificates, proxy) and logs in to the site once per
// session.

#include <string>

namespace brivo {
class clsSiteServer;
}

namespace brivo::modCommon {

// True when the case may be fetched; False stops the case (a pause or stop
// was answered, or the login was refused; the reason is in ErrInfo).
bool LoginServer(clsSiteServer& adapter);

// The thread's request object, made when there is none (a fetch without a
// login, as in list mode) with the same time-outs, certificate choice and
// proxy as the login makes it.
void EnsureHttpSession();

// For an adapter's own login step: records that the site refused the login
// when the last answer says so (400, 401 or 403), with the reason it gives
// (the "error" or "ErrorCode" of a JSON body, the code of an XML fault, else
// the status); the case then ends as a login failure. False when the answer
// was no refusal.
bool NoteLoginRefusal();
// Records a refusal the site gave in its own words (its first line, cut to
// 200 characters).
void NoteLoginRefused(const std::string& reason);

}  // namespace brivo::modCommon
