#include "updater/rar4_prepare.h"

#include <array>
#include <string_view>
#include <vector>

#include "updater/rar_derived_keys.h"
#include "updater/rar_entry_type.h"
#include "updater/rar_key_cache.h"
#include "updater/rar_keys.h"
#include "updater/rar_pieces.h"

namespace tarnex {
namespace {

constexpr size_t kBlock = 16;
constexpr size_t kSaltSize = 8;
constexpr size_t kBaseHeaderSize = 7;

size_t RoundUp16(size_t n) { return (n + kBlock - 1) / kBlock * kBlock; }

// The checksum covers the whole header; those of the old comment header and
// of an old main header with a comment inside cover only their own 13
// bytes of fields.
bool HeaderCrcMatches(const Bytes& header) {
  const uint16_t stored = static_cast<uint16_t>(GetLe(header.data(), 2));
  if (Rar4HeaderCrc(header.data(), header.size()) == stored) return true;
  constexpr size_t kOwnFields = 13;
  const uint16_t flags = static_cast<uint16_t>(GetLe(header.data() + 3, 2));
  const bool partCovered = header[2] == kRar4OldComment || (header[2] == kRar4Main && (flags & kRar4MainComment));
  return partCovered && header.size() > kOwnFields && Rar4HeaderCrc(header.data(), kOwnFields) == stored;
}

class Rewriter {
 public:
  Rewriter(ArchiveBytes in, const PasswordSource& password, RarDerivedKeys& derived, PrepareRule rule,
           PreparedArchive& out)
      : in_(std::move(in)), password_(password), derived_(derived), rule_(rule), out_(out) {}

  PrepareStatus Run();

 private:
  // One header, and where its data lies in the archive.
  struct Block {
    Bytes header;
    size_t dataAt = 0;
    uint64_t dataSize = 0;
  };
  // Reads every header up to the end block, decrypting encrypted ones and
  // checking each one's checksum and sizes.
  PrepareStatus Walk(std::vector<Block>& blocks);
  using Salt = std::array<uint8_t, kSaltSize>;
  // The keys of the salt at `salt`; null when barred or past the bound.
  const Rar4Keys* Keys(const uint8_t* salt) {
    Salt key;
    std::copy(salt, salt + kSaltSize, key.begin());
    return keys_.Get(key);
  }
  // The file block decrypted: its header rewritten in place; its data
  // decrypted where it lies in the input, `dataSize` cut to what it holds.
  PrepareStatus FileBlock(Bytes& header, size_t dataAt, size_t& dataSize, RarFileFacts& facts);
  // Keeps the first archive comment: the comment block of a RAR 3 or later
  // archive as a one-file archive of its own, or the stored comment of an
  // older archive's main header.
  PrepareStatus SubBlockComment(Bytes header, size_t dataAt, size_t dataSize);
  void MainHeaderComment(const Bytes& header);
  // A header with its size and checksum made to fit.
  static Bytes Sealed(Bytes header) {
    SetLe(header.data() + 5, header.size(), 2);
    SetLe(header.data(), Rar4HeaderCrc(header.data(), header.size()), 2);
    return header;
  }

  ArchiveBytes in_;
  const PasswordSource& password_;
  RarDerivedKeys& derived_;
  const PrepareRule rule_;
  PreparedArchive& out_;
  // The rewrite, joined only when something was changed.
  RarPieces pieces_;
  bool changed_ = false;
  // Each header may name a salt of its own; barred from the start when the
  // headers are plain where only encrypted ones count.
  RarKeyCache<Salt, Rar4Keys> keys_{[this](const Salt& salt) { return derived_.Rar4(password_(), salt); }};
  bool plainRead_ = false;
};

PrepareStatus Rewriter::Walk(std::vector<Block>& blocks) {
  bool encryptedHeaders = false;
  const uint8_t* raw = in_.data();
  size_t p = sizeof kRar4Signature;
  for (bool firstBlock = true; p < in_.size(); firstBlock = false) {
    Block block;
    size_t next = 0;
    if (encryptedHeaders) {
      // A salt, then the header encrypted and padded to whole blocks.
      if (in_.size() - p < kSaltSize + kBlock) return PrepareStatus::kBrokenHeader;
      const Rar4Keys* found = Keys(raw + p);
      if (!found) return PrepareStatus::kTooManyKeyDerivations;
      const Rar4Keys& keys = *found;
      Bytes first(raw + p + kSaltSize, raw + p + kSaltSize + kBlock);
      AesCbc(false, keys.key.data(), keys.key.size(), keys.iv.data(), first.data(), first.size());
      const size_t size = GetLe(first.data() + 5, 2);
      const size_t padded = RoundUp16(size);
      // RAR 4 has no password check: a wrong password and damage look alike.
      if (size < kBaseHeaderSize || padded > in_.size() - p - kSaltSize)
        return PrepareStatus::kBrokenHeaderOrWrongPassword;
      block.header.assign(raw + p + kSaltSize, raw + p + kSaltSize + padded);
      AesCbc(false, keys.key.data(), keys.key.size(), keys.iv.data(), block.header.data(), block.header.size());
      block.header.resize(size);
      if (Rar4HeaderCrc(block.header.data(), block.header.size()) != GetLe(block.header.data(), 2))
        return PrepareStatus::kBrokenHeaderOrWrongPassword;
      next = p + kSaltSize + padded;
    } else {
      if (in_.size() - p < kBaseHeaderSize) return PrepareStatus::kBrokenHeader;
      const size_t size = GetLe(raw + p + 5, 2);
      if (size < kBaseHeaderSize || size > in_.size() - p) return PrepareStatus::kBrokenHeader;
      block.header.assign(raw + p, raw + p + size);
      next = p + size;
      // Encrypted data gets fresh checksums on the way to libarchive, so a
      // damaged header would go unseen there: every one is checked here.
      if (!HeaderCrcMatches(block.header)) return PrepareStatus::kBrokenHeader;
    }
    const Bytes& header = block.header;
    const uint8_t type = header[2];
    const uint16_t flags = static_cast<uint16_t>(GetLe(header.data() + 3, 2));
    uint64_t dataSize = 0;
    if (flags & kRar4LongBlock) {
      if (header.size() < 11) return PrepareStatus::kBrokenHeader;
      dataSize = GetLe(header.data() + 7, 4);
      if (type == kRar4File && (flags & kRar4FileLarge)) {
        if (header.size() < kRar4FileFixedSize + 8) return PrepareStatus::kBrokenHeader;
        dataSize |= GetLe(header.data() + kRar4FileFixedSize, 4) << 32;
      }
    }
    if (dataSize > in_.size() - next) return PrepareStatus::kBrokenHeader;
    block.dataAt = next;
    block.dataSize = dataSize;
    p = next + dataSize;
    const bool saysEncrypted = type == kRar4Main && (flags & kRar4MainEncryptedHeaders);
    // Whatever the plain headers hold, the archive is refused, and no key
    // is needed to say so.
    if (firstBlock && !saysEncrypted && rule_ == PrepareRule::kEncryptedHeaders) {
      plainRead_ = true;
      keys_.Bar();
    }
    if (saysEncrypted && !encryptedHeaders) {
      // rar writes the main header first; anything before it was read in
      // plain.
      if (!firstBlock) out_.encryptedAfterPlain = true;
      if (plainRead_) return PrepareStatus::kHeadersNotEncrypted;
      out_.headersEncrypted = !out_.encryptedAfterPlain;
      encryptedHeaders = true;
    }
    blocks.push_back(std::move(block));
    if (type == kRar4End) {
      out_.endedFirst = firstBlock;
      return PrepareStatus::kOk;
    }
  }
  // An archive cut after a whole block lacks its end block: it is broken.
  return PrepareStatus::kBrokenHeader;
}

PrepareStatus Rewriter::Run() {
  out_.rar4 = true;
  // Every header is read and checked before any file's data is decrypted.
  std::vector<Block> blocks;
  if (const PrepareStatus s = Walk(blocks); s != PrepareStatus::kOk) return s;
  pieces_.Add(Bytes(std::begin(kRar4Signature), std::end(kRar4Signature)));
  for (Block& block : blocks) {
    Bytes& header = block.header;
    const uint8_t type = header[2];
    const uint16_t flags = static_cast<uint16_t>(GetLe(header.data() + 3, 2));
    switch (type) {
      case kRar4Main:
        out_.multiVolume = (flags & kRar4MainVolume) != 0;
        out_.solid = (flags & kRar4MainSolid) != 0;
        if (flags & kRar4MainComment) MainHeaderComment(header);
        if (flags & kRar4MainEncryptedHeaders) {
          changed_ = true;
          SetLe(header.data() + 3, flags & ~kRar4MainEncryptedHeaders, 2);
        }
        pieces_.Add(Sealed(std::move(header)));
        break;
      case kRar4File: {
        RarFileFacts facts;
        size_t kept = block.dataSize;
        if (const PrepareStatus s = FileBlock(header, block.dataAt, kept, facts); s != PrepareStatus::kOk) return s;
        if (!EntryTypeFitsMode(facts, true)) return PrepareStatus::kTypeAndModeDisagree;
        // Within encrypted headers the CRC-32 is beyond the reach of anyone
        // without the password; in plain headers it is recomputed by whoever
        // builds an entry from a genuine file's cipher blocks they know the
        // plain text of (a prefix of it, or blocks spliced), so there it
        // proves nothing.
        facts.passwordSum = facts.encrypted && out_.headersEncrypted;
        pieces_.Add(Sealed(std::move(header)));
        pieces_.AddInput(block.dataAt, kept);
        out_.files.push_back(std::move(facts));
        break;
      }
      case kRar4SubBlock:
        if (const PrepareStatus s = SubBlockComment(std::move(header), block.dataAt, block.dataSize);
            s != PrepareStatus::kOk)
          return s;
        break;
      case kRar4End:
        pieces_.Add(Sealed(std::move(header)));
        pieces_.AddInput(block.dataAt, block.dataSize);
        break;
      default:
        // Recovery records and other service blocks are not needed.
        break;
    }
  }
  if (plainRead_) return PrepareStatus::kHeadersNotEncrypted;
  out_.bytes = changed_ ? pieces_.Join(std::move(in_)) : std::move(in_);
  return PrepareStatus::kOk;
}

void Rewriter::MainHeaderComment(const Bytes& header) {
  RarComment& comment = out_.comment;
  if (comment.state != RarComment::State::kNone) return;
  // After the main header's own fields: a comment header (checksum, type,
  // flags, size, unpacked size, version, method, comment checksum), then
  // the comment.
  constexpr size_t kAt = kBaseHeaderSize + 6;
  constexpr size_t kFixed = 13;
  if (header.size() < kAt + kFixed) {
    comment.state = RarComment::State::kBroken;
    return;
  }
  const uint8_t* c = header.data() + kAt;
  const size_t size = GetLe(c + 5, 2);
  const size_t unpacked = GetLe(c + 7, 2);
  if (size < kFixed || size > header.size() - kAt) {
    comment.state = RarComment::State::kBroken;
    return;
  }
  if (c[10] != kRar4Stored) {
    // Packed with the methods of RAR 2 and before.
    comment.state = RarComment::State::kUnknownFormat;
    return;
  }
  Bytes text(c + kFixed, c + size);
  if (text.size() != unpacked || (Crc32(text.data(), text.size()) & 0xFFFF) != GetLe(c + 11, 2)) {
    comment.state = RarComment::State::kBroken;
    return;
  }
  comment.text = std::move(text);
  comment.state = RarComment::State::kFound;
}

PrepareStatus Rewriter::SubBlockComment(Bytes header, size_t dataAt, size_t dataSize) {
  RarComment& comment = out_.comment;
  if (comment.state != RarComment::State::kNone || header.size() < kRar4FileFixedSize) return PrepareStatus::kOk;
  // A sub-block is laid out as a file block; its name tells its kind.
  const uint16_t flags = static_cast<uint16_t>(GetLe(header.data() + 3, 2));
  const size_t nameAt = kRar4FileFixedSize + ((flags & kRar4FileLarge) ? 8 : 0);
  const size_t nameSize = GetLe(header.data() + 26, 2);
  constexpr std::string_view kCommentName = "CMT";
  if (nameSize != kCommentName.size() || nameAt + nameSize > header.size() ||
      std::string_view(reinterpret_cast<const char*>(header.data() + nameAt), nameSize) != kCommentName)
    return PrepareStatus::kOk;
  header[2] = kRar4File;
  Bytes archive(std::begin(kRar4Signature), std::end(kRar4Signature));
  const Bytes main = Sealed({0, 0, kRar4Main, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  archive.insert(archive.end(), main.begin(), main.end());
  const PrepareStatus s = FileBlock(header, dataAt, dataSize, comment.facts);
  if (s == PrepareStatus::kTooManyKeyDerivations) return s;
  if (s != PrepareStatus::kOk || comment.facts.wrongPassword) {
    comment.state = RarComment::State::kBroken;
    return PrepareStatus::kOk;
  }
  header = Sealed(std::move(header));
  archive.insert(archive.end(), header.begin(), header.end());
  const auto data = in_.begin() + static_cast<std::ptrdiff_t>(dataAt);
  archive.insert(archive.end(), data, data + static_cast<std::ptrdiff_t>(dataSize));
  const Bytes end = Sealed({0, 0, kRar4End, 0x00, 0x40, 0, 0});
  archive.insert(archive.end(), end.begin(), end.end());
  comment.archive = std::move(archive);
  comment.state = RarComment::State::kFound;
  return PrepareStatus::kOk;
}

PrepareStatus Rewriter::FileBlock(Bytes& header, size_t dataAt, size_t& dataSize, RarFileFacts& facts) {
  if (header.size() < kRar4FileFixedSize) return PrepareStatus::kBrokenHeader;
  uint8_t* const data = in_.data() + dataAt;
  const uint8_t* h = header.data();
  uint16_t flags = static_cast<uint16_t>(GetLe(h + 3, 2));
  const size_t nameAt = kRar4FileFixedSize + ((flags & kRar4FileLarge) ? 8 : 0);
  const size_t nameSize = GetLe(h + 26, 2);
  if (nameAt + nameSize > header.size()) return PrepareStatus::kBrokenHeader;
  facts.unpackedSize = GetLe(h + 11, 4);
  if (flags & kRar4FileLarge) facts.unpackedSize |= GetLe(h + kRar4FileFixedSize + 4, 4) << 32;
  facts.unpackVersion = h[24];
  facts.method = h[25];
  facts.attributes = static_cast<uint32_t>(GetLe(h + 28, 4));
  facts.unixMode = h[15] == kRar4HostUnix || h[15] == kRar4HostMacOs || h[15] == kRar4HostBeOs;
  facts.directory = (flags & kRar4FileDirectory) == kRar4FileDirectory;
  facts.hasCrc = !facts.directory;
  facts.storedCrc = static_cast<uint32_t>(GetLe(h + 16, 4));
  // A Unicode name follows the plain one after a NUL.
  const std::string name(reinterpret_cast<const char*>(h + nameAt), nameSize);
  facts.name = name.substr(0, name.find('\0'));
  if (flags & kRar4FileSolid) out_.solid = true;
  if (!(flags & kRar4FileEncrypted)) return PrepareStatus::kOk;

  changed_ = true;
  facts.encrypted = true;
  const size_t saltAt = nameAt + nameSize;
  if (!(flags & kRar4FileSalt) || facts.unpackVersion < 29 || saltAt + kSaltSize > header.size()) {
    // The ciphers of RAR 2.x archives are not supported.
    facts.wrongPassword = true;
  } else if (keys_.Barred()) {
    // Nothing of it is decrypted: the archive is refused for its headers.
    facts.wrongPassword = true;
  } else {
    if (dataSize % kBlock != 0) return PrepareStatus::kBrokenHeader;
    const Rar4Keys* found = Keys(h + saltAt);
    if (!found) return PrepareStatus::kTooManyKeyDerivations;
    const Rar4Keys& keys = *found;
    AesCbc(false, keys.key.data(), keys.key.size(), keys.iv.data(), data, dataSize);
    if (facts.method == kRar4Stored) {
      if (facts.unpackedSize <= dataSize) dataSize = facts.unpackedSize;
      if (Crc32(data, dataSize) != GetLe(h + 16, 4)) facts.wrongPassword = true;
    }
    header.erase(header.begin() + static_cast<std::ptrdiff_t>(saltAt),
                 header.begin() + static_cast<std::ptrdiff_t>(saltAt + kSaltSize));
    flags &= static_cast<uint16_t>(~(kRar4FileSalt));
  }
  flags &= static_cast<uint16_t>(~kRar4FileEncrypted);
  SetLe(header.data() + 3, flags, 2);
  SetLe(header.data() + 7, dataSize & 0xFFFFFFFFu, 4);
  if (flags & kRar4FileLarge) SetLe(header.data() + kRar4FileFixedSize, uint64_t{dataSize} >> 32, 4);
  return PrepareStatus::kOk;
}

}  // namespace

PrepareStatus PrepareRar4(ArchiveBytes bytes, const PasswordSource& password, RarDerivedKeys& derived,
                          PrepareRule rule, PreparedArchive& out) {
  return Rewriter(std::move(bytes), password, derived, rule, out).Run();
}

}  // namespace tarnex
