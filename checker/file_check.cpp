#include "checker/file_check.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cctype>
#include <exception>
#include <filesystem>
#include <vector>

#include "checker/check_protocol.h"
#include "checker/file_access.h"
#include "checker/file_identity.h"
#include "checker/found_format.h"
#include "checker/pdf_check.h"
#include "checker/report.h"
#include "platform/fd/unique_fd.h"
#include "platform/image/decode.h"
#include "platform/image/file_bytes.h"
#include "platform/image/image_error.h"
#include "platform/image/image_format.h"

namespace brivo::check {

namespace {

constexpr std::size_t kHeaderWindow = 1024;
// What the check needs beside the file's bytes: the program and its
// libraries mapped, the check's stack, the libraries' working memory.
constexpr int64_t kCheckBaseMiB = 128;

std::string_view View(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsPdf(std::string_view text) { return text.substr(0, kHeaderWindow).find("%PDF-") != std::string_view::npos; }

bool NamesPdfOrPicture(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* named : {".pdf", ".tif", ".tiff", ".jpg", ".jpeg", ".gif", ".png"})
    if (ext == named) return true;
  return false;
}

// Refuses a file of no format its kind or name asks for (expected, "a
// PDF"), saying what it holds instead.
bool Unrecognised(const std::string& expected, const std::vector<uint8_t>& bytes) {
  Say(kFound, "expected " + expected + ", found " + FoundInstead(bytes));
  return false;
}

// Every page of a TIFF and every frame of a GIF: a file cut after its
// first picture does not open. Why one does not is said.
bool ImageOpens(const std::string& file, const std::vector<uint8_t>& bytes, int32_t pageBound) {
  if (img::SniffFormat(bytes) == img::ImageFormat::Unknown) return Unrecognised(ExpectedByName(file, true), bytes);
  try {
    img::ReadWholeImage(bytes, pageBound);
  } catch (const com::ComError& e) {
    Say(e.Number() == img::kErrImageBound ? kAllowance : kPicture, e.Description());
    return false;
  }
  return true;
}

// The kind's verdict on the bytes read from file (identity: the file as it
// is once checked).
bool BytesOpen(const std::string& file, const std::vector<uint8_t>& bytes, FileKind kind, int32_t pageBound,
               const std::string& plainCopy, FileIdentity& identity) {
  switch (kind) {
    case FileKind::kPdf:
      // An error page in place of a document is said as such, whatever its name.
      if (!IsPdf(View(bytes))) return Unrecognised("a PDF", bytes);
      return PdfOpens(file, bytes, identity, pageBound, plainCopy);
    case FileKind::kImage:
      return ImageOpens(file, bytes, pageBound);
    case FileKind::kAny:
      // By content, and a PDF or picture name must hold one of them. Other
      // files (a ZIP holding a PDF) are PDFs only when they begin as one.
      if (View(bytes).starts_with("%PDF-") || (IsPdf(View(bytes)) && NamesPdfOrPicture(file)))
        return PdfOpens(file, bytes, identity, pageBound);
      if (img::SniffFormat(bytes) != img::ImageFormat::Unknown) return ImageOpens(file, bytes, pageBound);
      return !NamesPdfOrPicture(file) || Unrecognised(ExpectedByName(file, false), bytes);
  }
  return false;
}

// The bytes of file and the identity of the file they were read from;
// nothing, and why set, when the path holds no regular file or another
// process keeps its lock. A file that changed while it was read (another
// check cut its tail) is read again, so the identity is that of the bytes;
// one that keeps changing keeps the identity taken before its last read
// and is found changed. Each read holds a shared lock, which another
// check's cut waits for: a cut under way shows its new length beside its
// old times. A link at the path is read as the file it names.
std::vector<uint8_t> ReadIdentified(const std::string& file, FileIdentity& identity, std::string& why) {
  constexpr int kReads = 3;
  std::vector<uint8_t> bytes;
  for (int read = 0; read < kReads; ++read) {
    const plat::UniqueFd fd = OpenRegular(file, O_RDONLY, why);
    if (!fd.valid() || !LockWithin(fd.get(), LOCK_SH, why)) return {};
    IdentifyOpen(fd.get(), identity);
    bytes = img::ReadOpenFileBytes(fd.get(), file, "FileOpens");
    if (FileIdentity after; Identify(file, after) && SameFile(after, identity)) break;
  }
  return bytes;
}

}  // namespace

bool KindNamed(std::string_view word, FileKind& kind) {
  if (word == kKindAny) {
    kind = FileKind::kAny;
  } else if (word == kKindPdf) {
    kind = FileKind::kPdf;
  } else if (word == kKindImage) {
    kind = FileKind::kImage;
  } else {
    return false;
  }
  return true;
}

bool TooLargeToCheck(const std::string& file, int64_t memoryMiB) {
  struct stat st {};
  // What is no regular file (a FIFO) has no size to judge by.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return st.st_size > (memoryMiB - kCheckBaseMiB) * (int64_t{1} << 20);
}

bool FileOpens(const std::string& file, FileKind kind, int32_t pageBound, const std::string& plainCopy) {
  try {
    // Which file is read: a cut of its tail, and the verdict, hold for it alone.
    FileIdentity identity;
    std::string unread;
    const std::vector<uint8_t> bytes = ReadIdentified(file, identity, unread);
    if (!unread.empty()) Say(kUnread, unread);
    if (bytes.empty()) return false;
    if (!BytesOpen(file, bytes, kind, pageBound, plainCopy, identity)) return false;
    // The verdict is about the file that stays at the path: one put there
    // while this one was checked, or written meanwhile, was never checked.
    if (const std::string why = NotTheFileChecked(file, identity); !why.empty()) {
      Say(kReplaced, why);
      return false;
    }
    // The host compares it again once this process has ended.
    Say(kChecked, IdentityText(identity));
    return true;
  } catch (const std::exception&) {
    // A file the toolkit or a decoder cannot read does not open.
  }
  return false;
}

}  // namespace brivo::check
