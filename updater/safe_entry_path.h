#pragma once
// Archive entry names that stay below the destination folder.

#include <optional>
#include <string>
#include <string_view>

namespace tarnex {

// The name as a relative path below the folder; nullopt for an empty,
// absolute or drive-qualified name, or one with a ".." part, with the
// reason in `refusal` when given.
std::optional<std::string> SafeRelativePath(std::string_view entryName, std::string* refusal = nullptr);

}  // namespace tarnex
