#pragma once
// Write permission an access ACL gives beyond what the mode bits show: with
// such an ACL the mode's group bits are only its mask, and a user or group
// named in it may write the item as far as that mask lets them.

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace tarnex {

// Why the access ACL of the item open at `fd` (an O_PATH descriptor too)
// lets another user write it: a named user other than its owner, the user
// the updater runs as or root, or a named group holding someone else, with
// write under the mask. An ACL that cannot be read is refused. Empty when
// none does (no ACL, a link, a file system without ACLs).
std::string AclWriteRefusal(int fd, const struct stat& st);

// The same over the ACL's extended attribute value as the kernel stores it.
std::string AclValueWriteRefusal(std::string_view value, const struct stat& st);

}  // namespace tarnex
