#pragma once
// Small RAR 4 and RAR 5 archives of stored entries, plain or encrypted
// (file data, and optionally the headers), as WinRAR lays them out; and the
// uudecoder for the compressed archives kept as text fixtures.

#include <string>
#include <vector>

namespace testsupport {

struct RarTestEntry {
  std::string name;
  std::string data;
  bool directory = false;
};

struct RarTestOptions {
  std::string password;         // empty: not encrypted
  bool encryptHeaders = false;  // needs a password
  bool solid = false;
  bool volume = false;          // marked as the first part of a volume set
  bool keyedSums = true;        // RAR 5: checksums keyed with the password
  bool checkValue = true;       // RAR 5: password check value present
  int kdfCount = 15;            // RAR 5: log2 of the PBKDF2 rounds
};

std::string WriteRar4Archive(const std::vector<RarTestEntry>& entries, const RarTestOptions& options = {});
std::string WriteRar5Archive(const std::vector<RarTestEntry>& entries, const RarTestOptions& options = {});

// The bytes of a uuencoded file ("begin ... end").
std::string UuDecodeFile(const std::string& path);

}  // namespace testsupport
