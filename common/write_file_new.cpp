#include "common/write_file_new.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_handle.h"
#include "platform/fd/file_beside.h"

namespace korm {

bool WriteFileNew(const std::filesystem::path& file, std::string_view content, mode_t mode) {
  // Made private first: the mode is widened only on the file itself.
  plat::FileBeside beside(file.string(), 0600);
  beside.SetMode(mode);
  beside.Write(content);
  return beside.MoveOver() == 0;
}

RegularFileText ReadRegularFile(const std::filesystem::path& file) {
  RegularFileText result;
  const FileHandle fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) {
    result.state = errno == ENOENT ? RegularFileText::State::kMissing : RegularFileText::State::kRefused;
    return result;
  }
  result.state = RegularFileText::State::kRefused;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
  char chunk[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.text.clear();
      return result;
    }
    if (n == 0) break;
    result.text.append(chunk, static_cast<size_t>(n));
  }
  result.state = RegularFileText::State::kRead;
  result.mode = st.st_mode & 07777;
  return result;
}

}  // namespace korm
