#include "common/desktop/clipboard_files.h"

#include <algorithm>

#include "common/desktop/clipboard_formats.h"
#include "common/desktop/clipboard_x11_owner.h"
#include "common/desktop/clipboard_x11_reader.h"

namespace korm::modClipFileCopy {
namespace {

namespace cf = clipformat;

bool Offers(const std::vector<std::string>& targets, const char* name) {
  return std::find(targets.begin(), targets.end(), name) != targets.end();
}

}  // namespace

bool ClipCopyFiles(const std::vector<std::string>& Files, int32_t lngEffect) {
  x11::ClipboardOwner* owner = x11::ClipboardOwner::Instance();
  if (!owner) return false;
  x11::Offer offer{{cf::kUriList, cf::UriList(Files)}};
  if (lngEffect != 0) {
    offer.emplace_back(cf::kGnomeCopiedFiles, cf::GnomeCopiedFiles(Files, lngEffect));
    offer.emplace_back(cf::kPreferredDropEffect, cf::EffectBytes(lngEffect));
  }
  return owner->Put(std::move(offer));
}

bool ClipboardSetText(const std::string& strVal) {
  x11::ClipboardOwner* owner = x11::ClipboardOwner::Instance();
  if (!owner) return false;
  if (strVal.empty()) {
    owner->Put({});
    return false;
  }
  return owner->Put({{cf::kUtf8Text, strVal}, {cf::kPlainText, strVal}});
}

int32_t ClipPasteFiles(std::vector<std::string>& Files, int32_t& dropEffect) {
  const auto reader = x11::ClipboardReader::Open();
  if (!reader) return 0;
  const auto targets = reader->Targets();
  if (!targets) return 0;
  const bool uriList = Offers(*targets, cf::kUriList);
  const bool gnome = Offers(*targets, cf::kGnomeCopiedFiles);
  if (!uriList && !gnome) return 0;

  std::optional<std::string> gnomeList;
  if (gnome) gnomeList = reader->Read(cf::kGnomeCopiedFiles);
  std::vector<std::string> paths;
  if (uriList) {
    const auto list = reader->Read(cf::kUriList);
    if (!list) return 0;
    paths = cf::PathsFromUriList(*list);
  } else {
    if (!gnomeList) return 0;
    paths = cf::PathsFromGnomeCopiedFiles(*gnomeList);
  }

  std::optional<int32_t> effect;
  if (Offers(*targets, cf::kPreferredDropEffect)) {
    if (const auto bytes = reader->Read(cf::kPreferredDropEffect)) effect = cf::EffectFromBytes(*bytes);
  }
  if (!effect && gnomeList) effect = cf::EffectFromGnomeCopiedFiles(*gnomeList);
  if (effect) dropEffect = *effect;
  Files = std::move(paths);
  return static_cast<int32_t>(Files.size());
}

}  // namespace korm::modClipFileCopy
