#include "updater/rar5_prepare.h"

#include <array>
#include <optional>
#include <string_view>

#include "updater/rar_derived_keys.h"
#include "updater/rar_entry_type.h"
#include "updater/rar_key_cache.h"
#include "updater/rar_keys.h"
#include "updater/rar_pieces.h"

namespace tarnex {
namespace {

constexpr size_t kBlock = 16;

size_t RoundUp16(size_t n) { return (n + kBlock - 1) / kBlock * kBlock; }

struct CryptRecord {
  int kdfCount = 0;
  std::array<uint8_t, 16> salt{};
  std::array<uint8_t, 16> iv{};
  bool hasCheck = false;
  std::array<uint8_t, 12> check{};
  bool keyedSums = false;
};

// The fields after version and flags of an archive or file encryption
// record; `withIv` for files.
std::optional<CryptRecord> ParseCrypt(const uint8_t* p, size_t pos, size_t end, bool withIv) {
  CryptRecord r;
  const auto version = GetVint(p, pos, end);
  const auto flags = GetVint(p, pos, end);
  if (!version || !flags || *version != 0 || pos >= end) return std::nullopt;
  r.kdfCount = p[pos++];
  if (r.kdfCount > kRar5MaxKdfCount) return std::nullopt;
  r.hasCheck = (*flags & kRar5CryptCheck) != 0;
  r.keyedSums = (*flags & kRar5CryptKeyedSums) != 0;
  const size_t need = 16 + (withIv ? 16 : 0) + (r.hasCheck ? 12 : 0);
  if (end - pos < need) return std::nullopt;
  std::copy(p + pos, p + pos + 16, r.salt.begin());
  pos += 16;
  if (withIv) {
    std::copy(p + pos, p + pos + 16, r.iv.begin());
    pos += 16;
  }
  if (r.hasCheck) std::copy(p + pos, p + pos + 12, r.check.begin());
  return r;
}

// Where a packed stream ends: after its block marked last. Encrypted data
// is padded to whole cipher blocks, and a reader would take the padding for
// one more block. Nothing when the blocks do not parse.
std::optional<size_t> PackedStreamEnd(const uint8_t* data, size_t size) {
  constexpr uint8_t kLastBlock = 0x40;
  size_t pos = 0;
  while (size - pos >= 2) {
    const uint8_t flags = data[pos];
    const size_t sizeBytes = ((flags >> 3) & 3) + 1;
    if (sizeBytes > 3 || size - pos < 2 + sizeBytes) return std::nullopt;
    uint8_t check = 0x5A ^ flags;
    size_t blockSize = 0;
    for (size_t i = 0; i < sizeBytes; ++i) {
      const uint8_t b = data[pos + 2 + i];
      check ^= b;
      blockSize |= static_cast<size_t>(b) << (8 * i);
    }
    if (check != data[pos + 1]) return std::nullopt;
    pos += 2 + sizeBytes;
    if (blockSize > size - pos) return std::nullopt;
    pos += blockSize;
    if (flags & kLastBlock) return pos;
  }
  return std::nullopt;
}

class Rewriter {
 public:
  Rewriter(ArchiveBytes in, const PasswordSource& password, RarDerivedKeys& derived, PrepareRule rule,
           PreparedArchive& out)
      : in_(std::move(in)), password_(password), derived_(derived), rule_(rule), out_(out) {}

  PrepareStatus Run();

 private:
  using Salt = std::pair<std::array<uint8_t, 16>, int>;
  // The keys of a salt and round count; null when barred or past the bound.
  const Rar5Keys* Keys(const CryptRecord& r) { return keys_.Get(std::make_pair(r.salt, r.kdfCount)); }
  // Whether the record holds a check value that is not damaged.
  static bool CheckIntact(const CryptRecord& r) {
    if (!r.hasCheck) return false;
    std::array<uint8_t, 8> stored{};
    std::copy(r.check.begin(), r.check.begin() + 8, stored.begin());
    const std::array<uint8_t, 12> sum = Rar5CheckValue(stored);
    return std::equal(r.check.begin() + 8, r.check.end(), sum.begin() + 8);
  }
  // Whether the check value says the password is wrong (a damaged check
  // value says nothing).
  bool CheckFails(const CryptRecord& r, const Rar5Keys& keys) const {
    if (!CheckIntact(r)) return false;
    return !std::equal(keys.passwordCheck.begin(), keys.passwordCheck.end(), r.check.begin());
  }
  // The file (or service) block decrypted: its new header in `header`; its
  // data decrypted where it lies in the input, `dataSize` cut to what it
  // holds.
  PrepareStatus FileBlock(uint64_t flags, const uint8_t* body, size_t bodySize, const uint8_t* extra,
                          size_t extraSize, size_t dataAt, size_t& dataSize, Bytes& header, RarFileFacts& facts);
  // Keeps the first archive comment as a one-file archive of its own.
  PrepareStatus Comment(uint64_t flags, const uint8_t* body, size_t bodySize, const uint8_t* extra,
                        size_t extraSize, size_t dataAt, size_t dataSize);

  ArchiveBytes in_;
  const PasswordSource& password_;
  RarDerivedKeys& derived_;
  const PrepareRule rule_;
  PreparedArchive& out_;
  // The rewrite, joined only when something was changed.
  RarPieces pieces_;
  bool changed_ = false;
  // Barred once a file has refused the password (the wrapper stops at that
  // file, and a wrong password must not cost one derivation per salt the
  // archive names), and from the start when the headers are plain where
  // only encrypted ones count.
  RarKeyCache<Salt, Rar5Keys> keys_{
      [this](const Salt& salt) { return derived_.Rar5(password_(), salt.first, salt.second); }};
  bool plainRead_ = false;
};

PrepareStatus Rewriter::Run() {
  std::optional<std::array<uint8_t, 32>> headerKey;
  bool headerCheckUsed = false;
  bool ended = false;
  size_t p = sizeof kRar5Signature;
  const uint8_t* raw = in_.data();
  pieces_.Add(Bytes(std::begin(kRar5Signature), std::end(kRar5Signature)));
  for (bool firstBlock = true; p < in_.size(); firstBlock = false) {
    Bytes header;
    size_t next = 0;
    if (headerKey) {
      // A header that does not decrypt is damaged when the check value
      // vouched for the password; without one either may be the cause.
      const PrepareStatus failed =
          headerCheckUsed ? PrepareStatus::kBrokenHeader : PrepareStatus::kBrokenHeaderOrWrongPassword;
      // An IV, then the header encrypted and padded to whole blocks.
      if (in_.size() - p < 2 * kBlock) return PrepareStatus::kBrokenHeader;
      std::array<uint8_t, 16> iv;
      std::copy(raw + p, raw + p + kBlock, iv.begin());
      Bytes first(raw + p + kBlock, raw + p + 2 * kBlock);
      AesCbc(false, headerKey->data(), 32, iv.data(), first.data(), first.size());
      size_t pos = 4;
      const auto size = GetVint(first.data(), pos, first.size());
      // The size is checked against what is left before any sum on it: a
      // size near 2^64 would wrap to a tiny header.
      const size_t left = in_.size() - p - kBlock;
      if (!size || *size > left - pos || RoundUp16(pos + *size) > left) return failed;
      const size_t padded = RoundUp16(pos + *size);
      header.assign(raw + p + kBlock, raw + p + kBlock + padded);
      AesCbc(false, headerKey->data(), 32, iv.data(), header.data(), header.size());
      header.resize(pos + *size);
      next = p + kBlock + padded;
      if (Crc32(header.data() + 4, header.size() - 4) != GetLe(header.data(), 4)) return failed;
    } else {
      size_t pos = p + 4;
      const auto size = GetVint(raw, pos, in_.size());
      if (!size || *size > in_.size() - pos) return PrepareStatus::kBrokenHeader;
      header.assign(raw + p, raw + pos + *size);
      next = pos + *size;
      if (Crc32(header.data() + 4, header.size() - 4) != GetLe(header.data(), 4)) return PrepareStatus::kBrokenHeader;
    }

    const uint8_t* h = header.data();
    size_t pos = 4;
    GetVint(h, pos, header.size());
    const auto type = GetVint(h, pos, header.size());
    const auto flags = GetVint(h, pos, header.size());
    if (!type || !flags) return PrepareStatus::kBrokenHeader;
    uint64_t extraSize = 0;
    uint64_t dataSize = 0;
    if (*flags & kRar5HasExtra) {
      const auto v = GetVint(h, pos, header.size());
      if (!v) return PrepareStatus::kBrokenHeader;
      extraSize = *v;
    }
    if (*flags & kRar5HasData) {
      const auto v = GetVint(h, pos, header.size());
      if (!v) return PrepareStatus::kBrokenHeader;
      dataSize = *v;
    }
    if (extraSize > header.size() - pos || dataSize > in_.size() - next) return PrepareStatus::kBrokenHeader;
    const size_t extraStart = header.size() - extraSize;
    const uint8_t* body = h + pos;
    const size_t bodySize = extraStart - pos;
    const uint8_t* extra = h + extraStart;
    const size_t dataAt = next;
    p = next + dataSize;
    // Whatever the plain headers hold, the archive is refused, and no key
    // is needed to say so.
    if (firstBlock && *type != kRar5Crypt && rule_ == PrepareRule::kEncryptedHeaders) {
      plainRead_ = true;
      keys_.Bar();
    }

    switch (*type) {
      case kRar5Crypt: {
        // rar writes it first; anything before it was read in plain.
        if (!firstBlock && !headerKey) {
          out_.encryptedAfterPlain = true;
          if (plainRead_) return PrepareStatus::kHeadersNotEncrypted;
        }
        const auto record = ParseCrypt(body, 0, bodySize, false);
        if (!record) return PrepareStatus::kBrokenHeader;
        const Rar5Keys* keys = Keys(*record);
        if (!keys) return keys_.Barred() ? PrepareStatus::kWrongPassword : PrepareStatus::kTooManyKeyDerivations;
        if (CheckFails(*record, *keys)) return PrepareStatus::kWrongPassword;
        headerCheckUsed = record->hasCheck;
        headerKey = keys->key;
        // A file's IV now lies beyond the reach of anyone without the
        // password, unless a header came before in plain.
        out_.headersEncrypted = !out_.encryptedAfterPlain;
        changed_ = true;
        break;
      }
      case kRar5Main: {
        size_t at = 0;
        const auto archiveFlags = GetVint(body, at, bodySize);
        if (!archiveFlags) return PrepareStatus::kBrokenHeader;
        out_.multiVolume = (*archiveFlags & kRar5MainVolume) != 0;
        out_.solid = (*archiveFlags & kRar5MainSolid) != 0;
        // The locator in the extra area points at offsets that change here.
        pieces_.Add(Rar5BlockHeader(*type, *flags, Bytes(body, body + bodySize), {}, std::nullopt));
        break;
      }
      case kRar5File: {
        RarFileFacts facts;
        Bytes fileHeader;
        size_t kept = dataSize;
        if (const PrepareStatus s =
                FileBlock(*flags, body, bodySize, extra, extraSize, dataAt, kept, fileHeader, facts);
            s != PrepareStatus::kOk)
          return s;
        if (!EntryTypeFitsMode(facts, false)) return PrepareStatus::kTypeAndModeDisagree;
        if (facts.wrongPassword) keys_.Bar();
        pieces_.Add(std::move(fileHeader));
        pieces_.AddInput(dataAt, kept);
        out_.files.push_back(std::move(facts));
        break;
      }
      case kRar5Service:
        // Only the archive comment is kept: quick-open copies, recovery
        // records and the like are not needed.
        if (const PrepareStatus s = Comment(*flags, body, bodySize, extra, extraSize, dataAt, dataSize);
            s != PrepareStatus::kOk)
          return s;
        break;
      default: {
        const bool hasData = (*flags & kRar5HasData) != 0;
        pieces_.Add(Rar5BlockHeader(*type, *flags, Bytes(body, body + bodySize), Bytes(extra, extra + extraSize),
                                    hasData ? std::optional<uint64_t>(dataSize) : std::nullopt));
        if (hasData) pieces_.AddInput(dataAt, dataSize);
        if (*type == kRar5End) {
          ended = true;
          out_.endedFirst = firstBlock;
          p = in_.size();
        }
        break;
      }
    }
  }
  // An archive cut after a whole block lacks its end block: it is broken.
  if (!ended) return PrepareStatus::kBrokenHeader;
  if (plainRead_) return PrepareStatus::kHeadersNotEncrypted;
  out_.bytes = changed_ ? pieces_.Join(std::move(in_)) : std::move(in_);
  return PrepareStatus::kOk;
}

PrepareStatus Rewriter::Comment(uint64_t flags, const uint8_t* body, size_t bodySize, const uint8_t* extra,
                                size_t extraSize, size_t dataAt, size_t dataSize) {
  if (out_.comment.state != RarComment::State::kNone) return PrepareStatus::kOk;
  // The name follows the flags, sizes, attributes, time, CRC and the
  // compression and host fields, as in a file block.
  size_t pos = 0;
  const auto fileFlags = GetVint(body, pos, bodySize);
  if (!fileFlags || !GetVint(body, pos, bodySize) || !GetVint(body, pos, bodySize)) return PrepareStatus::kOk;
  if (*fileFlags & kRar5FileTime) pos += 4;
  if (*fileFlags & kRar5FileCrc) pos += 4;
  if (!GetVint(body, pos, bodySize) || !GetVint(body, pos, bodySize)) return PrepareStatus::kOk;
  const auto nameSize = GetVint(body, pos, bodySize);
  constexpr std::string_view kCommentName = "CMT";
  if (!nameSize || *nameSize != kCommentName.size() || bodySize - pos < *nameSize ||
      std::string_view(reinterpret_cast<const char*>(body + pos), *nameSize) != kCommentName)
    return PrepareStatus::kOk;
  RarComment& comment = out_.comment;
  Bytes archive(std::begin(kRar5Signature), std::end(kRar5Signature));
  AppendRar5Block(archive, kRar5Main, 0, Bytes{0}, {}, nullptr);
  Bytes header;
  const PrepareStatus s = FileBlock(flags, body, bodySize, extra, extraSize, dataAt, dataSize, header, comment.facts);
  if (s == PrepareStatus::kTooManyKeyDerivations) return s;
  if (s != PrepareStatus::kOk || comment.facts.wrongPassword) {
    comment.state = RarComment::State::kBroken;
    return PrepareStatus::kOk;
  }
  archive.insert(archive.end(), header.begin(), header.end());
  const auto data = in_.begin() + static_cast<std::ptrdiff_t>(dataAt);
  archive.insert(archive.end(), data, data + static_cast<std::ptrdiff_t>(dataSize));
  AppendRar5Block(archive, kRar5End, 0, Bytes{0}, {}, nullptr);
  comment.archive = std::move(archive);
  comment.state = RarComment::State::kFound;
  return PrepareStatus::kOk;
}

PrepareStatus Rewriter::FileBlock(uint64_t flags, const uint8_t* body, size_t bodySize, const uint8_t* extra,
                                  size_t extraSize, size_t dataAt, size_t& dataSize, Bytes& header,
                                  RarFileFacts& facts) {
  uint8_t* const data = in_.data() + dataAt;
  const auto headerDataSize = [&] {
    return (flags & kRar5HasData) ? std::optional<uint64_t>(dataSize) : std::nullopt;
  };
  size_t pos = 0;
  const auto fileFlags = GetVint(body, pos, bodySize);
  const auto unpackedSize = GetVint(body, pos, bodySize);
  const auto attributes = GetVint(body, pos, bodySize);
  if (!fileFlags || !unpackedSize || !attributes) return PrepareStatus::kBrokenHeader;
  const size_t timeAt = pos;
  if (*fileFlags & kRar5FileTime) pos += 4;
  const size_t crcAt = pos;
  if (*fileFlags & kRar5FileCrc) pos += 4;
  const size_t restAt = pos;
  const auto compression = GetVint(body, pos, bodySize);
  const auto host = GetVint(body, pos, bodySize);
  const auto nameSize = GetVint(body, pos, bodySize);
  if (!compression || !host || !nameSize || *nameSize > bodySize - pos) return PrepareStatus::kBrokenHeader;
  facts.name.assign(reinterpret_cast<const char*>(body + pos), *nameSize);
  facts.unpackedSize = *unpackedSize;
  facts.attributes = static_cast<uint32_t>(*attributes);
  facts.unixMode = *host == kRar5HostUnix;
  facts.directory = (*fileFlags & kRar5FileDirectory) != 0;
  facts.unpackVersion = 50;
  const uint64_t method = (*compression >> 7) & 7;
  facts.method = static_cast<int32_t>(0x30 + method);
  uint32_t crc = (*fileFlags & kRar5FileCrc) ? static_cast<uint32_t>(GetLe(body + crcAt, 4)) : 0;

  // The extra records, without the encryption record (and without a keyed
  // hash, which libarchive could not check); a BLAKE2sp hash is kept in the
  // facts for the reader's own check.
  std::optional<CryptRecord> crypt;
  Bytes keptExtra;
  size_t at = 0;
  while (at < extraSize) {
    const size_t recordStart = at;
    const auto recordSize = GetVint(extra, at, extraSize);
    if (!recordSize || *recordSize > extraSize - at) return PrepareStatus::kBrokenHeader;
    const size_t recordEnd = at + *recordSize;
    const auto recordType = GetVint(extra, at, recordEnd);
    if (!recordType) return PrepareStatus::kBrokenHeader;
    if (*recordType == kRar5RecordRedirection) {
      facts.redirection = true;
      // Its type, flags and target name.
      size_t field = at;
      const auto kind = GetVint(extra, field, recordEnd);
      const auto redirectionFlags = GetVint(extra, field, recordEnd);
      const auto targetSize = GetVint(extra, field, recordEnd);
      if (!kind || !redirectionFlags || !targetSize || *targetSize > recordEnd - field)
        return PrepareStatus::kBrokenHeader;
      facts.redirectionType = *kind;
      facts.redirectionTarget.assign(reinterpret_cast<const char*>(extra + field), *targetSize);
    }
    if (*recordType == kRar5RecordCrypt) {
      crypt = ParseCrypt(extra, at, recordEnd, true);
      if (!crypt) return PrepareStatus::kBrokenHeader;
    } else {
      if (*recordType == kRar5RecordHash) {
        // Kind 0 is BLAKE2sp; a record of that kind without its digest
        // could never be checked.
        const auto kind = GetVint(extra, at, recordEnd);
        if (!kind) return PrepareStatus::kBrokenHeader;
        if (*kind == kRar5HashBlake2) {
          if (recordEnd - at < facts.storedBlake2.size()) return PrepareStatus::kBrokenHeader;
          std::copy(extra + at, extra + at + facts.storedBlake2.size(), facts.storedBlake2.begin());
          facts.hasBlake2 = true;
        }
      }
      keptExtra.insert(keptExtra.end(), extra + recordStart, extra + recordEnd);
    }
    at = recordEnd;
  }
  facts.hasCrc = (*fileFlags & kRar5FileCrc) != 0;
  if (!crypt) {
    facts.storedCrc = crc;
    header = Rar5BlockHeader(kRar5File, flags, Bytes(body, body + bodySize), Bytes(extra, extra + extraSize),
                             headerDataSize());
    return PrepareStatus::kOk;
  }

  changed_ = true;
  facts.encrypted = true;
  // Whoever holds a genuine entry copies its salt and check value, and
  // with an IV of their own makes its first cipher block decrypt to what
  // they like. Inside encrypted headers the IV and checksum are beyond
  // their reach, so any checksum, plain or keyed (rar writes it plain
  // there), proves the data. With plain headers the IV, method and sizes
  // are theirs to set, and even a keyed BLAKE2sp, which they cannot make
  // fit, proves only the data: its name, folder and mode are theirs too.
  facts.passwordSum = out_.headersEncrypted && (facts.hasCrc || facts.hasBlake2);
  uint64_t newFileFlags = *fileFlags;
  const Rar5Keys* keys = nullptr;
  if (!keys_.Barred()) {
    keys = Keys(*crypt);
    if (!keys) return PrepareStatus::kTooManyKeyDerivations;
  }
  if (!keys || CheckFails(*crypt, *keys)) {
    facts.wrongPassword = true;
  } else {
    if (dataSize % kBlock != 0) return PrepareStatus::kBrokenHeader;
    AesCbc(false, keys->key.data(), keys->key.size(), crypt->iv.data(), data, dataSize);
    if (method == 0 && *unpackedSize <= dataSize) dataSize = *unpackedSize;
    if (method != 0)
      if (const auto end = PackedStreamEnd(data, dataSize)) dataSize = *end;
    // A link or file copy has no data of its own to check: it is refused
    // as what it is, never taken for a wrong password.
    const bool ownData = !facts.redirection;
    if (crypt->keyedSums && (*fileFlags & kRar5FileCrc)) {
      if (method == 0) {
        // Stored data is checked here and its plain checksum put back.
        const uint32_t plain = Crc32(data, dataSize);
        if (ownData && Rar5KeyedCrc(plain, keys->hashKey) != crc) facts.wrongPassword = true;
        crc = plain;
      } else {
        // Packed data is checked by the reader after unpacking.
        facts.keyedCrc = true;
        facts.storedCrc = crc;
        facts.hashKey = keys->hashKey;
        newFileFlags &= ~static_cast<uint64_t>(kRar5FileCrc);
      }
    } else if (ownData && method == 0 && (*fileFlags & kRar5FileCrc) && Crc32(data, dataSize) != crc) {
      facts.wrongPassword = true;
    }
    if (crypt->keyedSums) {
      // A keyed hash record cannot be checked by libarchive: the reader
      // checks it after unpacking, and it is dropped here.
      Bytes withoutHash;
      size_t r = 0;
      while (r < keptExtra.size()) {
        const size_t start = r;
        const auto size = GetVint(keptExtra.data(), r, keptExtra.size());
        const size_t end = r + *size;
        const auto type = GetVint(keptExtra.data(), r, end);
        if (*type != kRar5RecordHash) withoutHash.insert(withoutHash.end(), keptExtra.begin() + start, keptExtra.begin() + end);
        r = end;
      }
      keptExtra = std::move(withoutHash);
      facts.keyedBlake2 = facts.hasBlake2;
      facts.hashKey = keys->hashKey;
    }
  }

  if (!facts.keyedCrc) facts.storedCrc = crc;
  Bytes newBody;
  PutVint(newBody, newFileFlags);
  PutVint(newBody, *unpackedSize);
  PutVint(newBody, *attributes);
  if (*fileFlags & kRar5FileTime) newBody.insert(newBody.end(), body + timeAt, body + timeAt + 4);
  if (newFileFlags & kRar5FileCrc) PutLe(newBody, crc, 4);
  newBody.insert(newBody.end(), body + restAt, body + bodySize);
  header = Rar5BlockHeader(kRar5File, flags, newBody, keptExtra, headerDataSize());
  return PrepareStatus::kOk;
}

}  // namespace

Bytes Rar5BlockHeader(uint64_t type, uint64_t flags, const Bytes& body, const Bytes& extra,
                      std::optional<uint64_t> dataSize) {
  Bytes header;
  PutVint(header, type);
  flags &= ~static_cast<uint64_t>(kRar5HasExtra | kRar5HasData);
  if (!extra.empty()) flags |= kRar5HasExtra;
  if (dataSize) flags |= kRar5HasData;
  PutVint(header, flags);
  if (!extra.empty()) PutVint(header, extra.size());
  if (dataSize) PutVint(header, *dataSize);
  header.insert(header.end(), body.begin(), body.end());
  header.insert(header.end(), extra.begin(), extra.end());
  Bytes sized;
  PutVint(sized, header.size());
  sized.insert(sized.end(), header.begin(), header.end());
  Bytes out;
  PutLe(out, Crc32(sized.data(), sized.size()), 4);
  out.insert(out.end(), sized.begin(), sized.end());
  return out;
}

void AppendRar5Block(Bytes& out, uint64_t type, uint64_t flags, const Bytes& body, const Bytes& extra,
                     const Bytes* data) {
  const Bytes header =
      Rar5BlockHeader(type, flags, body, extra, data ? std::optional<uint64_t>(data->size()) : std::nullopt);
  out.insert(out.end(), header.begin(), header.end());
  if (data) out.insert(out.end(), data->begin(), data->end());
}

PrepareStatus PrepareRar5(ArchiveBytes bytes, const PasswordSource& password, RarDerivedKeys& derived,
                          PrepareRule rule, PreparedArchive& out) {
  return Rewriter(std::move(bytes), password, derived, rule, out).Run();
}

}  // namespace tarnex
