#pragma once
// Where the streams of a document are drawn from, known by the objects
// that use them rather than by their own /Subtype (which readers do not
// ask for there): the glyphs of a Type 3 font (its /CharProcs), tiling
// patterns (/PatternType 1), annotation appearances (/AP), all content
// streams a reader draws as a page's, each with the resources it names
// them from; the pictures used as another's soft mask (/SMask) or stencil
// mask (/Mask); and the data a reader draws a shading from: a shading of
// types 4 to 7 (a mesh, a stream) named in /Shading resources or by a
// shading pattern, and a function such a shading reads its colours from
// that is a stream (sampled or PostScript).

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <optional>
#include <string>

namespace pdf::detail {

enum class MaskUse { kSoftMask, kStencil };

struct DrawnContents {
  std::string name;  // what a fault calls it
  QPDFObjectHandle resources;  // its own; null when it names none
};

struct MaskOf {
  MaskUse use;
  QPDFObjGen picture;  // the picture it masks
};

class DrawnStreams {
 public:
  // Walks every object of the document once, and what each holds directly.
  explicit DrawnStreams(QPDF& pdf);
  // What a fault calls a content stream drawn from a glyph, a pattern or
  // an appearance ("the appearance of the annotation of object 9 0");
  // nothing for another stream.
  std::optional<DrawnContents> ContentsOf(QPDFObjectHandle stream) const;
  // What a fault calls a stream a shading is drawn from ("shading /Sh0 of
  // object 3 0", "the function of ..."); nothing for another stream.
  std::optional<std::string> ShadingDataOf(QPDFObjGen id) const;
  // The use of a stream as a mask; nothing when no picture names it so.
  std::optional<MaskOf> MaskUseOf(QPDFObjGen id) const;

 private:
  void Walk(QPDFObjectHandle object, QPDFObjGen holder, int depth);
  void Contents(QPDFObjectHandle stream, std::string name, QPDFObjectHandle resources);
  void Shading(QPDFObjectHandle shading, const std::string& name);
  void Functions(QPDFObjectHandle function, const std::string& name, int depth);

  std::map<QPDFObjGen, DrawnContents> contents_;
  std::map<QPDFObjGen, std::string> shadingData_;
  std::map<QPDFObjGen, MaskOf> masks_;
};

// The image dictionary a mask is read by: a soft mask's one grey
// component, a stencil mask's one bit, whatever its own entries say of
// them, /Subtype /Image given. A copy; the stream's own stays as it is.
QPDFObjectHandle MaskPictureDict(QPDFObjectHandle dict, MaskUse use);

}  // namespace pdf::detail
