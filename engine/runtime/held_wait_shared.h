#pragma once
// A stop shares one wait among all the writes and reads that meet another
// session's lock (a row, the case table, the global read lock): once a
// signal came, the first such wait starts the one wait, and every later one
// waits only what is left of it, so a stop ends as soon whatever the lock
// holds back.

#include <chrono>

namespace brivo {

// From now on, the lock waits of this process share the one wait. From any
// thread; again changes nothing.
void ShareHeldWait();
// What is left of the shared wait, at most limit: limit while none is shared.
std::chrono::milliseconds HeldWaitLeft(std::chrono::milliseconds limit);
// A new command: no wait is shared.
void StopSharingHeldWait();

}  // namespace brivo
