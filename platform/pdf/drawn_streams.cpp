/*
 * Indexes a document's streams by how other objects use them. The constructor walks the objects
 * qpdf lists and files what it finds in three maps keyed by object id: content streams, shading
 * data and masks. A stream is always an indirect object, so its id identifies it. The first use
 * found gives a stream its entry and later ones leave it alone, since entries go in with
 * try_emplace. The lookups read only these maps, so they tell of the document as it was at
 * construction.
 */
#include "platform/pdf/drawn_streams.h"

#include <cstdint>
#include <utility>

namespace pdf::detail {

namespace {

// Direct objects nest no deeper than this in any writer's file; qpdf's own
// parser bounds them too.
constexpr int kMostDepth = 64;

// Functions nest (a stitching function's, an array's) no deeper than this.
constexpr int kMostFunctionDepth = 8;

std::string ObjectName(QPDFObjGen id) { return "object " + id.unparse(' '); }

// A missing or non-integer entry lies in no range, so an absent /FunctionType is not taken for
// type 0.
bool IntegerIn(QPDFObjectHandle value, int64_t least, int64_t most) {
  return value.isInteger() && value.getIntValue() >= least && value.getIntValue() <= most;
}

}  // namespace

DrawnStreams::DrawnStreams(QPDF& pdf) {
  for (QPDFObjectHandle object : pdf.getAllObjects()) Walk(object, object.getObjGen(), 0);
}

void DrawnStreams::Contents(QPDFObjectHandle stream, std::string name, QPDFObjectHandle resources) {
  if (!stream.isStream()) return;
  // Anything but a dictionary is stored as null, so a holder of DrawnContents meets only those two
  // cases.
  if (!resources.isDictionary()) resources = QPDFObjectHandle::newNull();
  contents_.try_emplace(stream.getObjGen(), DrawnContents{std::move(name), resources});
}

void DrawnStreams::Shading(QPDFObjectHandle shading, const std::string& name) {
  if (!shading.isStream() && !shading.isDictionary()) return;
  QPDFObjectHandle dict = shading.isStream() ? shading.getDict() : shading;
  // Only the meshes (types 4 to 7) are drawn from the data of a stream.
  if (shading.isStream() && IntegerIn(dict.getKey("/ShadingType"), 4, 7)) {
    shadingData_.try_emplace(shading.getObjGen(), name);
  }
  // Done for every shading type, since one that is a plain dictionary may still take its colours
  // from a function stream.
  Functions(dict.getKey("/Function"), "the function of " + name, 0);
}

void DrawnStreams::Functions(QPDFObjectHandle function, const std::string& name, int depth) {
  // The bound also ends a stitching function that lists itself. Each stitching costs two levels,
  // one for the /Functions array and one for the item, so a chain that starts at a single function
  // is followed at depths 0, 2, 4, 6 and 8, five functions in all.
  if (depth > kMostFunctionDepth) return;
  if (function.isArray()) {
    for (QPDFObjectHandle item : function.aitems()) Functions(item, name, depth + 1);
    return;
  }
  QPDFObjectHandle dict = function.isStream() ? function.getDict() : function;
  if (!dict.isDictionary()) return;
  // Sampled and PostScript functions are read from their data; a stitching
  // one from the functions it joins.
  QPDFObjectHandle type = dict.getKey("/FunctionType");
  if (function.isStream() && (IntegerIn(type, 0, 0) || IntegerIn(type, 4, 4))) {
    shadingData_.try_emplace(function.getObjGen(), name);
  }
  if (IntegerIn(type, 3, 3)) Functions(dict.getKey("/Functions"), name, depth + 1);
}

// The holder stays the indirect object the walk began at, however deep the value lies, because a
// direct value has no id by which a fault could name it.
void DrawnStreams::Walk(QPDFObjectHandle object, QPDFObjGen holder, int depth) {
  if (depth > kMostDepth) return;
  if (object.isArray()) {
    for (QPDFObjectHandle item : object.aitems()) {
      // An indirect item gets a walk of its own from the constructor. Following it here would
      // repeat that work, name the wrong holder and could run round a cycle of references.
      if (!item.isIndirect()) Walk(item, holder, depth + 1);
    }
    return;
  }
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  if (!dict.isDictionary()) return;
  if (object.isStream() && IntegerIn(dict.getKey("/PatternType"), 1, 1)) {
    Contents(object, "the tiling pattern of " + ObjectName(holder), dict.getKey("/Resources"));
  }
  // A shading pattern's shading, or the shadings of resources (sh).
  if (QPDFObjectHandle shadings = dict.getKey("/Shading"); IntegerIn(dict.getKey("/PatternType"), 2, 2)) {
    Shading(shadings, "the shading of the pattern of " + ObjectName(holder));
  } else if (shadings.isDictionary()) {
    for (const auto& [name, shading] : shadings.ditems()) {
      Shading(shading, "shading " + name + " of " + ObjectName(holder));
    }
  }
  if (QPDFObjectHandle glyphs = dict.getKey("/CharProcs");
      dict.getKey("/Subtype").isNameAndEquals("/Type3") && glyphs.isDictionary()) {
    for (const auto& [name, glyph] : glyphs.ditems()) {
      Contents(glyph, "glyph " + name + " of the Type 3 font of " + ObjectName(holder), dict.getKey("/Resources"));
    }
  }
  if (QPDFObjectHandle appearances = dict.getKey("/AP"); appearances.isDictionary()) {
    const std::string name = "the appearance of the annotation of " + ObjectName(holder);
    // Each kind is either one stream or a dictionary of streams by state, as a check box has for
    // on and off; both forms are recorded under the same name.
    for (const char* kind : {"/N", "/R", "/D"}) {
      QPDFObjectHandle appearance = appearances.getKey(kind);
      if (appearance.isStream()) Contents(appearance, name, appearance.getDict().getKey("/Resources"));
      if (!appearance.isDictionary()) continue;
      for (auto [state, stream] : appearance.ditems()) {
        if (stream.isStream()) Contents(stream, name, stream.getDict().getKey("/Resources"));
      }
    }
  }
  // Only a stream can be a masked picture, which leaves out the /SMask of a graphics state, held
  // in a plain dictionary. A /Mask that is an array of colour keys is no stream and is passed over
  // too.
  if (object.isStream()) {
    const QPDFObjGen picture = object.getObjGen();
    if (QPDFObjectHandle mask = dict.getKey("/SMask"); mask.isStream()) {
      masks_.try_emplace(mask.getObjGen(), MaskOf{MaskUse::kSoftMask, picture});
    }
    if (QPDFObjectHandle mask = dict.getKey("/Mask"); mask.isStream()) {
      masks_.try_emplace(mask.getObjGen(), MaskOf{MaskUse::kStencil, picture});
    }
  }
  // Reaches what is nested directly, such as a font or pattern written inline in a page's
  // resources.
  for (const auto& [key, value] : dict.ditems()) {
    if (!value.isIndirect()) Walk(value, holder, depth + 1);
  }
}

std::optional<DrawnContents> DrawnStreams::ContentsOf(QPDFObjectHandle stream) const {
  const auto found = contents_.find(stream.getObjGen());
  if (found == contents_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> DrawnStreams::ShadingDataOf(QPDFObjGen id) const {
  const auto found = shadingData_.find(id);
  if (found == shadingData_.end()) return std::nullopt;
  return found->second;
}

std::optional<MaskOf> DrawnStreams::MaskUseOf(QPDFObjGen id) const {
  const auto found = masks_.find(id);
  if (found == masks_.end()) return std::nullopt;
  return found->second;
}

QPDFObjectHandle MaskPictureDict(QPDFObjectHandle dict, MaskUse use) {
  // The copy has its own top-level entries, so replacing or removing keys leaves the stream's
  // dictionary untouched.
  QPDFObjectHandle copy = dict.shallowCopy();
  copy.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  if (use == MaskUse::kSoftMask) {
    copy.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    // Left in, a true /ImageMask would declare a one-bit stencil and contradict the grey colour
    // space just set.
    copy.removeKey("/ImageMask");
  } else {
    copy.replaceKey("/ImageMask", QPDFObjectHandle::newBool(true));
  }
  return copy;
}

}  // namespace pdf::detail
