#include "updater/rar4_prepare.h"

#include <array>
#include <map>

#include "updater/rar_keys.h"

namespace tarnex {
namespace {

constexpr size_t kBlock = 16;
constexpr size_t kSaltSize = 8;
constexpr size_t kBaseHeaderSize = 7;

size_t RoundUp16(size_t n) { return (n + kBlock - 1) / kBlock * kBlock; }

class Rewriter {
 public:
  Rewriter(Bytes in, const PasswordSource& password, PreparedArchive& out)
      : in_(std::move(in)), password_(password), out_(out) {}

  PrepareStatus Run();

 private:
  const Rar4Keys& Keys(const uint8_t* salt) {
    std::array<uint8_t, kSaltSize> key;
    std::copy(salt, salt + kSaltSize, key.begin());
    auto& slot = cache_[key];
    if (!slot) slot = DeriveRar4Keys(password_(), key);
    return *slot;
  }
  PrepareStatus FileBlock(Bytes header, Bytes data);
  void Append(Bytes header, const Bytes& data) {
    SetLe(header.data() + 5, header.size(), 2);
    SetLe(header.data(), Rar4HeaderCrc(header.data(), header.size()), 2);
    result_.insert(result_.end(), header.begin(), header.end());
    result_.insert(result_.end(), data.begin(), data.end());
  }

  Bytes in_;
  const PasswordSource& password_;
  PreparedArchive& out_;
  Bytes result_{std::begin(kRar4Signature), std::end(kRar4Signature)};
  bool changed_ = false;
  std::map<std::array<uint8_t, kSaltSize>, std::optional<Rar4Keys>> cache_;
};

PrepareStatus Rewriter::Run() {
  out_.rar4 = true;
  bool encryptedHeaders = false;
  bool ended = false;
  const uint8_t* raw = in_.data();
  size_t p = sizeof kRar4Signature;
  while (p < in_.size()) {
    Bytes header;
    size_t next = 0;
    if (encryptedHeaders) {
      // A salt, then the header encrypted and padded to whole blocks.
      if (in_.size() - p < kSaltSize + kBlock) return PrepareStatus::kBrokenHeader;
      const Rar4Keys& keys = Keys(raw + p);
      Bytes first(raw + p + kSaltSize, raw + p + kSaltSize + kBlock);
      AesCbc(false, keys.key.data(), keys.key.size(), keys.iv.data(), first.data(), first.size());
      const size_t size = GetLe(first.data() + 5, 2);
      const size_t padded = RoundUp16(size);
      if (size < kBaseHeaderSize || padded > in_.size() - p - kSaltSize) return PrepareStatus::kWrongPassword;
      header.assign(raw + p + kSaltSize, raw + p + kSaltSize + padded);
      AesCbc(false, keys.key.data(), keys.key.size(), keys.iv.data(), header.data(), header.size());
      header.resize(size);
      if (Rar4HeaderCrc(header.data(), header.size()) != GetLe(header.data(), 2)) return PrepareStatus::kWrongPassword;
      next = p + kSaltSize + padded;
    } else {
      if (in_.size() - p < kBaseHeaderSize) return PrepareStatus::kBrokenHeader;
      const size_t size = GetLe(raw + p + 5, 2);
      if (size < kBaseHeaderSize || size > in_.size() - p) return PrepareStatus::kBrokenHeader;
      header.assign(raw + p, raw + p + size);
      next = p + size;
    }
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
    Bytes data(raw + next, raw + next + dataSize);
    p = next + dataSize;

    switch (type) {
      case kRar4Main:
        out_.multiVolume = (flags & kRar4MainVolume) != 0;
        out_.solid = (flags & kRar4MainSolid) != 0;
        if (flags & kRar4MainEncryptedHeaders) {
          encryptedHeaders = true;
          changed_ = true;
          SetLe(header.data() + 3, flags & ~kRar4MainEncryptedHeaders, 2);
        }
        Append(std::move(header), {});
        break;
      case kRar4File:
        if (const PrepareStatus s = FileBlock(std::move(header), std::move(data)); s != PrepareStatus::kOk) return s;
        break;
      case kRar4End:
        Append(std::move(header), data);
        ended = true;
        p = in_.size();
        break;
      default:
        // Comments, recovery records and other service blocks are not
        // needed to unpack.
        break;
    }
  }
  // An archive cut after a whole block lacks its end block: it is broken.
  if (!ended) return PrepareStatus::kBrokenHeader;
  out_.bytes = changed_ ? std::move(result_) : std::move(in_);
  return PrepareStatus::kOk;
}

PrepareStatus Rewriter::FileBlock(Bytes header, Bytes data) {
  if (header.size() < kRar4FileFixedSize) return PrepareStatus::kBrokenHeader;
  const uint8_t* h = header.data();
  uint16_t flags = static_cast<uint16_t>(GetLe(h + 3, 2));
  const size_t nameAt = kRar4FileFixedSize + ((flags & kRar4FileLarge) ? 8 : 0);
  const size_t nameSize = GetLe(h + 26, 2);
  if (nameAt + nameSize > header.size()) return PrepareStatus::kBrokenHeader;
  RarFileFacts facts;
  facts.unpackedSize = GetLe(h + 11, 4);
  if (flags & kRar4FileLarge) facts.unpackedSize |= GetLe(h + kRar4FileFixedSize + 4, 4) << 32;
  facts.unpackVersion = h[24];
  facts.method = h[25];
  facts.attributes = static_cast<uint32_t>(GetLe(h + 28, 4));
  facts.directory = (flags & kRar4FileDirectory) == kRar4FileDirectory;
  // A Unicode name follows the plain one after a NUL.
  const std::string name(reinterpret_cast<const char*>(h + nameAt), nameSize);
  facts.name = name.substr(0, name.find('\0'));
  if (flags & kRar4FileSolid) out_.solid = true;
  if (!(flags & kRar4FileEncrypted)) {
    Append(std::move(header), data);
    out_.files.push_back(std::move(facts));
    return PrepareStatus::kOk;
  }

  changed_ = true;
  facts.encrypted = true;
  const size_t saltAt = nameAt + nameSize;
  if (!(flags & kRar4FileSalt) || facts.unpackVersion < 29 || saltAt + kSaltSize > header.size()) {
    // The ciphers of RAR 2.x archives are not supported.
    facts.wrongPassword = true;
  } else {
    if (data.size() % kBlock != 0) return PrepareStatus::kBrokenHeader;
    const Rar4Keys& keys = Keys(h + saltAt);
    AesCbc(false, keys.key.data(), keys.key.size(), keys.iv.data(), data.data(), data.size());
    if (facts.method == kRar4Stored) {
      if (facts.unpackedSize <= data.size()) data.resize(facts.unpackedSize);
      if (Crc32(data.data(), data.size()) != GetLe(h + 16, 4)) facts.wrongPassword = true;
    }
    header.erase(header.begin() + static_cast<std::ptrdiff_t>(saltAt),
                 header.begin() + static_cast<std::ptrdiff_t>(saltAt + kSaltSize));
    flags &= static_cast<uint16_t>(~(kRar4FileSalt));
  }
  flags &= static_cast<uint16_t>(~kRar4FileEncrypted);
  SetLe(header.data() + 3, flags, 2);
  SetLe(header.data() + 7, data.size() & 0xFFFFFFFFu, 4);
  if (flags & kRar4FileLarge) SetLe(header.data() + kRar4FileFixedSize, data.size() >> 32, 4);
  Append(std::move(header), data);
  out_.files.push_back(std::move(facts));
  return PrepareStatus::kOk;
}

}  // namespace

PrepareStatus PrepareRar4(Bytes bytes, const PasswordSource& password, PreparedArchive& out) {
  return Rewriter(std::move(bytes), password, out).Run();
}

}  // namespace tarnex
