#include "updater/write_acl.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "updater/group_members.h"

namespace tarnex {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr uint32_t kAclVersion = 2;
constexpr size_t kHeaderSize = 4;
constexpr size_t kEntrySize = 8;  // tag (16 bits), permissions (16), id (32)
constexpr uint16_t kUser = 0x02;
constexpr uint16_t kGroup = 0x08;
constexpr uint16_t kMask = 0x10;
constexpr uint16_t kWrite = 0x02;

// The attribute is little-endian whatever the machine.
uint32_t Little(std::string_view bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The attribute's value, or an errno. A descriptor opened with O_PATH has
// no attribute calls of its own on older kernels; its /proc name reaches
// the same inode without a lookup by path.
int ReadAcl(int fd, std::string& value) {
  std::vector<char> buffer(256);
  for (int tries = 0; tries < 8; ++tries) {
    ssize_t got = ::fgetxattr(fd, kAccessAcl, buffer.data(), buffer.size());
    if (got < 0 && errno == EBADF) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      got = ::getxattr(self.c_str(), kAccessAcl, buffer.data(), buffer.size());
    }
    if (got >= 0) {
      value.assign(buffer.data(), static_cast<size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
    buffer.resize(buffer.size() * 4);
  }
  return ERANGE;
}

}  // namespace

std::string AclValueWriteRefusal(std::string_view value, const struct stat& st) {
  if (value.size() < kHeaderSize || (value.size() - kHeaderSize) % kEntrySize != 0 ||
      Little(value, 0, 4) != kAclVersion)
    return "has an access ACL that cannot be read";
  // Without a mask nothing limits the named entries.
  uint16_t mask = 07;
  for (size_t at = kHeaderSize; at < value.size(); at += kEntrySize)
    if (Little(value, at, 2) == kMask) mask = static_cast<uint16_t>(Little(value, at + 2, 2));
  for (size_t at = kHeaderSize; at < value.size(); at += kEntrySize) {
    const uint32_t tag = Little(value, at, 2);
    if (!(Little(value, at + 2, 2) & mask & kWrite)) continue;
    const uint32_t id = Little(value, at + 4, 4);
    if (tag == kUser && id != st.st_uid && id != ::geteuid() && id != 0)
      return "has an access ACL that lets user " + std::to_string(id) + " write it";
    if (tag == kGroup && !GroupHoldsOnlyUs(id))
      return "has an access ACL that lets group " + std::to_string(id) + " write it";
  }
  return {};
}

std::string AclWriteRefusal(int fd, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return {};
  std::string value;
  const int error = ReadAcl(fd, value);
  if (error == ENODATA || error == ENOTSUP) return {};
  if (error != 0) return "has an access ACL that cannot be read: " + std::generic_category().message(error);
  return AclValueWriteRefusal(value, st);
}

}  // namespace tarnex
