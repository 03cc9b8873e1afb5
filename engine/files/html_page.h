#pragma once
// Writing a case's fetched page into its HTML file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brivo {

enum class HtmlPageWrite {
  kWritten,
  kEmptyBody,    // the last response had no body: nothing is saved
  kWriteFailed,  // the folder or file could not be written
};

// The bytes of the page file: a given text as UTF-16LE without a byte-order
// mark; for an empty text the response body as the request object holds it
// (its codings undone where it was received).
std::vector<uint8_t> HtmlPageBytes(const std::string& strHtml, std::span<const uint8_t> body);

// Writes the page into fileName inside downloadFolder (made when missing).
// The file is written under a temporary name and renamed, so a failed or cut
// write never leaves a page that later counts as cached.
HtmlPageWrite WriteHtmlPage(const std::string& downloadFolder, const std::string& fileName,
                            const std::string& strHtml, std::span<const uint8_t> body,
                            const std::vector<uint8_t>* pageBytes = nullptr);

// Replaces path with bytes through a temporary file in the same folder;
// False when that fails (nothing is left at path then, an old file stays).
bool WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace brivo
