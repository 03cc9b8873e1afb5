#pragma once
// What the test's process holds open.

#include <string>

namespace testsupport {

// Descriptors of this process open on the file, or on any file below it
// when it is a folder; a removed file still counts while it is open.
int DescriptorsOn(const std::string& path);

}  // namespace testsupport
