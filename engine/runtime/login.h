#pragma once
// The login step of each case: prepares the thread's HTTP session (documents,
// request object, certificates, proxy) and logs in to the site once per
// session.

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

}  // namespace brivo::modCommon
