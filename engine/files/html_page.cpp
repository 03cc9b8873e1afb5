#include "engine/files/html_page.h"

#include "common/file_system.h"
#include "platform/com/error.h"
#include "platform/image/file_bytes.h"
#include "platform/text/utf16.h"

namespace brivo {

std::vector<uint8_t> HtmlPageBytes(const std::string& strHtml, std::span<const uint8_t> body) {
  if (!strHtml.empty()) return text::ToUtf16LeBytes(strHtml);
  return {body.begin(), body.end()};
}

bool WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes) {
  try {
    img::WriteFileAtomically(path, bytes, "WriteFileReplacing");
    return true;
  } catch (const com::ComError&) {
    return false;
  }
}

HtmlPageWrite WriteHtmlPage(const std::string& downloadFolder, const std::string& fileName,
                            const std::string& strHtml, std::span<const uint8_t> body,
                            const std::vector<uint8_t>* pageBytes) {
  if (body.empty()) return HtmlPageWrite::kEmptyBody;
  if (downloadFolder.empty() || fileName.empty()) return HtmlPageWrite::kWriteFailed;
  const korm::clsFileSystem fs;
  if (!fs.FolderExists(downloadFolder)) fs.CreateFolder(downloadFolder);
  const std::string path = fs.BuildPath(downloadFolder, fileName);
  // A body written as it came is written from where it lies, never copied.
  if (pageBytes != nullptr || strHtml.empty()) {
    return WriteFileReplacing(path, pageBytes != nullptr ? std::span<const uint8_t>(*pageBytes) : body)
               ? HtmlPageWrite::kWritten
               : HtmlPageWrite::kWriteFailed;
  }
  return WriteFileReplacing(path, HtmlPageBytes(strHtml, body)) ? HtmlPageWrite::kWritten
                                                                : HtmlPageWrite::kWriteFailed;
}

}  // namespace brivo
