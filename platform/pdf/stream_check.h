#pragma once
// One stream of the whole-file check: its filters decoded within the
// budget; a picture in it read by the picture layer, a coding no decoder
// of ours reads noted under the picture's name, the rows of one its
// filters decode held to its size (a mask's too, known by its use); and
// the inline pictures of every content stream a reader draws (a page's,
// a form's, a Type 3 glyph's, a tiling pattern's, an appearance's)
// checked as picture streams are, a colour space they name read from the
// resources of what draws them. What a page draws under a filter no
// reader knows (contents, a picture, a mask, a shading's mesh or
// function) is refused.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdf/decode_budget.h"
#include "platform/pdf/drawn_streams.h"
#include "platform/pdf/filter_stages.h"
#include "platform/pdf/inline_pictures.h"
#include "platform/pdf/picture_names.h"

namespace pdf::detail {

// Runs check; a fault it raises is said of `where` ("page 1: ..."), but a
// bound passed, or memory run out, is raised as it was.
void FaultOf(const std::string& where, const std::function<void()>& check);

class StreamCheck {
 public:
  // note takes what is odd but no damage (a picture's warnings, a coding
  // left unread).
  StreamCheck(std::vector<QPDFPageObjectHelper>& pages, StageDecoder& decoder, DecodeBudget& budget,
              std::function<void(const std::string&)> note);
  // Raises std::exception with the reason for a stream that does not hold.
  void Check(QPDFObjectHandle stream);

 private:
  // Where the stream is drawn from ("page 2", "the form of object 7 0",
  // "glyph /a of the Type 3 font of object 8 0"); nothing for a stream
  // that is no content.
  std::optional<DrawnContents> ContentsOf(QPDFObjectHandle stream) const;
  // What a fault calls the stream: where it is drawn from, its picture's
  // name, else its object.
  std::string NameOf(QPDFObjectHandle stream, const std::optional<DrawnContents>& contents) const;
  // dict: the image dictionary that says the picture's size, when it has one.
  void CheckPicture(QPDFObjectHandle stream, const std::string& name, const StagesDecoded& decoded,
                    const std::optional<QPDFObjectHandle>& dict);
  // The image dictionary a picture's rows are read by: its own, or a
  // mask's as its use says; nothing for a stream that is no picture.
  std::optional<QPDFObjectHandle> PictureDictOf(QPDFObjectHandle stream) const;
  // A picture whose filters all decoded holds its rows.
  void CheckRows(QPDFObjectHandle dict, const StagesDecoded& decoded,
                 QPDFObjectHandle resources = QPDFObjectHandle::newNull());
  void CheckInline(InlinePictures& found, const DrawnContents& where);

  StageDecoder& decoder_;
  DecodeBudget& budget_;
  std::function<void(const std::string&)> note_;
  std::function<void(const std::string&)> warn_;
  PictureNames names_;
  DrawnStreams drawn_;
  std::map<QPDFObjGen, std::size_t> contentsPage_;  // a page's contents stream: the first page drawn from it
  std::vector<QPDFObjectHandle> pageResources_;      // each page's, inherited or its own
  QPDF scratch_;  // where inline pictures become streams
};

}  // namespace pdf::detail
