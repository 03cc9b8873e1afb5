#include "platform/pdf/filter_stages.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pdf/end_of_data.h"
#include "platform/pdf/file_stream_pipe.h"
#include "platform/pdf/predictor_rows.h"
#include "platform/pdf/strict_reading.h"

namespace pdf::detail {

namespace {

const std::string kFlate = "/FlateDecode";
// Writers put a filter or two on a stream; each one decoded here takes a
// level of the stack.
constexpr std::size_t kMostFilters = 16;
const std::string kLzw = "/LZWDecode";

// The filters qpdf decodes itself, under the names and abbreviations it
// takes; empty for any other.
std::string DecodedFilter(const std::string& name) {
  static const std::map<std::string, std::string> names = {
      {"/FlateDecode", kFlate},
      {"/Fl", kFlate},
      {"/LZWDecode", kLzw},
      {"/LZW", kLzw},
      {"/ASCIIHexDecode", "/ASCIIHexDecode"},
      {"/AHx", "/ASCIIHexDecode"},
      {"/ASCII85Decode", "/ASCII85Decode"},
      {"/A85", "/ASCII85Decode"},
      {"/RunLengthDecode", "/RunLengthDecode"},
      {"/RL", "/RunLengthDecode"},
  };
  const auto found = names.find(name);
  return found == names.end() ? std::string() : found->second;
}

// Filters the picture layer reads: a JPEG, CCITT fax data, JPEG 2000, JBIG2.
bool IsPictureFilter(const std::string& name) {
  return name == "/DCTDecode" || name == "/DCT" || name == "/CCITTFaxDecode" || name == "/CCF" ||
         name == "/JPXDecode" || name == "/JBIG2Decode";
}

struct Stage {
  std::string filter;
  QPDFObjectHandle parms;  // a direct copy of what qpdf reads; null for none
  PredictorParms predictor;
  bool parmsTaken = true;  // false: qpdf's decoder leaves the data alone under them
  bool earlyChange = true;  // LZW's code widths, as readers take them
};

struct Chain {
  std::vector<Stage> stages;
  bool picture = false;
  std::size_t read = 0;  // the filters taken in order, a /Crypt among them
};

std::vector<QPDFObjectHandle> FilterNames(QPDFObjectHandle filters) {
  if (filters.isName()) return {filters};
  if (filters.isArray()) return filters.getArrayAsVector();
  return {};
}

// A /Crypt filter whose parameters qpdf's filter takes (none, or a
// /Name and a /Type /CryptFilterDecodeParms) passes its data on as it
// comes: what it decrypts, qpdf decrypts as it reads the raw data.
bool CryptPassesOn(QPDFObjectHandle parms) {
  if (parms.isNull()) return true;
  if (!parms.isDictionary()) return false;
  QPDFObjectHandle type = parms.getKey("/Type");
  if (!type.isNull() && !type.isNameAndEquals("/CryptFilterDecodeParms")) return false;
  for (const std::string& key : parms.getKeys()) {
    if (key != "/Type" && key != "/Name") return false;
  }
  return true;
}

// The filters to decode, with their parameters; none when their form is
// not one read here (qpdf then decides about the stream as a whole).
std::optional<Chain> ReadChain(QPDFObjectHandle dict) {
  QPDFObjectHandle filters = dict.getKey("/Filter");
  if (!filters.isNull() && !filters.isName() && !filters.isArray()) return std::nullopt;
  std::vector<QPDFObjectHandle> names = FilterNames(filters);
  QPDFObjectHandle parms = dict.getKey("/DecodeParms");
  // An empty list is none, as qpdf reads it. A list of another length
  // than the filters', which qpdf refuses whole, readers read item by
  // item, none past its end.
  if (parms.isArray() && parms.getArrayNItems() == 0) parms = QPDFObjectHandle::newNull();
  const std::size_t listed = parms.isArray() ? static_cast<std::size_t>(parms.getArrayNItems()) : 0;
  Chain chain;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i].isName()) return std::nullopt;
    const std::string name = names[i].getName();
    if (IsPictureFilter(name)) {
      chain.picture = true;
      break;
    }
    QPDFObjectHandle given = !parms.isArray() ? parms
                             : i < listed     ? parms.getArrayItem(static_cast<int>(i))
                                              : QPDFObjectHandle::newNull();
    if (name == "/Crypt") {
      if (!CryptPassesOn(given)) break;
      ++chain.read;
      continue;
    }
    Stage stage{DecodedFilter(name), QPDFObjectHandle::newNull(), {}};
    if (stage.filter.empty()) break;
    if (given.isDictionary() && (stage.filter == kFlate || stage.filter == kLzw)) {
      stage.parms = QPDFObjectHandle::newDictionary();
      std::vector<std::pair<const char*, int64_t*>> keys = {
          {"/Predictor", &stage.predictor.predictor},
          {"/Columns", &stage.predictor.columns},
          {"/Colors", &stage.predictor.colors},
          {"/BitsPerComponent", &stage.predictor.bitsPerComponent},
      };
      if (stage.filter == kLzw) {
        keys.emplace_back("/EarlyChange", nullptr);
        stage.earlyChange = LzwEarlyChange(given);
      }
      bool taken = true;
      for (const auto& [key, field] : keys) {
        QPDFObjectHandle value = given.getKey(key);
        if (value.isNull()) continue;
        // qpdf's decoder takes integers only and leaves the data alone
        // otherwise; so is it left here.
        if (!value.isInteger()) {
          taken = false;
          break;
        }
        stage.parms.replaceKey(key, QPDFObjectHandle::newInteger(value.getIntValue()));
        if (field) *field = value.getIntValue();
      }
      if (!taken) {
        // The data is still decoded to its end, without them.
        stage.parmsTaken = false;
        chain.stages.push_back(std::move(stage));
        break;
      }
    }
    chain.stages.push_back(std::move(stage));
    ++chain.read;
  }
  return chain;
}

// What one stream's decoding costs: every stage's output, counted in the
// budget as this stream's, and the first reason it was stopped.
class StreamCost {
 public:
  StreamCost(DecodeBudget& budget, QPDFObjGen id) : budget_(budget), id_(id) {}
  void Spend(uint64_t bytes) {
    if (!budget_.Spend(spent_, bytes)) Fail(budget_.Fault());
    spent_ += bytes;
  }
  // Throws the first reason given; qpdf may catch it on the way, so it is
  // kept for the caller.
  [[noreturn]] void Fail(const std::string& why) {
    if (fault_.empty()) fault_ = why;
    throw std::runtime_error(fault_);
  }
  [[noreturn]] void FailToDecode() { Fail("stream " + id_.unparse(' ') + " does not decode"); }

 private:
  DecodeBudget& budget_;
  QPDFObjGen id_;
  uint64_t spent_ = 0;
  std::string fault_;
};

// One stage's output counted on its way to the next.
class Counted : public Pipeline {
 public:
  Counted(Pipeline* next, StreamCost& cost, uint64_t& bytes) : Pipeline("counted", next), cost_(cost), bytes_(bytes) {}
  void write(unsigned char const* data, size_t len) override {
    cost_.Spend(len);
    bytes_ += len;
    getNext()->write(data, len);
  }
  void finish() override { getNext()->finish(); }

 private:
  StreamCost& cost_;
  uint64_t& bytes_;
};

// Flate data inflated by zlib, which verifies its Adler-32 at its end
// (qpdf's own decoder skips that check, and only warns of data that stops
// before its end). Data is whole once zlib has reached its end with the
// checksum holding; data that stops short of it is refused when it ends,
// whoever decodes the rows. It passes on what it inflates, decoding the
// stage itself, or, where qpdf's decoder applies a predictor after it, the
// data itself, checked at most a slice ahead of qpdf's decoder, whose
// output the budget bounds.
class Inflater : public Pipeline {
 public:
  enum class Passes { kInflated, kData };

  Inflater(Pipeline* next, StreamCost& cost, Passes passes)
      : Pipeline("inflater", next), cost_(cost), passes_(passes), scratch_(kScratch) {
    if (inflateInit_(&zlib_, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() override { inflateEnd(&zlib_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  void write(unsigned char const* data, size_t len) override {
    if (passes_ == Passes::kInflated) return Inflate(data, len);
    while (len > 0) {
      const std::size_t slice = std::min(len, kSlice);
      Inflate(data, slice);
      getNext()->write(data, slice);
      data += slice;
      len -= slice;
    }
  }
  void finish() override {
    // No data at all is an empty stream, as every reader takes it.
    if (fed_ && !done_) cost_.Fail("Flate data cut short (its end and checksum are missing)");
    getNext()->finish();
  }

 private:
  static constexpr std::size_t kSlice = 4096;
  static constexpr std::size_t kScratch = 65536;

  void Inflate(unsigned char const* data, std::size_t len) {
    if (done_) return;  // what follows the end is dropped, as qpdf drops it
    fed_ = fed_ || len > 0;
    zlib_.next_in = const_cast<Bytef*>(data);
    zlib_.avail_in = static_cast<uInt>(len);
    for (;;) {
      zlib_.next_out = scratch_.data();
      zlib_.avail_out = static_cast<uInt>(scratch_.size());
      const int status = inflate(&zlib_, Z_NO_FLUSH);
      const std::size_t made = scratch_.size() - zlib_.avail_out;
      if (made > 0 && passes_ == Passes::kInflated) getNext()->write(scratch_.data(), made);
      if (status == Z_STREAM_END) {
        done_ = true;
        return;
      }
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      if (status == Z_BUF_ERROR) return;  // more data to come
      if (status != Z_OK) {
        cost_.Fail(std::string("Flate data that does not hold (") + (zlib_.msg ? zlib_.msg : "no zlib data") + ")");
      }
      if (zlib_.avail_in == 0 && zlib_.avail_out > 0) return;
    }
  }

  StreamCost& cost_;
  Passes passes_;
  z_stream zlib_{};
  std::vector<Bytef> scratch_;
  bool fed_ = false;
  bool done_ = false;
};

// Where a stage's input comes from: the raw data of the stream, or what
// the stage before decodes to (through a filter of qpdf's, or not).
struct Source {
  QPDFObjectHandle stream;
  bool raw = true;
  bool filtered = false;
};

// Pipes the source into `into`; false when it does not decode. The raw
// data comes through qpdf's decryption, which a verdict must not cross.
bool Pipe(const Source& source, Pipeline* into) {
  bool decoded = false;
  QPDFObjectHandle stream = source.stream;
  const bool ok = source.raw ? PipeFileStream(stream, into, &decoded, qpdf_dl_none)
                             : stream.pipeStreamData(into, &decoded, 0, qpdf_dl_all, true);
  return ok && (decoded || !source.filtered);
}

// The input of one stage: its source counted (unless raw), inflated or
// checked on the way for a Flate stage, followed to its end-of-data
// marker for a stage that has one.
class StageInput : public QPDFObjectHandle::StreamDataProvider {
 public:
  StageInput(Source source, std::optional<Inflater::Passes> flate, StreamCost& cost, uint64_t& counted,
             std::optional<EndCheck> end = std::nullopt)
      : source_(std::move(source)), flate_(flate), cost_(cost), counted_(counted), end_(std::move(end)) {}

  void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
    std::optional<Inflater> inflater;
    std::optional<Counted> count;
    std::optional<EndOfData> ends;
    Pipeline* head = pipeline;
    if (flate_) head = &inflater.emplace(head, cost_, *flate_);
    if (end_) head = &ends.emplace(head, *end_, [this](const std::string& why) { cost_.Fail(why); });
    if (!source_.raw) head = &count.emplace(head, cost_, counted_);
    if (!Pipe(source_, head)) cost_.FailToDecode();
  }

 private:
  Source source_;
  std::optional<Inflater::Passes> flate_;
  StreamCost& cost_;
  uint64_t& counted_;
  std::optional<EndCheck> end_;
};

}  // namespace

StageDecoder::StageDecoder() {
  ReadStrictlyAndQuietly(scratch_);
  scratch_.emptyPDF();
}

QPDFObjectHandle StageDecoder::Scratch(std::size_t i) {
  while (streams_.size() <= i) streams_.push_back(QPDFObjectHandle::newStream(&scratch_));
  // qpdf notes what a stream's data came to and holds it to that next time.
  streams_[i].getDict().removeKey("/Length");
  return streams_[i];
}

StagesDecoded StageDecoder::Decode(QPDFObjectHandle stream, DecodeBudget& budget, Pipeline* out) {
  StreamCost cost(budget, stream.getObjGen());
  Pl_Discard discard;
  Pipeline* const end = out != nullptr ? out : &discard;
  StagesDecoded result;
  if (FilterNames(stream.getDict().getKey("/Filter")).size() > kMostFilters) {
    cost.Fail("a stream under more than " + std::to_string(kMostFilters) + " filters");
  }
  const std::optional<Chain> chain = ReadChain(stream.getDict());
  if (!chain) {
    // A form qpdf decides about alone (it decodes none of them: the data
    // passes as it lies), the output counted, a picture left to the
    // picture layer.
    for (QPDFObjectHandle name : FilterNames(stream.getDict().getKey("/Filter"))) {
      if (name.isName() && IsPictureFilter(name.getName())) return {0, true};
    }
    Counted count(end, cost, result.lastBytes);
    bool decoded = false;
    if (!PipeFileStream(stream, &count, &decoded, qpdf_dl_all)) cost.FailToDecode();
    result.whole = decoded || FilterNames(stream.getDict().getKey("/Filter")).empty();
    return result;
  }
  result.picture = chain->picture;
  result.whole = !chain->picture && chain->read == FilterNames(stream.getDict().getKey("/Filter")).size();
  if (chain->stages.empty() && chain->picture) return result;
  // The rows qpdf makes for a predictor cost their bytes before any data.
  for (const Stage& stage : chain->stages) {
    if (std::string fault = PredictorFault(stage.predictor, budget.StreamBound()); !fault.empty()) cost.Fail(fault);
    cost.Spend(2 * PredictorRowBytes(stage.predictor));
  }
  Source last{stream};
  uint64_t between = 0;  // bounded as it comes; the total is not needed
  const std::size_t filters = FilterNames(stream.getDict().getKey("/Filter")).size();
  for (std::size_t i = 0; i < chain->stages.size(); ++i) {
    const Stage& stage = chain->stages[i];
    // No filter after this one is left to decode.
    const bool endsTheChain =
        !chain->picture && i + 1 == chain->stages.size() && chain->read + (stage.parmsTaken ? 0 : 1) == filters;
    QPDFObjectHandle next = Scratch(i);
    // Flate alone is inflated here; under a predictor by qpdf, checked here.
    const bool inflated = stage.filter == kFlate && stage.predictor.predictor == 1 && stage.parmsTaken;
    std::optional<Inflater::Passes> flate;
    if (stage.filter == kFlate) flate = inflated ? Inflater::Passes::kInflated : Inflater::Passes::kData;
    const bool lastStage = result.whole && i + 1 == chain->stages.size();
    next.replaceStreamData(std::make_shared<StageInput>(last, flate, cost, between,
                                                        EndCheckOf(stage.filter, stage.parms, stream.getDict(), lastStage)),
                           inflated ? QPDFObjectHandle::newNull() : QPDFObjectHandle::newName(stage.filter),
                           inflated ? QPDFObjectHandle::newNull() : stage.parms);
    // Parameters qpdf's decoder does not take (a predictor 3 or 16, a
    // number that is no integer) leave what the stage makes unread; its
    // data is still decoded to its end without them, as readers decode it:
    // Flate data inflated here, LZW data by qpdf to its end code.
    if (!inflated && (!stage.parmsTaken || !next.pipeStreamData(nullptr, nullptr, 0, qpdf_dl_all, true))) {
      result.whole = false;
      result.atMost = endsTheChain;
      if (stage.filter == kFlate) {
        next.replaceStreamData(std::make_shared<StageInput>(last, Inflater::Passes::kInflated, cost, between),
                               QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
      } else {
        QPDFObjectHandle widths = QPDFObjectHandle::newNull();
        if (!stage.earlyChange) widths = QPDFObjectHandle::parse("<< /EarlyChange 0 >>");
        next.replaceStreamData(
            std::make_shared<StageInput>(last, std::nullopt, cost, between, EndCheckOf(kLzw, widths, stream.getDict(), false)),
            QPDFObjectHandle::newName(kLzw), widths);
      }
      last = {next, false, stage.filter == kLzw};
      break;
    }
    last = {next, false, !inflated};
  }
  Counted count(end, cost, result.lastBytes);
  if (!Pipe(last, &count)) cost.FailToDecode();
  return result;
}

}  // namespace pdf::detail
