#pragma once
// Root started through sudo or pkexec, as the tests stand it in: SUDO_UID
// and SUDO_GID (or PKEXEC_UID) in root's environment for a run "nobody"
// asked for; and the world laid out as such a run finds it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/updater/updater_world.h"

namespace updatertest {

enum class Asked { kDirectly, kSudo, kPkexec };

// Root's environment as sudo or pkexec leaves it for a run `nobody` asked
// for, or as root's own.
class AskedScope {
 public:
  explicit AskedScope(Asked asked, const char* sudoUid = "65534")
      : sudoUid_("SUDO_UID", asked == Asked::kSudo ? sudoUid : nullptr),
        sudoGid_("SUDO_GID", asked == Asked::kSudo ? "65534" : nullptr),
        pkexecUid_("PKEXEC_UID", asked == Asked::kPkexec ? "65534" : nullptr) {}

 private:
  testsupport::ScopedEnv sudoUid_;
  testsupport::ScopedEnv sudoGid_;
  testsupport::ScopedEnv pkexecUid_;
};

// The world with its client installed beside the updater, as the client's
// setup puts it: the test client, which others may run.
inline void InstallClientWithTheUpdater(World& w) {
  ASSERT_EQ(::chmod(w.folder.dir().path().c_str(), 0755), 0);
  w.clientDir = w.folder.dir().path();
  w.client = w.folder / "client.bin";
  std::filesystem::copy_file(UPDATER_TEST_CLIENT, w.client);
  ASSERT_EQ(::chmod(w.client.c_str(), 0755), 0);
  w.processes.clientProgram = w.client;
}

// The flows a case runs in: root's own, and through sudo and pkexec when
// the tests run as root.
inline std::vector<Asked> Flows() {
  std::vector<Asked> flows = {Asked::kDirectly};
  if (::geteuid() == 0 && ::getuid() == 0) flows.insert(flows.end(), {Asked::kSudo, Asked::kPkexec});
  return flows;
}

// How a case's trace names its flow.
inline std::string Through(Asked asked) {
  return asked == Asked::kSudo ? ", through sudo" : asked == Asked::kPkexec ? ", through pkexec" : "";
}

// The world as a run through sudo or pkexec finds it: the client installed
// beside the updater, run by the user who asks.
inline void ClientOfTheUserWhoAsks(World& w) {
  InstallClientWithTheUpdater(w);
  w.processes.clientUser = kNobody;
}

// A run through sudo or pkexec as the field has it: root's password file
// beside the updater, and the archive the client downloaded through the
// user who asks, in that user's folder.
inline void AsTheUserDownloadedIt(const World& w) {
  w.WritePasswordFile();
  w.GiveArchiveTo(kNobody);
}

}  // namespace updatertest
