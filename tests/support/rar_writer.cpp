/*
 * Builds RAR 4 and RAR 5 archives in memory, with entry data stored uncompressed, and encrypts
 * them or misstates chosen sizes as the options ask. The RAR 4 writer encrypts while it writes.
 * The RAR 5 writer lays out a plain archive first; given a password, it hands that to
 * EncryptRar5Archive, which takes it apart with ReadRar5Blocks and writes the blocks again with
 * encrypted data. Salts and initialisation vectors come from fixed patterns, not from a random
 * source. The same block reader, with JoinRar5Blocks, trims archives, and a separate uudecoder
 * turns a text file back into bytes.
 */
#include "tests/support/rar_writer.h"

#include <blake2.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "updater/rar4_prepare.h"
#include "updater/rar5_prepare.h"
#include "updater/rar_keys.h"

namespace testsupport {
namespace {

using tarnex::Bytes;
using tarnex::PutLe;
using tarnex::PutVint;

// Octal file-type bits of a Unix mode, as in st_mode; the permission bits are or-ed in below them.
constexpr uint32_t kUnixFile = 0100000;
constexpr uint32_t kUnixFolder = 040000;
constexpr uint32_t kDosArchive = 0x20;
constexpr uint32_t kDosDirectory = 0x10;
constexpr uint8_t kRar4HostWindows = 2;

// The attributes field of an entry: its Unix mode, or its DOS attributes
// when made on Windows.
uint32_t Attributes(const RarTestEntry& e) {
  // A given value wins over the rest. Otherwise a mode of 0 means the default: 0100644 for a Unix
  // file, 040755 for a folder.
  if (e.attributes) return *e.attributes;
  if (e.windows) return e.directory ? kDosDirectory : kDosArchive;
  return (e.directory ? kUnixFolder : kUnixFile) | (e.mode ? e.mode : e.directory ? 0755 : 0644);
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// AES-CBC needs whole 16-byte blocks, so zeros fill the last one: 17 bytes become 32, while 16
// stay 16 and 0 stay 0. The data changes in place, so callers take its size and checksum
// beforehand.
void PadAndEncrypt(Bytes& data, const uint8_t* key, size_t keySize, const uint8_t* iv) {
  data.resize((data.size() + 15) / 16 * 16, 0);
  tarnex::AesCbc(true, key, keySize, iv, data.data(), data.size());
}

// Each byte is 7 more than the one before, wrapping at 256: Filled<8>(0x31) begins 0x31, 0x38,
// 0x3F. Another first value gives another salt or vector.
template <size_t N>
std::array<uint8_t, N> Filled(uint8_t first) {
  std::array<uint8_t, N> a{};
  for (size_t i = 0; i < N; ++i) a[i] = static_cast<uint8_t>(first + i * 7);
  return a;
}

// RAR 4: a header with its size and checksum filled in.
Bytes Rar4Header(uint8_t type, uint16_t flags, const Bytes& fields) {
  Bytes h(2, 0);
  h.push_back(type);
  PutLe(h, flags, 2);
  // The 7 counts the fixed part: checksum 2, type 1, flags 2, size 2.
  PutLe(h, 7 + fields.size(), 2);
  h.insert(h.end(), fields.begin(), fields.end());
  // Comes last, because the checksum is computed from the finished header.
  tarnex::SetLe(h.data(), tarnex::Rar4HeaderCrc(h.data(), h.size()), 2);
  return h;
}

// Null marks a block without a data area, as distinct from one whose data area is empty.
const Bytes* DataOf(const Rar5Block& b) { return b.hasData ? &b.data : nullptr; }

// A block's header (checksum, size, the rest; no data) with the size field
// and the data size replaced as asked, and its checksum made to fit.
Bytes CraftedRar5Header(const Bytes& header, const RarTestOptions& options) {
  // Skips the checksum. After the size is read, pos stands on the first byte that the size counts,
  // so rest begins with the block type.
  size_t pos = 4;
  const uint64_t size = tarnex::GetVint(header.data(), pos, header.size()).value();
  Bytes rest(header.begin() + static_cast<std::ptrdiff_t>(pos), header.begin() + static_cast<std::ptrdiff_t>(pos + size));
  if (options.firstDataSize) {
    size_t at = 0;
    tarnex::GetVint(rest.data(), at, rest.size());  // type
    const uint64_t flags = tarnex::GetVint(rest.data(), at, rest.size()).value();
    // The extra area's size is present only under this flag and stands before the data size; it
    // must be stepped over to find the right field.
    if (flags & tarnex::kRar5HasExtra) tarnex::GetVint(rest.data(), at, rest.size());
    const size_t dataAt = at;
    tarnex::GetVint(rest.data(), at, rest.size());
    Bytes claimed;
    PutVint(claimed, *options.firstDataSize);
    // Erased and inserted rather than overwritten, since the claimed number may need more or fewer
    // bytes: 100 takes one byte, 1000 takes two.
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(dataAt), rest.begin() + static_cast<std::ptrdiff_t>(at));
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(dataAt), claimed.begin(), claimed.end());
  }
  Bytes sized;
  PutVint(sized, options.firstHeaderSize ? *options.firstHeaderSize : rest.size());
  sized.insert(sized.end(), rest.begin(), rest.end());
  Bytes out;
  // The checksum covers the size field and the rest as rewritten, so a false size still comes with
  // a matching checksum.
  PutLe(out, tarnex::Crc32(sized.data(), sized.size()), 4);
  out.insert(out.end(), sized.begin(), sized.end());
  return out;
}

// Tests whether an override is given, not its value, so a claimed size of 0 counts too.
bool Crafts(const RarTestOptions& options) { return options.firstHeaderSize || options.firstDataSize; }

}  // namespace

std::string WriteRar4Archive(const std::vector<RarTestEntry>& entries, const RarTestOptions& options) {
  const bool encrypt = !options.password.empty();
  const auto headerSalt = Filled<8>(0x31);
  const tarnex::Rar4Keys headerKeys =
      options.encryptHeaders ? tarnex::DeriveRar4Keys(options.password, headerSalt) : tarnex::Rar4Keys{};
  Bytes out(std::begin(tarnex::kRar4Signature), std::end(tarnex::kRar4Signature));
  const auto emit = [&](Bytes header, const Bytes& data) {
    // Each encrypted header is preceded by its salt and padded by itself. The data is appended as
    // it comes; the caller has already encrypted it where needed.
    if (options.encryptHeaders) {
      out.insert(out.end(), headerSalt.begin(), headerSalt.end());
      PadAndEncrypt(header, headerKeys.key.data(), 16, headerKeys.iv.data());
    }
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), data.begin(), data.end());
  };

  uint16_t mainFlags = 0;
  if (options.solid) mainFlags |= tarnex::kRar4MainSolid;
  if (options.volume) mainFlags |= tarnex::kRar4MainVolume;
  if (options.encryptHeaders) mainFlags |= tarnex::kRar4MainEncryptedHeaders;
  // The main header's fixed fields. An old-style comment is a complete header of its own nested
  // behind them, and the main header's size then includes it.
  Bytes mainFields(6, 0);
  const bool inMainHeader = options.commentForm != RarTestOptions::CommentForm::kBlock;
  if (!options.comment.empty() && inMainHeader) {
    mainFlags |= tarnex::kRar4MainComment;
    const bool packed = options.commentForm == RarTestOptions::CommentForm::kMainHeaderPacked;
    Bytes fields;
    PutLe(fields, options.comment.size(), 2);
    fields.push_back(20);
    // The packed form changes only this method byte; the comment's bytes are still written as they
    // are.
    fields.push_back(packed ? 0x33 : tarnex::kRar4Stored);
    // Only the low 16 bits of the CRC-32 fit in this field.
    PutLe(fields, tarnex::Crc32(reinterpret_cast<const uint8_t*>(options.comment.data()), options.comment.size()), 2);
    fields.insert(fields.end(), options.comment.begin(), options.comment.end());
    const Bytes commentHeader = Rar4Header(0x75, 0, fields);
    mainFields.insert(mainFields.end(), commentHeader.begin(), commentHeader.end());
  }
  const Bytes main = Rar4Header(tarnex::kRar4Main, mainFlags, mainFields);
  // Bypasses emit to stay in the clear: this header carries the flag that tells a reader the later
  // ones are encrypted.
  out.insert(out.end(), main.begin(), main.end());
  if (!options.comment.empty() && !inMainHeader) {
    const Bytes data = ToBytes(options.comment);
    Bytes fields;
    // Packed and unpacked size are the same, since the comment is stored.
    PutLe(fields, data.size(), 4);
    PutLe(fields, data.size(), 4);
    fields.push_back(3);  // Unix
    PutLe(fields, tarnex::Crc32(data.data(), data.size()), 4);
    PutLe(fields, 0x5A8E6000, 4);
    fields.push_back(29);
    fields.push_back(tarnex::kRar4Stored);
    PutLe(fields, 3, 2);
    PutLe(fields, 0, 4);
    fields.insert(fields.end(), {'C', 'M', 'T'});
    emit(Rar4Header(tarnex::kRar4SubBlock, tarnex::kRar4LongBlock, fields), data);
  }

  const auto archiveSalt = Filled<8>(0x52);
  const tarnex::Rar4Keys archiveKeys =
      encrypt ? tarnex::DeriveRar4Keys(options.password, archiveSalt) : tarnex::Rar4Keys{};
  bool craftedOne = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const RarTestEntry& e = entries[i];
    Bytes data = ToBytes(e.data);
    uint16_t flags = tarnex::kRar4LongBlock;
    if (e.directory) flags |= tarnex::kRar4FileDirectory;
    // The first entry has no predecessor to continue from, so the solid flag starts with the
    // second.
    if (options.solid && i > 0) flags |= tarnex::kRar4FileSolid;
    const bool encrypted = encrypt && !e.directory && !e.plain;
    const auto fileSalt = options.saltPerFile ? Filled<8>(static_cast<uint8_t>(0x60 + i)) : archiveSalt;
    // Keys are derived again only for an encrypted entry with a salt of its own; the others share
    // the archive's keys, derived once.
    const tarnex::Rar4Keys fileKeys =
        encrypted && options.saltPerFile ? tarnex::DeriveRar4Keys(options.password, fileSalt) : archiveKeys;
    if (encrypted) flags |= tarnex::kRar4FileEncrypted | tarnex::kRar4FileSalt;
    // Checksum and unpacked size describe the plain bytes, so both are taken before encryption. An
    // encrypted entry of 5 bytes gets unpacked size 5 and packed size 16.
    const uint32_t crc = tarnex::Crc32(data.data(), data.size());
    const uint64_t unpacked = data.size();
    if (encrypted) PadAndEncrypt(data, fileKeys.key.data(), 16, fileKeys.iv.data());
    // Only the first entry that is not a folder gets the false packed size; its real data is still
    // written in full.
    const bool crafted = options.firstDataSize && !e.directory && !craftedOne;
    craftedOne = craftedOne || crafted;
    const uint64_t packed = crafted ? *options.firstDataSize : data.size();
    // This flag announces the upper halves of both sizes. A claimed 0x100000005 is written as 5 in
    // the low field and 1 in the high one.
    if (crafted) flags |= tarnex::kRar4FileLarge;
    Bytes fields;
    PutLe(fields, packed & 0xFFFFFFFFu, 4);
    PutLe(fields, unpacked, 4);
    fields.push_back(e.windows ? kRar4HostWindows : tarnex::kRar4HostUnix);
    PutLe(fields, crc, 4);
    PutLe(fields, 0x5A8E6000, 4);  // 2025-04-14 12:00:00 in DOS form
    fields.push_back(29);
    fields.push_back(tarnex::kRar4Stored);
    PutLe(fields, e.name.size(), 2);
    PutLe(fields, Attributes(e), 4);
    if (crafted) {
      PutLe(fields, packed >> 32, 4);
      PutLe(fields, 0, 4);
    }
    fields.insert(fields.end(), e.name.begin(), e.name.end());
    // The salt follows the name, as kRar4FileSalt announces.
    if (encrypted) fields.insert(fields.end(), fileSalt.begin(), fileSalt.end());
    emit(Rar4Header(tarnex::kRar4File, flags, fields), data);
  }
  // Goes through emit, so it is encrypted along with the other headers.
  emit(Rar4Header(tarnex::kRar4End, 0x4000, {}), {});
  return ToString(out);
}

std::string WriteRar5Archive(const std::vector<RarTestEntry>& entries, const RarTestOptions& options) {
  Bytes out(std::begin(tarnex::kRar5Signature), std::end(tarnex::kRar5Signature));
  Bytes mainBody;
  PutVint(mainBody, (options.solid ? uint64_t{tarnex::kRar5MainSolid} : 0) |
                        (options.volume ? uint64_t{tarnex::kRar5MainVolume} : 0));
  tarnex::AppendRar5Block(out, tarnex::kRar5Main, 0, mainBody, {}, nullptr);
  if (!options.comment.empty()) {
    // A service block laid out as a file block, named "CMT".
    const Bytes data = ToBytes(options.comment);
    // Fields in a file block's order: flags, unpacked size, attributes, checksum, compression (0,
    // stored), host, name length, name.
    Bytes body;
    PutVint(body, tarnex::kRar5FileCrc);
    PutVint(body, data.size());
    PutVint(body, 0);
    PutLe(body, tarnex::Crc32(data.data(), data.size()), 4);
    PutVint(body, 0);
    PutVint(body, 1);
    PutVint(body, 3);
    body.insert(body.end(), {'C', 'M', 'T'});
    tarnex::AppendRar5Block(out, tarnex::kRar5Service, 0, body, {}, &data);
  }
  bool craftedOne = false;
  for (const RarTestEntry& e : entries) {
    const Bytes data = ToBytes(e.data);
    // A file copy holds nothing; its header tells the copied entry's size
    // and checksum.
    Bytes content = data;
    // If several entries bear the target's name, the last one counts; if none does, the entry's
    // own data is described.
    if (e.redirection == tarnex::kRar5FileCopy)
      for (const RarTestEntry& copied : entries)
        if (copied.name == e.target) content = ToBytes(copied.data);
    // A BLAKE2 record takes the place of the CRC. Folders get neither.
    const bool withCrc = !e.directory && !options.blake2 && !options.noChecksum;
    Bytes body;
    PutVint(body, e.directory ? uint64_t{tarnex::kRar5FileDirectory} : withCrc ? uint64_t{tarnex::kRar5FileCrc} : 0);
    PutVint(body, content.size());
    PutVint(body, Attributes(e));
    if (withCrc) PutLe(body, tarnex::Crc32(content.data(), content.size()), 4);
    PutVint(body, 0);  // stored, so never solid
    PutVint(body, e.windows ? tarnex::kRar5HostWindows : tarnex::kRar5HostUnix);
    PutVint(body, e.name.size());
    body.insert(body.end(), e.name.begin(), e.name.end());
    Bytes extra;
    if (e.redirection) {
      Bytes record;
      PutVint(record, tarnex::kRar5RecordRedirection);
      PutVint(record, static_cast<uint64_t>(e.redirection));
      PutVint(record, 0);  // flags
      PutVint(record, e.target.size());
      record.insert(record.end(), e.target.begin(), e.target.end());
      // The size in front does not count itself, so the record is built apart first.
      PutVint(extra, record.size());
      extra.insert(extra.end(), record.begin(), record.end());
    }
    if (!e.directory && options.blake2) {
      // A hash record: size, type, hash kind 0 (BLAKE2sp), the digest.
      std::array<uint8_t, BLAKE2S_OUTBYTES> digest{};
      // The null key with length 0 makes this a plain, unkeyed hash. For a file copy it covers the
      // copied entry's content.
      blake2sp(digest.data(), content.data(), nullptr, digest.size(), content.size(), 0);
      // Flips one bit, so the record stays well formed but no longer fits the content.
      if (options.wrongHash) digest[5] ^= 0x10;
      // One byte each for type and hash kind, plus the 32-byte digest, makes 34.
      PutVint(extra, 2 + digest.size());
      PutVint(extra, tarnex::kRar5RecordHash);
      PutVint(extra, tarnex::kRar5HashBlake2);
      extra.insert(extra.end(), digest.begin(), digest.end());
    }
    // With a password the false sizes must wait for EncryptRar5Archive: ReadRar5Blocks finds its
    // way through the plain archive by these very sizes.
    const bool crafted = options.password.empty() && Crafts(options) && !e.directory && !craftedOne;
    if (crafted) {
      craftedOne = true;
      Bytes block;
      tarnex::AppendRar5Block(block, tarnex::kRar5File, 0, body, extra, &data);
      // Cuts the data off again, since CraftedRar5Header takes a header alone.
      block.resize(block.size() - data.size());
      const Bytes craftedHeader = CraftedRar5Header(block, options);
      out.insert(out.end(), craftedHeader.begin(), craftedHeader.end());
      out.insert(out.end(), data.begin(), data.end());
    } else {
      tarnex::AppendRar5Block(out, tarnex::kRar5File, 0, body, extra, &data);
    }
  }
  Bytes endBody;
  PutVint(endBody, 0);
  tarnex::AppendRar5Block(out, tarnex::kRar5End, 0, endBody, {}, nullptr);
  if (options.password.empty()) return ToString(out);
  RarTestOptions encrypting = options;
  size_t file = 0;
  // Turns plain entries into indexes that count files without folders, the way filesSeen counts
  // them in EncryptRar5Archive. They join those the caller already listed.
  for (const RarTestEntry& e : entries) {
    if (e.directory) continue;
    if (e.plain) encrypting.plainFiles.push_back(file);
    ++file;
  }
  return EncryptRar5Archive(ToString(out), encrypting);
}

// Needs an archive with readable headers and true sizes, since ReadRar5Blocks walks it by them.
// The salt and keys made here serve the headers and, unless saltPerFile is set, the files too.
std::string EncryptRar5Archive(const std::string& plain, const RarTestOptions& options) {
  Bytes out(std::begin(tarnex::kRar5Signature), std::end(tarnex::kRar5Signature));
  const auto salt = Filled<16>(0x13);
  const tarnex::Rar5Keys keys = tarnex::DeriveRar5Keys(options.password, salt, options.kdfCount);
  const std::array<uint8_t, 12> check = tarnex::Rar5CheckValue(keys.passwordCheck);
  // Only the written count changes; the keys are still derived with kdfCount.
  const uint8_t claimedKdfCount = static_cast<uint8_t>(options.claimedKdfCount.value_or(options.kdfCount));
  // Unless told otherwise, checksums are keyed only while headers stay readable, where a plain
  // checksum would reveal something about the content.
  const bool keyedSums = options.keyedSums.value_or(!options.encryptHeaders);
  const auto cryptFlags = [&](bool withKeyedSums) {
    return (options.checkValue ? uint64_t{tarnex::kRar5CryptCheck} : 0) |
           (withKeyedSums && keyedSums ? uint64_t{tarnex::kRar5CryptKeyedSums} : 0);
  };
  // WinRAR keys a checksum with an HMAC-SHA256 under the hash key: a CRC-32
  // becomes the digest folded to 32 bits, a BLAKE2 digest the HMAC itself.
  const auto keyedHash = [&](const tarnex::Rar5Keys& fileKeys, const uint8_t* digest) {
    std::array<uint8_t, 32> mac{};
    unsigned int size = 0;
    // mac.size() also serves as the digest's length, as both are 32 bytes.
    HMAC(EVP_sha256(), fileKeys.hashKey.data(), static_cast<int>(fileKeys.hashKey.size()), digest, mac.size(),
         mac.data(), &size);
    return mac;
  };

  // Three separate counts: blockCount numbers the blocks passed to emit and varies the header
  // vectors, fileCount numbers encrypted files and varies their salts and vectors, and filesSeen
  // numbers all files but folders, for plainFiles.
  size_t blockCount = 0;
  size_t fileCount = 0;
  size_t filesSeen = 0;
  const auto emit = [&](uint64_t type, uint64_t flags, const Bytes& body, const Bytes& extra, const Bytes* data) {
    Bytes block;
    tarnex::AppendRar5Block(block, type, flags, body, extra, data);
    const size_t dataSize = data ? data->size() : 0;
    Bytes header(block.begin(), block.end() - static_cast<std::ptrdiff_t>(dataSize));
    // fileCount is raised before an encrypted file is emitted, so it is 1, not 0, for the first of
    // them.
    if (type == tarnex::kRar5File && fileCount == 1 && Crafts(options)) header = CraftedRar5Header(header, options);
    if (options.encryptHeaders) {
      // The headers share one key, so each gets its own vector, written in the clear before it.
      const auto iv = Filled<16>(static_cast<uint8_t>(0x40 + blockCount));
      PadAndEncrypt(header, keys.key.data(), 32, iv.data());
      out.insert(out.end(), iv.begin(), iv.end());
    }
    ++blockCount;
    out.insert(out.end(), header.begin(), header.end());
    if (data) out.insert(out.end(), data->begin(), data->end());
  };

  // Written straight to out, unencrypted and ahead of the other blocks, because a reader needs its
  // salt and count to derive the header key.
  if (options.encryptHeaders) {
    Bytes body;
    PutVint(body, 0);
    PutVint(body, cryptFlags(false));
    body.push_back(claimedKdfCount);
    body.insert(body.end(), salt.begin(), salt.end());
    if (options.checkValue) body.insert(body.end(), check.begin(), check.end());
    tarnex::AppendRar5Block(out, tarnex::kRar5Crypt, 0, body, {}, nullptr);
  }

  for (Rar5Block& b : ReadRar5Blocks(plain)) {
    size_t at = 0;
    // Leaves at behind the flags; the steps to the checksum further down go on from there.
    const uint64_t fileFlags = b.type == tarnex::kRar5File ? tarnex::GetVint(b.body.data(), at, b.body.size()).value() : 0;
    // filesSeen rises only when the tests before it pass. With plainFiles {1} and the blocks
    // folder, a, b, the folder leaves it at 0, a is compared as 0 and b as 1, so b stays plain.
    const bool plainFile = b.type == tarnex::kRar5File && !(fileFlags & tarnex::kRar5FileDirectory) &&
                           std::find(options.plainFiles.begin(), options.plainFiles.end(), filesSeen++) !=
                               options.plainFiles.end();
    if (b.type != tarnex::kRar5File || (fileFlags & tarnex::kRar5FileDirectory) || plainFile) {
      emit(b.type, b.flags, b.body, b.extra, DataOf(b));
      continue;
    }
    // A file: its checksums keyed, an encryption record first in its extra
    // area and its data padded to whole blocks and encrypted.
    const auto fileSalt = options.saltPerFile ? Filled<16>(static_cast<uint8_t>(0x60 + fileCount)) : salt;
    const tarnex::Rar5Keys fileKeys =
        options.saltPerFile ? tarnex::DeriveRar5Keys(options.password, fileSalt, options.kdfCount) : keys;
    const std::array<uint8_t, 12> fileCheck = tarnex::Rar5CheckValue(fileKeys.passwordCheck);
    tarnex::GetVint(b.body.data(), at, b.body.size());  // unpacked size
    tarnex::GetVint(b.body.data(), at, b.body.size());  // attributes
    // The optional 4-byte time stands before the checksum; past it, at points to the CRC.
    if (fileFlags & tarnex::kRar5FileTime) at += 4;
    if ((fileFlags & tarnex::kRar5FileCrc) && keyedSums) {
      const uint32_t keyed =
          tarnex::Rar5KeyedCrc(static_cast<uint32_t>(tarnex::GetLe(b.body.data() + at, 4)), fileKeys.hashKey);
      // Replaced in place with the same 4 bytes, so the body keeps its length.
      tarnex::SetLe(b.body.data() + at, keyed, 4);
    }
    Bytes records;
    // Raises fileCount after the salt has used it and before emit looks at it.
    const auto iv = Filled<16>(static_cast<uint8_t>(0x90 + fileCount++));
    Bytes crypt;
    PutVint(crypt, tarnex::kRar5RecordCrypt);
    PutVint(crypt, 0);
    PutVint(crypt, cryptFlags(true));
    crypt.push_back(claimedKdfCount);
    crypt.insert(crypt.end(), fileSalt.begin(), fileSalt.end());
    crypt.insert(crypt.end(), iv.begin(), iv.end());
    if (options.checkValue) crypt.insert(crypt.end(), fileCheck.begin(), fileCheck.end());
    PutVint(records, crypt.size());
    records.insert(records.end(), crypt.begin(), crypt.end());
    // Copies the records that were already there behind the encryption record. start marks the
    // size field, so each record is taken whole.
    for (size_t r = 0; r < b.extra.size();) {
      const size_t start = r;
      const size_t recordSize = tarnex::GetVint(b.extra.data(), r, b.extra.size()).value();
      const size_t recordEnd = r + recordSize;
      const uint64_t recordType = tarnex::GetVint(b.extra.data(), r, recordEnd).value();
      Bytes record(b.extra.begin() + start, b.extra.begin() + recordEnd);
      // A BLAKE2 record: size, type, hash kind 0, then the 32-byte digest.
      if (recordType == tarnex::kRar5RecordHash && keyedSums && recordEnd - r == 33) {
        // r stands on the hash kind, one byte before the digest. 33 is that byte plus the 32 of
        // the digest, which ends the record.
        const auto mac = keyedHash(fileKeys, b.extra.data() + r + 1);
        std::copy(mac.begin(), mac.end(), record.end() - 32);
      }
      records.insert(records.end(), record.begin(), record.end());
      r = recordEnd;
    }
    // The data grows to a multiple of 16 while the unpacked size in the body stays, which tells a
    // reader where the padding begins.
    PadAndEncrypt(b.data, fileKeys.key.data(), 32, iv.data());
    emit(b.type, b.flags, b.body, records, &b.data);
  }
  return ToString(out);
}

std::vector<Rar5Block> ReadRar5Blocks(const std::string& archive) {
  const Bytes in = ToBytes(archive);
  std::vector<Rar5Block> blocks;
  size_t p = sizeof tarnex::kRar5Signature;
  while (p < in.size()) {
    // Steps over the header checksum, which is not compared.
    size_t pos = p + 4;
    const uint64_t size = tarnex::GetVint(in.data(), pos, in.size()).value();
    const size_t headerEnd = pos + size;
    Rar5Block b;
    b.type = tarnex::GetVint(in.data(), pos, headerEnd).value();
    b.flags = tarnex::GetVint(in.data(), pos, headerEnd).value();
    const uint64_t extraSize =
        (b.flags & tarnex::kRar5HasExtra) ? tarnex::GetVint(in.data(), pos, headerEnd).value() : 0;
    b.hasData = (b.flags & tarnex::kRar5HasData) != 0;
    const uint64_t dataSize = b.hasData ? tarnex::GetVint(in.data(), pos, headerEnd).value() : 0;
    // With a block at 8, a one-byte size of 20 puts pos at 13 and headerEnd at 33. Type, flags,
    // extra size and data size, one byte each, move pos to 17; with 6 extra bytes the body is 17
    // to 26, the extra area 27 to 32, and data starts at 33.
    b.body.assign(in.begin() + pos, in.begin() + headerEnd - extraSize);
    b.extra.assign(in.begin() + headerEnd - extraSize, in.begin() + headerEnd);
    b.data.assign(in.begin() + headerEnd, in.begin() + headerEnd + dataSize);
    p = headerEnd + dataSize;
    blocks.push_back(std::move(b));
    // Whatever follows the end block is dropped. The test uses the stored copy because b has been
    // moved from.
    if (blocks.back().type == tarnex::kRar5End) break;
  }
  return blocks;
}

// The inverse of ReadRar5Blocks. Each header is made anew, so blocks can be changed or left out in
// between.
std::string JoinRar5Blocks(const std::vector<Rar5Block>& blocks) {
  Bytes out(std::begin(tarnex::kRar5Signature), std::end(tarnex::kRar5Signature));
  for (const Rar5Block& b : blocks) tarnex::AppendRar5Block(out, b.type, b.flags, b.body, b.extra, DataOf(b));
  return ToString(out);
}

std::string KeepFirstRar5Files(const std::string& plain, size_t count) {
  std::vector<Rar5Block> kept;
  // Counts file blocks, folders among them; blocks of other types are kept and not counted.
  size_t files = 0;
  for (Rar5Block& b : ReadRar5Blocks(plain))
    if (b.type != tarnex::kRar5File || files++ < count) kept.push_back(std::move(b));
  return JoinRar5Blocks(kept);
}

std::string UuDecodeFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::string out;
  bool started = false;
  while (std::getline(in, line)) {
    if (!started) {
      // Lines up to and including the "begin" line give no data. A file that cannot be read, or
      // has no such line, gives an empty string.
      started = line.rfind("begin ", 0) == 0;
      continue;
    }
    if (line == "end" || line.empty()) break;
    // Maps a character to 6 bits: a space gives 0, and so does a backquote, since 96 - 32 = 64
    // loses its top bit.
    const auto value = [](char c) { return static_cast<uint8_t>((c - 32) & 63); };
    // The first character gives the number of bytes on the line: 'M' is 77 - 32 = 45.
    size_t count = value(line[0]);
    if (count == 0) break;
    for (size_t i = 1; i + 3 < line.size() + 3 && count > 0; i += 4) {
      // Characters missing at the line's end read as 0, so trimmed trailing spaces do no harm.
      const auto at = [&](size_t k) { return k < line.size() ? value(line[k]) : uint8_t{0}; };
      // Four characters make three bytes: "0V%T" has the values 16, 54, 5, 52 and gives 67, 97,
      // 116, which is "Cat".
      const uint8_t bytes[3] = {static_cast<uint8_t>(at(i) << 2 | at(i + 1) >> 4),
                                static_cast<uint8_t>(at(i + 1) << 4 | at(i + 2) >> 2),
                                static_cast<uint8_t>(at(i + 2) << 6 | at(i + 3))};
      // count drops the padding bytes of the last group.
      for (int k = 0; k < 3 && count > 0; ++k, --count) out.push_back(static_cast<char>(bytes[k]));
    }
  }
  return out;
}

}  // namespace testsupport
