#pragma once
// The CNIPR login session: the platform serves records only to a logged-in
// session, whose cookies live in the thread's request object g_Http.

namespace brivo::adapters::cnipr {

// Logs in once per session: the index page for a session cookie, then the
// account as a form (or, for a "checkLogin" address, as a query). True when
// it ran to its end, whether or not the platform took the login.
bool LoginServer();
// The login-check request; its reply is not read. Always False.
bool CheckLoginServer();
// The logout request of a logged-in session; clears g_bLogin. Always False.
bool LogoutServer();

}  // namespace brivo::adapters::cnipr
