#pragma once
// Small RAR 4 and RAR 5 archives of stored entries, plain or encrypted
// (file data, and optionally the headers), as WinRAR lays them out; any
// plain RAR 5 archive encrypted the same way; and the
// uudecoder for the compressed archives kept as text fixtures.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RarTestEntry {
  std::string name;
  std::string data;
  bool directory = false;
  // RAR 5: a redirection record of this type (1 Unix link, 2 Windows link,
  // 3 junction, 4 hard link, 5 file copy) pointing at `target`. A file copy
  // is written as RAR writes it: no data of its own, the size and checksum
  // of the entry it copies.
  int redirection = 0;
  std::string target = {};
  // The Unix permission bits (0: 0644 for a file, 0755 for a folder).
  uint32_t mode = 0;
  // Made on Windows: the host OS is Windows and the header carries DOS
  // attributes (archive, or directory) instead of a Unix mode.
  bool windows = false;
  // The attributes field as written, whatever the entry is (a mode whose
  // type disagrees with the header, say).
  std::optional<uint32_t> attributes = {};
  // Left unencrypted in an archive with a password, as someone who adds a
  // file to another's archive without knowing it leaves it.
  bool plain = false;
};

struct RarTestOptions {
  std::string password;         // empty: not encrypted
  bool encryptHeaders = false;  // needs a password
  bool solid = false;
  bool volume = false;          // marked as the first part of a volume set
  // RAR 5: checksums keyed with the password; unset, as rar writes them:
  // keyed beside plain headers, plain within encrypted ones.
  std::optional<bool> keyedSums;
  bool blake2 = false;          // RAR 5: a BLAKE2sp hash instead of the CRC-32
  bool wrongHash = false;       // RAR 5: that hash with one bit flipped (the header's checksum fits)
  bool noChecksum = false;      // RAR 5: files with neither CRC-32 nor hash
  bool checkValue = true;       // RAR 5: password check value present
  int kdfCount = 15;            // RAR 5: log2 of the PBKDF2 rounds
  // RAR 5: the round count the records claim, when it differs from the
  // one the keys are derived with (a damaged or hostile record).
  std::optional<int> claimedKdfCount;
  bool saltPerFile = false;     // each file's data under a salt (and key) of its own
  // RAR 5: the files (counted among files, not folders, from 0) whose data
  // EncryptRar5Archive leaves plain; WriteRar5Archive fills it from `plain`.
  std::vector<size_t> plainFiles;
  std::string comment;          // empty: none
  // Where the comment lies: its own block (RAR 3 and later), or the main
  // header of a RAR 2 archive, stored or (marked as) packed.
  enum class CommentForm { kBlock, kMainHeader, kMainHeaderPacked };
  CommentForm commentForm = CommentForm::kBlock;
  // A crafted header of the first file that is no folder (its checksum made
  // to fit): RAR 5 with its header size field, RAR 5 and RAR 4 with its data
  // size claiming this.
  std::optional<uint64_t> firstHeaderSize;
  std::optional<uint64_t> firstDataSize;
};

// The options with the first file's header crafted to claim these sizes.
inline RarTestOptions WithSizes(RarTestOptions options, std::optional<uint64_t> headerSize,
                                std::optional<uint64_t> dataSize) {
  options.firstHeaderSize = headerSize;
  options.firstDataSize = dataSize;
  return options;
}

std::string WriteRar4Archive(const std::vector<RarTestEntry>& entries, const RarTestOptions& options = {});
std::string WriteRar5Archive(const std::vector<RarTestEntry>& entries, const RarTestOptions& options = {});
// A plain RAR 5 archive (stored or packed, as any RAR made it) encrypted as
// rar encrypts: data padded to whole AES blocks, with `encryptHeaders`
// every header encrypted, checksums keyed with the password's hash key as
// `keyedSums` says.
std::string EncryptRar5Archive(const std::string& plain, const RarTestOptions& options);
// A plain RAR 5 archive with only its first `count` file blocks.
std::string KeepFirstRar5Files(const std::string& plain, size_t count);

// One block of a RAR 5 archive whose headers are plain, as anyone reads it
// (the extra and data flags follow what it holds when it is written).
struct Rar5Block {
  uint64_t type = 0;
  uint64_t flags = 0;
  std::vector<uint8_t> body;
  std::vector<uint8_t> extra;
  std::vector<uint8_t> data;
  bool hasData = false;
};
// The blocks after the signature up to the end block.
std::vector<Rar5Block> ReadRar5Blocks(const std::string& archive);
// The signature and the blocks, each header's checksum made to fit.
std::string JoinRar5Blocks(const std::vector<Rar5Block>& blocks);

// The bytes of a uuencoded file ("begin ... end").
std::string UuDecodeFile(const std::string& path);

}  // namespace testsupport
