/*
 * Puts into words what a file's name promises and what its first bytes show, for a message on a
 * refused file. The name is judged by its extension alone and the content by a few opening marks,
 * both in lower case, so neither depends on how letters are written. Content that matches no mark
 * is called unknown data.
 */
#include "checker/found_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace brivo::check {

namespace {

constexpr std::size_t kLookWithin = 1024;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower;
}

// The text at the start of the bytes, past a UTF-8 byte-order mark and
// blanks, in lower case.
std::string Opening(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kLookWithin));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return Lower(text);
}

}  // namespace

std::string ExpectedByName(const std::string& file, bool picture) {
  const std::string ext = Lower(std::filesystem::path(file).extension().string());
  if (ext == ".jpg" || ext == ".jpeg") return "a JPEG picture";
  if (ext == ".png") return "a PNG picture";
  if (ext == ".gif") return "a GIF picture";
  if (ext == ".tif" || ext == ".tiff") return "a TIFF picture";
  if (ext == ".pdf") return "a PDF";
  return picture ? "a picture" : "a PDF or a picture";
}

std::string FoundInstead(std::span<const uint8_t> bytes) {
  const std::string opening = Opening(bytes);
  // Tested before XML, since a page may begin with "<?xml" and have its "<html" further on; that
  // tag is looked for throughout the opening, not just at its start.
  if (opening.starts_with("<!doctype html") || opening.find("<html") != std::string::npos) return "an HTML page";
  if (opening.starts_with("<?xml")) return "an XML document";
  // The mark is in lower case because the opening was lowered.
  if (opening.starts_with("%pdf-")) return "a PDF";
  // "BM", then the file's size and two reserved words of zeros.
  if (bytes.size() >= 10 && bytes[0] == 'B' && bytes[1] == 'M' && bytes[6] == 0 && bytes[7] == 0 && bytes[8] == 0 &&
      bytes[9] == 0) {
    return "a BMP picture";
  }
  return "unknown data";
}

}  // namespace brivo::check
