#include "engine/files/html_page.h"

#include "common/file_system.h"
#include "engine/runtime/content_coding.h"
#include "platform/com/error.h"
#include "platform/image/file_bytes.h"
#include "platform/text/utf16.h"

namespace brivo {

bool HtmlPageBytes(const std::string& strHtml, std::span<const uint8_t> body, const std::string& contentEncoding,
                   std::vector<uint8_t>& bytes) {
  if (!strHtml.empty()) {
    bytes = text::ToUtf16LeBytes(strHtml);
    return true;
  }
  if (modGZip::IsCoded(contentEncoding)) {
    modGZip::DecodedBody decoded = modGZip::DecodeContent(body, contentEncoding);
    if (!decoded.Ok()) return false;
    bytes = std::move(decoded.bytes);
    return true;
  }
  bytes.assign(body.begin(), body.end());
  return true;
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
                            const std::string& contentEncoding, const std::vector<uint8_t>* pageBytes) {
  if (body.empty()) return HtmlPageWrite::kEmptyBody;
  if (downloadFolder.empty() || fileName.empty()) return HtmlPageWrite::kWriteFailed;
  const korm::clsFileSystem fs;
  if (!fs.FolderExists(downloadFolder)) fs.CreateFolder(downloadFolder);
  const std::string path = fs.BuildPath(downloadFolder, fileName);
  // A body written as it came is written from where it lies.
  if (pageBytes != nullptr || (strHtml.empty() && !modGZip::IsCoded(contentEncoding))) {
    return WriteFileReplacing(path, pageBytes != nullptr ? std::span<const uint8_t>(*pageBytes) : body)
               ? HtmlPageWrite::kWritten
               : HtmlPageWrite::kWriteFailed;
  }
  std::vector<uint8_t> bytes;
  if (!HtmlPageBytes(strHtml, body, contentEncoding, bytes)) return HtmlPageWrite::kWriteFailed;
  return WriteFileReplacing(path, bytes) ? HtmlPageWrite::kWritten : HtmlPageWrite::kWriteFailed;
}

}  // namespace brivo
