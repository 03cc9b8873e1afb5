#include "tests/support/rar_writer.h"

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

constexpr uint32_t kUnixFile = 0100644;
constexpr uint32_t kUnixFolder = 040755;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

void PadAndEncrypt(Bytes& data, const uint8_t* key, size_t keySize, const uint8_t* iv) {
  data.resize((data.size() + 15) / 16 * 16, 0);
  tarnex::AesCbc(true, key, keySize, iv, data.data(), data.size());
}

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
  PutLe(h, 7 + fields.size(), 2);
  h.insert(h.end(), fields.begin(), fields.end());
  tarnex::SetLe(h.data(), tarnex::Rar4HeaderCrc(h.data(), h.size()), 2);
  return h;
}

}  // namespace

std::string WriteRar4Archive(const std::vector<RarTestEntry>& entries, const RarTestOptions& options) {
  const bool encrypt = !options.password.empty();
  const auto headerSalt = Filled<8>(0x31);
  const tarnex::Rar4Keys headerKeys =
      options.encryptHeaders ? tarnex::DeriveRar4Keys(options.password, headerSalt) : tarnex::Rar4Keys{};
  Bytes out(std::begin(tarnex::kRar4Signature), std::end(tarnex::kRar4Signature));
  const auto emit = [&](Bytes header, const Bytes& data) {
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
  const Bytes main = Rar4Header(tarnex::kRar4Main, mainFlags, Bytes(6, 0));
  out.insert(out.end(), main.begin(), main.end());

  const auto fileSalt = Filled<8>(0x52);
  const tarnex::Rar4Keys fileKeys = encrypt ? tarnex::DeriveRar4Keys(options.password, fileSalt) : tarnex::Rar4Keys{};
  for (size_t i = 0; i < entries.size(); ++i) {
    const RarTestEntry& e = entries[i];
    Bytes data = ToBytes(e.data);
    uint16_t flags = tarnex::kRar4LongBlock;
    if (e.directory) flags |= tarnex::kRar4FileDirectory;
    if (options.solid && i > 0) flags |= tarnex::kRar4FileSolid;
    const bool encrypted = encrypt && !e.directory;
    if (encrypted) flags |= tarnex::kRar4FileEncrypted | tarnex::kRar4FileSalt;
    const uint32_t crc = tarnex::Crc32(data.data(), data.size());
    const uint64_t unpacked = data.size();
    if (encrypted) PadAndEncrypt(data, fileKeys.key.data(), 16, fileKeys.iv.data());
    Bytes fields;
    PutLe(fields, data.size(), 4);
    PutLe(fields, unpacked, 4);
    fields.push_back(3);  // Unix
    PutLe(fields, crc, 4);
    PutLe(fields, 0x5A8E6000, 4);  // 2025-04-14 12:00:00 in DOS form
    fields.push_back(29);
    fields.push_back(tarnex::kRar4Stored);
    PutLe(fields, e.name.size(), 2);
    PutLe(fields, e.directory ? kUnixFolder : kUnixFile, 4);
    fields.insert(fields.end(), e.name.begin(), e.name.end());
    if (encrypted) fields.insert(fields.end(), fileSalt.begin(), fileSalt.end());
    emit(Rar4Header(tarnex::kRar4File, flags, fields), data);
  }
  emit(Rar4Header(tarnex::kRar4End, 0x4000, {}), {});
  return ToString(out);
}

std::string WriteRar5Archive(const std::vector<RarTestEntry>& entries, const RarTestOptions& options) {
  const bool encrypt = !options.password.empty();
  Bytes out(std::begin(tarnex::kRar5Signature), std::end(tarnex::kRar5Signature));
  const auto salt = Filled<16>(0x13);
  const tarnex::Rar5Keys keys =
      encrypt ? tarnex::DeriveRar5Keys(options.password, salt, options.kdfCount) : tarnex::Rar5Keys{};
  const std::array<uint8_t, 12> check = tarnex::Rar5CheckValue(keys.passwordCheck);

  size_t blockCount = 0;
  const auto emit = [&](uint64_t type, const Bytes& body, const Bytes& extra, const Bytes* data) {
    Bytes block;
    tarnex::AppendRar5Block(block, type, 0, body, extra, data);
    const size_t dataSize = data ? data->size() : 0;
    Bytes header(block.begin(), block.end() - static_cast<std::ptrdiff_t>(dataSize));
    if (options.encryptHeaders) {
      const auto iv = Filled<16>(static_cast<uint8_t>(0x40 + blockCount));
      PadAndEncrypt(header, keys.key.data(), 32, iv.data());
      out.insert(out.end(), iv.begin(), iv.end());
    }
    ++blockCount;
    out.insert(out.end(), header.begin(), header.end());
    if (data) out.insert(out.end(), data->begin(), data->end());
  };

  if (options.encryptHeaders) {
    Bytes body;
    PutVint(body, 0);
    PutVint(body, options.checkValue ? uint64_t{tarnex::kRar5CryptCheck} : 0);
    body.push_back(static_cast<uint8_t>(options.kdfCount));
    body.insert(body.end(), salt.begin(), salt.end());
    if (options.checkValue) body.insert(body.end(), check.begin(), check.end());
    Bytes block;
    tarnex::AppendRar5Block(block, tarnex::kRar5Crypt, 0, body, {}, nullptr);
    out.insert(out.end(), block.begin(), block.end());
  }
  Bytes mainBody;
  PutVint(mainBody, (options.solid ? uint64_t{tarnex::kRar5MainSolid} : 0) |
                        (options.volume ? uint64_t{tarnex::kRar5MainVolume} : 0));
  emit(tarnex::kRar5Main, mainBody, {}, nullptr);

  for (size_t i = 0; i < entries.size(); ++i) {
    const RarTestEntry& e = entries[i];
    Bytes data = ToBytes(e.data);
    const bool encrypted = encrypt && !e.directory;
    uint32_t crc = tarnex::Crc32(data.data(), data.size());
    if (encrypted && options.keyedSums) crc = tarnex::Rar5KeyedCrc(crc, keys.hashKey);
    Bytes body;
    PutVint(body, e.directory ? uint64_t{tarnex::kRar5FileDirectory} : uint64_t{tarnex::kRar5FileCrc});
    PutVint(body, data.size());
    PutVint(body, e.directory ? kUnixFolder : kUnixFile);
    if (!e.directory) PutLe(body, crc, 4);
    PutVint(body, 0);  // stored, so never solid
    PutVint(body, 1);                                     // Unix
    PutVint(body, e.name.size());
    body.insert(body.end(), e.name.begin(), e.name.end());
    Bytes extra;
    if (encrypted) {
      const auto iv = Filled<16>(static_cast<uint8_t>(0x90 + i));
      Bytes record;
      PutVint(record, tarnex::kRar5RecordCrypt);
      PutVint(record, 0);
      PutVint(record, (options.checkValue ? uint64_t{tarnex::kRar5CryptCheck} : 0) |
                        (options.keyedSums ? uint64_t{tarnex::kRar5CryptKeyedSums} : 0));
      record.push_back(static_cast<uint8_t>(options.kdfCount));
      record.insert(record.end(), salt.begin(), salt.end());
      record.insert(record.end(), iv.begin(), iv.end());
      if (options.checkValue) record.insert(record.end(), check.begin(), check.end());
      PutVint(extra, record.size());
      extra.insert(extra.end(), record.begin(), record.end());
      PadAndEncrypt(data, keys.key.data(), 32, iv.data());
    }
    emit(tarnex::kRar5File, body, extra, &data);
  }
  Bytes endBody;
  PutVint(endBody, 0);
  emit(tarnex::kRar5End, endBody, {}, nullptr);
  return ToString(out);
}

std::string UuDecodeFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::string out;
  bool started = false;
  while (std::getline(in, line)) {
    if (!started) {
      started = line.rfind("begin ", 0) == 0;
      continue;
    }
    if (line == "end" || line.empty()) break;
    const auto value = [](char c) { return static_cast<uint8_t>((c - 32) & 63); };
    size_t count = value(line[0]);
    if (count == 0) break;
    for (size_t i = 1; i + 3 < line.size() + 3 && count > 0; i += 4) {
      const auto at = [&](size_t k) { return k < line.size() ? value(line[k]) : uint8_t{0}; };
      const uint8_t bytes[3] = {static_cast<uint8_t>(at(i) << 2 | at(i + 1) >> 4),
                                static_cast<uint8_t>(at(i + 1) << 4 | at(i + 2) >> 2),
                                static_cast<uint8_t>(at(i + 2) << 6 | at(i + 3))};
      for (int k = 0; k < 3 && count > 0; ++k, --count) out.push_back(static_cast<char>(bytes[k]));
    }
  }
  return out;
}

}  // namespace testsupport
