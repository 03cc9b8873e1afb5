#pragma once
// Whole small files (settings, lists, desktop entries) written and read
// without following anything another program put at their names.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace korm {

// Writes `content` into a new file of an unpredictable name beside `file`
// (made new, never through a link or an existing file), gives it `mode`,
// flushes it to the disk and renames it over `file`. False, with nothing at
// `file` changed and no temporary file left, when any step fails.
bool WriteFileNew(const std::filesystem::path& file, std::string_view content, mode_t mode);

struct RegularFileText {
  enum class State { kRead, kMissing, kRefused };
  State state = State::kMissing;
  std::string text;
  mode_t mode = 0;  // the permission bits when read
};

// The content of `file` when it is a regular file and not a link; missing
// when nothing stands at the name; refused for a link, a FIFO, a folder, a
// device or a file that cannot be read. Never waits on what stands there.
RegularFileText ReadRegularFile(const std::filesystem::path& file);

}  // namespace korm
