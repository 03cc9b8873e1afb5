#pragma once
// Access ACLs for tests, as setfacl sets them: the kernel's binary value of
// "system.posix_acl_access", set on an open file or folder.

#include <fcntl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/file_handle.h"

namespace updatertest {

inline constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;
inline constexpr uint32_t kNoId = 0xFFFFFFFF;

struct Entry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id = kNoId;
};

// The extended attribute's value: version 2, then each entry little-endian.
inline std::string AclValue(std::initializer_list<Entry> entries, uint32_t version = 2) {
  std::string value;
  const auto put = [&](uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
  };
  put(version, 4);
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return value;
}

// u::rwx,<named>,g::r-x,m::<mask>,o::r-x in the kernel's order.
inline std::string NamedAcl(uint16_t tag, uint16_t perm, uint32_t id, uint16_t mask = 07) {
  if (tag == kUser)
    return AclValue({{kUserObj, 07}, {kUser, perm, id}, {kGroupObj, 05}, {kMask, mask}, {kOther, 05}});
  return AclValue({{kUserObj, 07}, {kGroupObj, 05}, {kGroup, perm, id}, {kMask, mask}, {kOther, 05}});
}

// errno of setting the access ACL on the file or folder at `path`.
inline int SetAcl(const std::string& path, const std::string& value) {
  const korm::FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  return ::fsetxattr(fd.get(), "system.posix_acl_access", value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// errno of setting the default ACL (what new items inherit) on the folder
// at `path`, as `setfacl -d` does.
inline int SetDefaultAcl(const std::string& path, const std::string& value) {
  const korm::FileHandle fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  return ::fsetxattr(fd.get(), "system.posix_acl_default", value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// Whether the item at `path` has an access ACL beyond its mode.
inline bool HasAccessAcl(const std::string& path) {
  return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

// Whether the file system of `path` takes access ACLs.
inline bool AclsWork(const std::string& path) {
  return SetAcl(path, AclValue({{kUserObj, 07}, {kGroupObj, 05}, {kOther, 05}})) == 0;
}

}  // namespace updatertest
