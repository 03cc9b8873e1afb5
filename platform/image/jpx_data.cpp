#include "platform/image/jpx_data.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "platform/image/image_error.h"

namespace img {

namespace {

constexpr char kSource[] = "img.CheckJpxData";
constexpr char kFormat[] = "JPEG 2000";
// What OpenJPEG may hold of decoded samples (four bytes each) at once: an
// A3 page at 600 dpi in one component fits, so a picture too large for all
// its components together is decoded a component at a time.
constexpr uint64_t kSampleMemory = uint64_t{320} << 20;

constexpr unsigned char kJp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr unsigned char kCodestreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};

uint64_t Big(std::span<const uint8_t> data, std::size_t at, int bytes) {
  uint64_t n = 0;
  for (int i = 0; i < bytes; ++i) n = n << 8 | data[at + static_cast<std::size_t>(i)];
  return n;
}

// The boxes of a JP2 file (or of a box's contents) from `at` to `end`, each
// handed over as its type and where its contents lie, until `take` says
// enough.
void WalkBoxes(std::span<const uint8_t> data, std::size_t at, std::size_t end,
               const std::function<bool(uint64_t type, std::size_t from, std::size_t to)>& take) {
  while (end - at >= 8) {
    uint64_t length = Big(data, at, 4);
    std::size_t header = 8;
    if (length == 1) {
      if (end - at < 16) return;
      length = Big(data, at + 8, 8);
      header = 16;
    } else if (length == 0) {
      length = end - at;
    }
    if (length < header || length > end - at) return;
    if (take(Big(data, at + 4, 4), at + header, at + static_cast<std::size_t>(length))) return;
    at += static_cast<std::size_t>(length);
  }
}

constexpr uint64_t BoxType(const char (&name)[5]) {
  return uint64_t{static_cast<unsigned char>(name[0])} << 24 | uint64_t{static_cast<unsigned char>(name[1])} << 16 |
         uint64_t{static_cast<unsigned char>(name[2])} << 8 | static_cast<unsigned char>(name[3]);
}

// The columns of a JP2 file's palette: a picture whose codestream indexes
// a palette decodes to its columns, not to the codestream's one component.
std::optional<int64_t> PaletteColumns(std::span<const uint8_t> data) {
  std::optional<int64_t> columns;
  WalkBoxes(data, 0, data.size(), [&](uint64_t type, std::size_t from, std::size_t to) {
    if (type == BoxType("jp2c")) return true;
    if (type != BoxType("jp2h")) return false;
    WalkBoxes(data, from, to, [&](uint64_t inner, std::size_t contentsFrom, std::size_t contentsTo) {
      // Entries (2 bytes), then columns (1 byte).
      if (inner != BoxType("pclr") || contentsTo - contentsFrom < 3) return false;
      columns = data[contentsFrom + 2];
      return true;
    });
    return true;
  });
  return columns;
}

struct Reader {
  std::span<const uint8_t> data;
  std::size_t at = 0;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T bytes, void* user) {
  auto& reader = *static_cast<Reader*>(user);
  const std::size_t n = std::min<std::size_t>(bytes, reader.data.size() - reader.at);
  if (n == 0) return static_cast<OPJ_SIZE_T>(-1);
  std::memcpy(buffer, reader.data.data() + reader.at, n);
  reader.at += n;
  return n;
}

OPJ_OFF_T Skip(OPJ_OFF_T bytes, void* user) {
  auto& reader = *static_cast<Reader*>(user);
  if (bytes < 0) {
    const auto back = std::min<std::size_t>(static_cast<std::size_t>(-bytes), reader.at);
    reader.at -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(bytes), reader.data.size() - reader.at);
  reader.at += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL Seek(OPJ_OFF_T to, void* user) {
  auto& reader = *static_cast<Reader*>(user);
  if (to < 0 || static_cast<std::size_t>(to) > reader.data.size()) return OPJ_FALSE;
  reader.at = static_cast<std::size_t>(to);
  return OPJ_TRUE;
}

struct CodecFree {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamFree {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageFree {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// What OpenJPEG said: its first error, its warnings as they come.
struct Messages {
  const std::function<void(const std::string&)>* warn = nullptr;
  std::string error;
};

std::string Trimmed(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// One pass over the data: its header read, then, unless header only, the
// components listed (all when none) decoded to the end of the codestream.
class Pass {
 public:
  Pass(std::span<const uint8_t> data, Messages& messages) : reader_{data} {
    const bool jp2 = data.size() >= sizeof(kJp2Signature) &&
                     std::memcmp(data.data(), kJp2Signature, sizeof(kJp2Signature)) == 0;
    const bool codestream = data.size() >= sizeof(kCodestreamStart) &&
                            std::memcmp(data.data(), kCodestreamStart, sizeof(kCodestreamStart)) == 0;
    if (!jp2 && !codestream) RaiseBadImage(kSource, kFormat, "neither a JPEG 2000 codestream nor a JP2 file");
    codec_.reset(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    stream_.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!codec_ || !stream_) throw std::bad_alloc();
    opj_stream_set_user_data(stream_.get(), &reader_, nullptr);
    opj_stream_set_user_data_length(stream_.get(), data.size());
    opj_stream_set_read_function(stream_.get(), Read);
    opj_stream_set_skip_function(stream_.get(), Skip);
    opj_stream_set_seek_function(stream_.get(), Seek);
    opj_set_error_handler(codec_.get(), [](const char* msg, void* user) {
      auto& said = *static_cast<Messages*>(user);
      if (said.error.empty()) said.error = Trimmed(msg);
    }, &messages);
    opj_set_warning_handler(codec_.get(), [](const char* msg, void* user) {
      auto& said = *static_cast<Messages*>(user);
      if (*said.warn) (*said.warn)(Trimmed(msg));
    }, &messages);
    opj_set_info_handler(codec_.get(), nullptr, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Strict: a codestream cut short is an error, never a picture decoded in part.
    if (!opj_setup_decoder(codec_.get(), &parameters) || !opj_decoder_set_strict_mode(codec_.get(), OPJ_TRUE)) {
      Fail(messages, "the decoder could not be set up");
    }
    opj_image_t* image = nullptr;
    if (!opj_read_header(stream_.get(), codec_.get(), &image)) {
      image_.reset(image);
      Fail(messages, "its header does not read");
    }
    image_.reset(image);
  }

  const opj_image_t& Image() const { return *image_; }

  void Decode(Messages& messages, const std::vector<OPJ_UINT32>& components) {
    if (!components.empty() &&
        !opj_set_decoded_components(codec_.get(), static_cast<OPJ_UINT32>(components.size()), components.data(),
                                    OPJ_FALSE)) {
      Fail(messages, "its components could not be chosen");
    }
    if (!opj_decode(codec_.get(), stream_.get(), image_.get())) Fail(messages, "its data does not decode");
    if (!opj_end_decompress(codec_.get(), stream_.get())) Fail(messages, "its data does not end as it should");
    if (!messages.error.empty()) Fail(messages, "");
  }

 private:
  [[noreturn]] static void Fail(const Messages& messages, const std::string& otherwise) {
    RaiseBadImage(kSource, kFormat, messages.error.empty() ? otherwise : messages.error);
  }

  Reader reader_;
  std::unique_ptr<opj_codec_t, CodecFree> codec_;
  std::unique_ptr<opj_stream_t, StreamFree> stream_;
  std::unique_ptr<opj_image_t, ImageFree> image_;
};

}  // namespace

void CheckJpxData(std::span<const uint8_t> data, const std::function<void(const JpxSize&)>& allow,
                  const std::function<void(const std::string&)>& warn) {
  Messages messages{&warn, {}};
  std::optional<Pass> first(std::in_place, data, messages);
  const opj_image_t& image = first->Image();
  if (image.numcomps == 0 || image.comps == nullptr) RaiseBadImage(kSource, kFormat, "the image has no components");
  CheckDimensions(kSource, kFormat, static_cast<int64_t>(image.x1) - image.x0, static_cast<int64_t>(image.y1) - image.y0);
  JpxSize size{static_cast<int64_t>(image.x1) - image.x0, static_cast<int64_t>(image.y1) - image.y0,
               static_cast<int64_t>(image.numcomps), 1};
  if (const std::optional<int64_t> columns = PaletteColumns(data)) size.components = *columns;
  uint64_t largest = 0;
  uint64_t all = 0;
  for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
    const opj_image_comp_t& component = image.comps[i];
    if (component.prec > 8) size.bytesPerSample = 2;
    const uint64_t samples = uint64_t{component.w} * component.h;
    largest = std::max(largest, samples);
    all += samples;
  }
  allow(size);
  if (all * 4 <= kSampleMemory) return first->Decode(messages, {});
  if (largest * 4 > kSampleMemory) {
    RaiseTooLargeToCheck(kSource, kFormat,
                         std::to_string(size.width) + " x " + std::to_string(size.height) +
                             " pixels need more memory than a component may take");
  }
  // Each component in a pass of its own, so one component's samples are
  // held at a time.
  const OPJ_UINT32 components = image.numcomps;
  first->Decode(messages, {0});
  first.reset();
  for (OPJ_UINT32 i = 1; i < components; ++i) Pass(data, messages).Decode(messages, {i});
}

}  // namespace img
