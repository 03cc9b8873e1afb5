#include "platform/pdf/drawn_streams.h"

#include <utility>

namespace pdf::detail {

namespace {

// Direct objects nest no deeper than this in any writer's file; qpdf's own
// parser bounds them too.
constexpr int kMostDepth = 64;

std::string ObjectName(QPDFObjGen id) { return "object " + id.unparse(' '); }

}  // namespace

DrawnStreams::DrawnStreams(QPDF& pdf) {
  for (QPDFObjectHandle object : pdf.getAllObjects()) Walk(object, object.getObjGen(), 0);
}

void DrawnStreams::Contents(QPDFObjectHandle stream, std::string name) {
  if (stream.isStream()) contents_.try_emplace(stream.getObjGen(), std::move(name));
}

void DrawnStreams::Walk(QPDFObjectHandle object, QPDFObjGen holder, int depth) {
  if (depth > kMostDepth) return;
  if (object.isArray()) {
    for (QPDFObjectHandle item : object.aitems()) {
      if (!item.isIndirect()) Walk(item, holder, depth + 1);
    }
    return;
  }
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  if (!dict.isDictionary()) return;
  if (object.isStream() && dict.getKey("/PatternType").isInteger() && dict.getKey("/PatternType").getIntValue() == 1) {
    Contents(object, "the tiling pattern of " + ObjectName(holder));
  }
  if (QPDFObjectHandle glyphs = dict.getKey("/CharProcs");
      dict.getKey("/Subtype").isNameAndEquals("/Type3") && glyphs.isDictionary()) {
    for (const auto& [name, glyph] : glyphs.ditems()) {
      Contents(glyph, "glyph " + name + " of the Type 3 font of " + ObjectName(holder));
    }
  }
  if (QPDFObjectHandle appearances = dict.getKey("/AP"); appearances.isDictionary()) {
    const std::string name = "the appearance of the annotation of " + ObjectName(holder);
    for (const char* kind : {"/N", "/R", "/D"}) {
      QPDFObjectHandle appearance = appearances.getKey(kind);
      Contents(appearance, name);
      if (!appearance.isDictionary()) continue;
      for (const auto& [state, stream] : appearance.ditems()) Contents(stream, name);
    }
  }
  if (object.isStream()) {
    const QPDFObjGen picture = object.getObjGen();
    if (QPDFObjectHandle mask = dict.getKey("/SMask"); mask.isStream()) {
      masks_.try_emplace(mask.getObjGen(), MaskOf{MaskUse::kSoftMask, picture});
    }
    if (QPDFObjectHandle mask = dict.getKey("/Mask"); mask.isStream()) {
      masks_.try_emplace(mask.getObjGen(), MaskOf{MaskUse::kStencil, picture});
    }
  }
  for (const auto& [key, value] : dict.ditems()) {
    if (!value.isIndirect()) Walk(value, holder, depth + 1);
  }
}

std::optional<std::string> DrawnStreams::ContentsOf(QPDFObjectHandle stream) const {
  const auto found = contents_.find(stream.getObjGen());
  if (found == contents_.end()) return std::nullopt;
  return found->second;
}

std::optional<MaskOf> DrawnStreams::MaskUseOf(QPDFObjGen id) const {
  const auto found = masks_.find(id);
  if (found == masks_.end()) return std::nullopt;
  return found->second;
}

QPDFObjectHandle MaskPictureDict(QPDFObjectHandle dict, MaskUse use) {
  QPDFObjectHandle copy = dict.shallowCopy();
  copy.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  if (use == MaskUse::kSoftMask) {
    copy.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    copy.removeKey("/ImageMask");
  } else {
    copy.replaceKey("/ImageMask", QPDFObjectHandle::newBool(true));
  }
  return copy;
}

}  // namespace pdf::detail
