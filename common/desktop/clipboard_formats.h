#pragma once
// How a list of files and its preferred drop effect travel on the X
// clipboard: as a text/uri-list, as GNOME's copied-files list (whose first
// line says copy or cut), and under the name "Preferred DropEffect" as the
// 4-byte little-endian drop effect itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korm::clipformat {

inline constexpr const char* kUriList = "text/uri-list";
inline constexpr const char* kGnomeCopiedFiles = "x-special/gnome-copied-files";
inline constexpr const char* kPreferredDropEffect = "Preferred DropEffect";
inline constexpr const char* kUtf8Text = "UTF8_STRING";
inline constexpr const char* kPlainText = "text/plain;charset=utf-8";

inline constexpr int32_t kDropEffectCopy = 1;
inline constexpr int32_t kDropEffectMove = 2;

// An absolute path as a file URI ("file:///a%20b"); a relative path as a
// relative reference (percent-encoded, no scheme), since it is not made absolute.
std::string FileUri(const std::string& path);
// Lines ended by CRLF.
std::string UriList(const std::vector<std::string>& paths);
// "copy" or "cut" (when the effect asks for a move), then the URIs, one a line.
std::string GnomeCopiedFiles(const std::vector<std::string>& paths, int32_t effect);
std::string EffectBytes(int32_t effect);

// The local files of a URI list (comments, and URIs of other hosts or
// schemes skipped); each path is cut at a NUL it may hold.
std::vector<std::string> PathsFromUriList(const std::string& text);
// The same for GNOME's list, whose first line is the operation.
std::vector<std::string> PathsFromGnomeCopiedFiles(const std::string& text);
// copy 1, cut 2; nothing for another first line.
std::optional<int32_t> EffectFromGnomeCopiedFiles(const std::string& text);
std::optional<int32_t> EffectFromBytes(const std::string& bytes);

}  // namespace korm::clipformat
