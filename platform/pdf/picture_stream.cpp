#include "platform/pdf/picture_stream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/image/decode.h"
#include "platform/image/fax_page.h"
#include "platform/image/image_error.h"
#include "platform/image/jbig2_data.h"
#include "platform/image/jpeg_info.h"
#include "platform/image/jpx_data.h"
#include "platform/pdf/coded_size.h"
#include "platform/pdf/fax_parms.h"
#include "platform/pdf/file_stream_pipe.h"

namespace pdf::detail {

namespace {

constexpr char kSource[] = "pdf.WholePdfFault";

enum class Picture { kJpeg, kFax, kJpx, kJbig2 };

std::optional<Picture> PictureOf(QPDFObjectHandle filter) {
  if (!filter.isName()) return std::nullopt;
  const std::string name = filter.getName();
  if (name == "/DCTDecode" || name == "/DCT") return Picture::kJpeg;
  if (name == "/CCITTFaxDecode" || name == "/CCF") return Picture::kFax;
  if (name == "/JPXDecode") return Picture::kJpx;
  if (name == "/JBIG2Decode") return Picture::kJbig2;
  return std::nullopt;
}

struct PictureFilter {
  int at = 0;  // where it stands among the stream's filters
  Picture kind = Picture::kJpeg;
  QPDFObjectHandle parms;  // its DecodeParms; null for none
};

std::optional<PictureFilter> PictureFilterOf(QPDFObjectHandle filters, QPDFObjectHandle parms) {
  if (const std::optional<Picture> kind = PictureOf(filters)) return PictureFilter{0, *kind, parms};
  if (!filters.isArray()) return std::nullopt;
  for (int i = 0; i < filters.getArrayNItems(); ++i) {
    if (const std::optional<Picture> kind = PictureOf(filters.getArrayItem(i))) {
      // A list of filters takes its parameters from a list, as readers take them.
      return PictureFilter{i, *kind, parms.isArray() ? parms.getArrayItem(i) : QPDFObjectHandle::newNull()};
    }
  }
  return std::nullopt;
}

QPDFObjectHandle FirstItems(QPDFObjectHandle array, int count) {
  std::vector<QPDFObjectHandle> items;
  for (int i = 0; i < count && i < array.getArrayNItems(); ++i) items.push_back(array.getArrayItem(i));
  return QPDFObjectHandle::newArray(items);
}

// What each codec decodes is checked against the picture's dictionary,
// when it has one.
void CheckSize(const std::optional<QPDFObjectHandle>& dict, const std::string& what, const CodedSize& coded,
               ComponentRule rule) {
  if (dict) CheckCodedSize(*dict, what, coded, rule);
}

void CheckJpeg(std::span<const uint8_t> jpeg, const std::optional<QPDFObjectHandle>& dict, DecodeBudget& budget,
               const std::function<void(const std::string&)>& warn) {
  const img::JpegInfo info = img::ReadJpegInfo(jpeg);
  img::CheckDimensions(kSource, "JPEG", info.width, info.height);
  const uint64_t samples = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.height) *
                           static_cast<uint64_t>(info.components);
  if (!budget.Spend(0, samples)) throw std::length_error(budget.Fault());
  CheckSize(dict, "its JPEG frame", {info.width, info.height, info.components}, ComponentRule::kExactly);
  img::CheckWholeJpeg(jpeg, warn);
}

// Fax rows as libtiff decodes them: a bit a pixel. Codings no mode of the
// fax decoder reads stay unread, as data under a filter qpdf has no
// decoder for does; which one is said.
std::string CheckFax(std::span<const uint8_t> fax, const img::FaxCoding& coding, DecodeBudget& budget) {
  img::CheckDimensions(kSource, "CCITT fax", coding.columns, coding.rows);
  const uint64_t bytes = static_cast<uint64_t>(coding.rows) * ((static_cast<uint64_t>(coding.columns) + 7) / 8);
  if (!budget.Spend(0, bytes)) throw std::length_error(budget.Fault());
  return img::CheckFaxData(fax, coding);
}

void Spend(DecodeBudget& budget, uint64_t bytes) {
  if (!budget.Spend(0, bytes)) throw std::length_error(budget.Fault());
}

// The decoded data of a JBIG2 picture's JBIG2Globals stream; none when its
// parameters name none.
std::string Jbig2Globals(QPDFObjectHandle parms, DecodeBudget& budget) {
  QPDFObjectHandle globals = parms.isDictionary() ? parms.getKey("/JBIG2Globals") : QPDFObjectHandle::newNull();
  if (globals.isNull()) return {};
  if (!globals.isStream()) throw std::runtime_error("its JBIG2Globals is not a stream");
  BudgetSink sink(budget, kMaxPictureData);
  bool decoded = false;
  if (!globals.pipeStreamData(&sink, &decoded, 0, qpdf_dl_generalized) || !decoded) {
    throw std::runtime_error(sink.Fault().empty() ? "its JBIG2Globals stream " + globals.getObjGen().unparse(' ') +
                                                        " does not decode"
                                                  : sink.Fault());
  }
  return sink.Kept();
}

void CheckJpx(std::span<const uint8_t> jpx, const std::optional<QPDFObjectHandle>& dict, DecodeBudget& budget,
              const std::function<void(const std::string&)>& warn) {
  img::CheckJpxData(
      jpx,
      [&](const img::JpxSize& size) {
        Spend(budget, static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height) *
                          static_cast<uint64_t>(size.components) * static_cast<uint64_t>(size.bytesPerSample));
        // Without /ColorSpace the codestream's own colour space holds.
        CheckSize(dict, "its JPEG 2000 header", {size.width, size.height, size.components}, ComponentRule::kAtLeast);
      },
      warn);
}

void CheckJbig2(std::span<const uint8_t> jbig2, const std::string& globals,
                const std::optional<QPDFObjectHandle>& dict, DecodeBudget& budget) {
  img::CheckJbig2Data(jbig2, std::span(reinterpret_cast<const uint8_t*>(globals.data()), globals.size()),
                      [&](const img::Jbig2Size& size) {
                        Spend(budget, static_cast<uint64_t>(size.height) *
                                          ((static_cast<uint64_t>(size.width) + 7) / 8));
                        CheckSize(dict, "its JBIG2 page", {size.width, size.height, std::nullopt},
                                  ComponentRule::kExactly);
                      });
}

}  // namespace

std::string CheckPictureStream(QPDFObjectHandle stream, const std::optional<QPDFObjectHandle>& pictureDict,
                               DecodeBudget& budget, const std::function<void(const std::string&)>& warn) {
  QPDFObjectHandle dict = stream.getDict();
  QPDFObjectHandle filters = dict.getKey("/Filter");
  QPDFObjectHandle parms = dict.getKey("/DecodeParms");
  const std::optional<PictureFilter> picture = PictureFilterOf(filters, parms);
  if (!picture) return {};
  // Read before the stream's parameters are changed below.
  std::optional<img::FaxCoding> fax;
  if (picture->kind == Picture::kFax) {
    fax = ReadFaxCoding(picture->parms, dict);
    if (!fax) return {};  // no height: no page shows it
  }
  std::string globals;
  if (picture->kind == Picture::kJbig2) globals = Jbig2Globals(picture->parms, budget);
  // The size it says, kept apart from the filters changed below.
  std::optional<QPDFObjectHandle> said;
  if (pictureDict) said = QPDFObjectHandle(*pictureDict).shallowCopy();
  if (picture->at == 0) {
    dict.removeKey("/Filter");
    dict.removeKey("/DecodeParms");
  } else {
    dict.replaceKey("/Filter", FirstItems(filters, picture->at));
    if (parms.isArray()) dict.replaceKey("/DecodeParms", FirstItems(parms, picture->at));
  }
  BudgetSink sink(budget, kMaxPictureData);
  bool decoded = false;
  if (!PipeFileStream(stream, &sink, &decoded, qpdf_dl_all)) {
    throw std::runtime_error(sink.Fault().empty() ? "stream " + stream.getObjGen().unparse(' ') + " does not decode"
                                                  : sink.Fault());
  }
  // Filters qpdf has no decoder for come before the picture: it stays
  // unread, as such data does without a picture.
  if (!decoded) return {};
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(sink.Kept().data()), sink.Kept().size());
  switch (picture->kind) {
    case Picture::kFax:
      return CheckFax(data, *fax, budget);
    case Picture::kJpx:
      CheckJpx(data, said, budget, warn);
      break;
    case Picture::kJbig2:
      CheckJbig2(data, globals, said, budget);
      break;
    case Picture::kJpeg:
      CheckJpeg(data, said, budget, warn);
      break;
  }
  return {};
}

}  // namespace pdf::detail
