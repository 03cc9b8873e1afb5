/*
 * Remembers the descriptor limits found at the raise, so that a forked child can put them back.
 */
#include "updater/open_file_limit.h"

#include <sys/resource.h>

namespace tarnex {
namespace {

rlimit g_given{};
bool g_raised = false;

}  // namespace

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  const rlimit given = limit;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  // Set only after success, so a restore never applies zeroed limits.
  g_given = given;
  g_raised = true;
}

void RestoreOpenFileLimit() {
  if (g_raised) ::setrlimit(RLIMIT_NOFILE, &g_given);
}

}  // namespace tarnex
