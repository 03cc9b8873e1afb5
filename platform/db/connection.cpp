#include "platform/db/connection.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "platform/com/error.h"
#include "platform/db/backend.h"
#include "platform/db/connection_string.h"
#include "platform/db/server_link.h"
#include "platform/db/server_wait.h"
#include "platform/db/session_keeper.h"

namespace db {
namespace {
const char kSource[] = "KormDb.Connection";

// The server a connection string names, for the run's bound on it.
std::string ServerOf(const db::ConnectionString& parsed) {
  std::string server = parsed.Get("Server");
  if (server.empty()) return {};
  for (char& c : server) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return server + ":" + parsed.Get("Port");
}

std::unique_ptr<Backend> OpenOnce(const db::ConnectionString& parsed, const OpenOptions& options,
                                  const std::string& server) {
  // An open under way ends, as calls do, when the run loses its server or a
  // stop is asked for.
  std::atomic<bool> ended{false};
  // A slow server moves the open on now and then; a frozen one never.
  OpenHeard heard;
  ServerCall call(
      server, [&ended] { ended = true; },
      [&heard]() -> std::optional<std::chrono::nanoseconds> { return heard.Silence(); }, ServerCall::Kind::kOpen);
  OpenOptions endable = options;
  endable.ended = &ended;
  try {
    std::unique_ptr<Backend> backend = db::OpenBackend(parsed, endable);
    call.Answered();
    return backend;
  } catch (const ProviderError& e) {
    call.Failed(e);
    throw;
  }
}

// During a run a server that does not answer is waited for (server_wait.h);
// nothing was sent yet, so trying again is safe.
std::unique_ptr<Backend> OpenWaiting(const db::ConnectionString& parsed, const OpenOptions& options,
                                     const std::string& server) {
  if (!OpensWaitForServer()) return OpenOnce(parsed, options, server);
  ServerWait wait;
  std::unique_ptr<Backend> backend;
  for (;;) {
    try {
      // A try begun near the deadline waits for the server no longer.
      OpenOptions tryOptions = options;
      if (const auto left = ServerTimeLeft(server)) {
        const auto seconds = static_cast<int32_t>(std::max<int64_t>(1, (left->count() + 999) / 1000));
        if (tryOptions.connectionTimeout <= 0 || tryOptions.connectionTimeout > seconds)
          tryOptions.connectionTimeout = seconds;
      }
      wait.Try([&] { backend = OpenOnce(parsed, tryOptions, server); });
      return backend;
    } catch (const ProviderError& e) {
      if (!e.ServerAway() || !wait.Again()) throw;
    }
  }
}

// A statement that only reads: running it again on a new session does no
// work twice.
bool OnlyReads(std::string_view sql) {
  const std::size_t start = sql.find_first_not_of(" \t\r\n(");
  if (start == std::string_view::npos) return false;
  std::string word;
  for (std::size_t i = start; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])); ++i) {
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
  }
  return word == "SELECT" || word == "SHOW";
}

}  // namespace

template <class F>
auto Connection::OnServer(Backend& backend, F&& call) {
  ServerCall onServer(server_, [&backend] { backend.Interrupt(); }, [&backend] { return SilenceOf(backend); });
  try {
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      onServer.Answered();
    } else {
      auto result = call();
      onServer.Answered();
      return result;
    }
  } catch (const ProviderError& e) {
    onServer.Failed(e);
    throw;
  }
}

template <class F, class R>
auto Connection::OnSession(F&& call, R&& repeatable) {
  Backend& backend = Session();
  try {
    if constexpr (std::is_void_v<decltype(call(backend))>) {
      OnServer(backend, [&] { call(backend); });
      proven_ = true;
      return;
    } else {
      auto result = OnServer(backend, [&] { return call(backend); });
      proven_ = true;
      return result;
    }
  } catch (const ProviderError& e) {
    if (!e.ServerAway()) {
      proven_ = true;
      throw;
    }
    broken_ = true;
    if (!taken_ || proven_ || inTransaction_ || !repeatable(e)) throw;
  }
  // The kept session was over before the call reached it (its server
  // restarted since): a new session, if one opens, takes the call, once.
  // Should it not open, the old one stays, broken, for the caller to close.
  backend_ = OpenWaiting(ConnectionString::Parse(openedText_), openedOptions_, server_);
  taken_ = false;
  broken_ = false;
  Backend& fresh = *backend_;
  if constexpr (std::is_void_v<decltype(call(fresh))>) {
    OnServer(fresh, [&] { call(fresh); });
    proven_ = true;
  } else {
    auto result = OnServer(fresh, [&] { return call(fresh); });
    proven_ = true;
    return result;
  }
}

const Error& Errors::Item(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseLayerError(kErrItemNotFound, "KormDb.Errors");
  return items_[static_cast<size_t>(index)];
}

Connection::Connection() = default;

Connection::~Connection() {
  try {
    if (backend_) Close();
  } catch (...) {
    // Closing never reports from a destructor.
  }
}

void Connection::SetMode(int32_t mode) {
  if (backend_) RaiseLayerError(kErrObjectOpen, kSource);
  mode_ = mode;
}

void Connection::SetConnectionTimeout(int32_t seconds) {
  if (backend_) RaiseLayerError(kErrObjectOpen, kSource);
  if (seconds < 0) RaiseLayerError(kErrInvalidArgument, kSource, "ConnectionTimeout");
  connectionTimeout_ = seconds;
}

void Connection::SetCommandTimeout(int32_t seconds) {
  if (seconds < 0) RaiseLayerError(kErrInvalidArgument, kSource, "CommandTimeout");
  commandTimeout_ = seconds;
  if (backend_) backend_->SetCommandTimeout(seconds);
}

void Connection::Open(std::string_view connectionString, std::string_view userId, std::string_view password,
                      int32_t) {
  if (backend_) RaiseLayerError(kErrObjectOpen, kSource);
  std::string text(connectionString);
  if (!userId.empty()) text += ";User Id=" + QuoteOleDbValue(userId);
  if (!password.empty()) text += ";Password=" + QuoteOleDbValue(password);
  OpenOptions options;
  options.connectionTimeout = connectionTimeout_;
  options.commandTimeout = commandTimeout_;
  options.mode = mode_;
  const db::ConnectionString parsed = db::ConnectionString::Parse(text);
  const std::string key = KeptSessions::Key(parsed, options, keepServerSession_);
  server_ = ServerOf(parsed);
  backend_ = KeptSessions::Take(key);
  taken_ = backend_ != nullptr;
  if (backend_) {
    backend_->SetCommandTimeout(commandTimeout_);
  } else {
    try {
      backend_ = OpenWaiting(parsed, options, server_);
    } catch (const ProviderError& e) {
      RaiseProviderError(e);
    }
  }
  keepKey_ = key;
  openedText_ = std::move(text);
  openedOptions_ = options;
  proven_ = false;
  broken_ = false;
  connectionString_ = std::string(connectionString);
  inTransaction_ = false;
}

void Connection::Close() {
  if (!backend_) RaiseLayerError(kErrObjectClosed, kSource);
  std::unique_ptr<Backend> backend = std::move(backend_);
  taken_ = false;
  if (inTransaction_) {
    inTransaction_ = false;
    try {
      OnServer(*backend, [&] { backend->Rollback(); });
    } catch (const ProviderError&) {
      // Closing ends the session, which drops the transaction anyway.
      return;
    }
  }
  // A server's session ends here when a call found it gone, or when its
  // wait for an answer, set as it opened, is not the one asked now.
  if (broken_ || (!server_.empty() && commandTimeout_ != openedOptions_.commandTimeout)) return;
  KeptSessions::Give(keepKey_, std::move(backend));
}

Backend& Connection::Session() {
  if (!backend_) RaiseLayerError(kErrObjectClosed, kSource);
  return *backend_;
}

int32_t Connection::BeginTrans() {
  Session();
  if (inTransaction_) RaiseLayerError(kErrTransactionOpen, kSource);
  try {
    OnSession([](Backend& backend) { backend.BeginTransaction(); }, [](const ProviderError&) { return true; });
  } catch (const ProviderError& e) {
    RaiseProviderError(e);
  }
  inTransaction_ = true;
  return 1;
}

void Connection::CommitTrans() {
  Backend& backend = Session();
  if (!inTransaction_) RaiseLayerError(kErrNoTransaction, kSource);
  try {
    OnServer(backend, [&] { backend.Commit(); });
  } catch (const ProviderError& e) {
    if (e.ServerAway()) broken_ = true;
    RaiseProviderError(e);
  }
  inTransaction_ = false;
}

void Connection::RollbackTrans() {
  Backend& backend = Session();
  if (!inTransaction_) RaiseLayerError(kErrNoTransaction, kSource);
  try {
    OnServer(backend, [&] { backend.Rollback(); });
  } catch (const ProviderError& e) {
    if (e.ServerAway()) broken_ = true;
    RaiseProviderError(e);
  }
  inTransaction_ = false;
}

void Connection::Execute(std::string_view commandText, int32_t* recordsAffected, int32_t) {
  int64_t count = 0;
  try {
    count = OnSession([&](Backend& backend) { return backend.Execute(commandText); },
                      [](const ProviderError& e) { return e.Records().front().NotSent; });
  } catch (const ProviderError& e) {
    RaiseProviderError(e);
  }
  if (recordsAffected) {
    *recordsAffected = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
  }
}

std::shared_ptr<const RowSet> Connection::Query(std::string_view commandText) {
  try {
    return OnSession([&](Backend& backend) { return backend.Query(commandText); },
                     [&](const ProviderError&) { return OnlyReads(commandText); });
  } catch (const ProviderError& e) {
    RaiseProviderError(e);
  }
}

void Connection::RaiseProviderError(const ProviderError& error) {
  errors_.items_ = error.Records();
  if (errors_.items_.empty()) com::Raise(kErrUnspecified, kSource, error.what());
  const Error& first = errors_.items_.front();
  if (first.ServerAway) CountServerAwayFailure();
  com::Raise(first.Number, first.Source, first.Description);
}

}  // namespace db
