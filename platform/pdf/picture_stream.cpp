#include "platform/pdf/picture_stream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/image/decode.h"
#include "platform/image/image_error.h"
#include "platform/image/jpeg_info.h"

namespace pdf::detail {

namespace {

constexpr char kSource[] = "pdf.WholePdfFault";
// A JPEG's data never comes near a byte a pixel of the largest picture the
// picture layer takes; kept in memory for libjpeg, it may not pass that.
constexpr std::size_t kMaxPictureData = static_cast<std::size_t>(img::kMaxPixels);

bool IsJpegFilter(QPDFObjectHandle filter) {
  return filter.isName() && (filter.getName() == "/DCTDecode" || filter.getName() == "/DCT");
}

// Where DCTDecode stands among the stream's filters.
std::optional<int> JpegFilterAt(QPDFObjectHandle filters) {
  if (IsJpegFilter(filters)) return 0;
  if (!filters.isArray()) return std::nullopt;
  for (int i = 0; i < filters.getArrayNItems(); ++i) {
    if (IsJpegFilter(filters.getArrayItem(i))) return i;
  }
  return std::nullopt;
}

QPDFObjectHandle FirstItems(QPDFObjectHandle array, int count) {
  std::vector<QPDFObjectHandle> items;
  for (int i = 0; i < count && i < array.getArrayNItems(); ++i) items.push_back(array.getArrayItem(i));
  return QPDFObjectHandle::newArray(items);
}

}  // namespace

bool CheckPictureStream(QPDFObjectHandle stream, DecodeBudget& budget,
                        const std::function<void(const std::string&)>& warn) {
  QPDFObjectHandle dict = stream.getDict();
  QPDFObjectHandle filters = dict.getKey("/Filter");
  const std::optional<int> at = JpegFilterAt(filters);
  if (!at) return false;
  QPDFObjectHandle parms = dict.getKey("/DecodeParms");
  if (*at == 0) {
    dict.removeKey("/Filter");
    dict.removeKey("/DecodeParms");
  } else {
    dict.replaceKey("/Filter", FirstItems(filters, *at));
    if (parms.isArray()) dict.replaceKey("/DecodeParms", FirstItems(parms, *at));
  }
  BudgetSink sink(budget, kMaxPictureData);
  bool decoded = false;
  if (!stream.pipeStreamData(&sink, &decoded, 0, qpdf_dl_all)) {
    throw std::runtime_error(sink.Fault().empty() ? "stream " + stream.getObjGen().unparse(' ') + " does not decode"
                                                  : sink.Fault());
  }
  // Filters qpdf has no decoder for come before the picture: it stays
  // unread, as such data does without a picture.
  if (!decoded) return true;
  const std::span<const uint8_t> jpeg(reinterpret_cast<const uint8_t*>(sink.Kept().data()), sink.Kept().size());
  const img::JpegInfo info = img::ReadJpegInfo(jpeg);
  img::CheckDimensions(kSource, "JPEG", info.width, info.height);
  const uint64_t samples = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.height) *
                           static_cast<uint64_t>(info.components);
  if (!budget.Spend(0, samples)) throw std::length_error(budget.Fault());
  img::CheckWholeJpeg(jpeg, warn);
  return true;
}

}  // namespace pdf::detail
