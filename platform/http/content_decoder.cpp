#include "platform/http/content_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <string>

#include "platform/http/content_codings.h"
#include "platform/http/http_tokens.h"
#include "platform/http/inflate.h"

namespace http {

namespace {

enum class Wrapper { kUndecided, kGzip, kZlib, kRaw };

// A deflate body's first bytes decide whether it is zlib-wrapped or bare;
// this many are gathered first (or all of a shorter body).
constexpr std::size_t kDecideAfter = 16384;

int WindowBits(Wrapper wrapper) {
  switch (wrapper) {
    case Wrapper::kGzip:
      return 16 + MAX_WBITS;
    case Wrapper::kZlib:
      return MAX_WBITS;
    default:
      return -MAX_WBITS;
  }
}

// "deflate" is zlib data (RFC 9110), but some servers send it bare: a head
// that reads as zlib is taken as zlib unless its first bytes then fail as
// zlib and read as bare deflate.
Wrapper DeflateWrapperOf(std::span<const uint8_t> first, std::size_t bound) {
  if (!LooksLikeZlib(first)) return Wrapper::kRaw;
  const auto discard = [](std::span<const uint8_t>) {};
  if (InflateStream(first, InflateWrapper::kZlib, bound, discard) != InflateStatus::kCorrupt) return Wrapper::kZlib;
  if (InflateStream(first, InflateWrapper::kRaw, bound, discard) != InflateStatus::kCorrupt) return Wrapper::kRaw;
  return Wrapper::kZlib;
}

}  // namespace

struct ContentDecoder::Stage {
  std::string name;  // as the reply names it
  Wrapper wrapper = Wrapper::kUndecided;
  z_stream zs{};
  bool live = false;
  std::vector<uint8_t> pending;  // a deflate body's first bytes, until its wrapper is told
  bool sawInput = false;
  bool held = false;         // zlib may hold output it has not given yet
  bool memberEnded = false;  // gzip: a member ended and no byte came after it
  bool ended = false;        // zlib or bare deflate: the stream ended
  std::size_t produced = 0;
  std::array<uint8_t, 16384> chunk{};

  Stage() = default;
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  ~Stage() {
    if (live) inflateEnd(&zs);
  }

  void Start(Wrapper w) {
    wrapper = w;
    if (inflateInit2(&zs, WindowBits(w)) != Z_OK) throw std::bad_alloc();
    live = true;
  }
};

ContentDecoder::ContentDecoder(std::string_view contentEncoding, std::size_t bound) : bound_(bound) {
  const std::vector<std::string> codings = CodingsOf(contentEncoding);
  coded_ = !codings.empty();
  for (auto it = codings.rbegin(); it != codings.rend(); ++it) {
    if (!IsDecodedCoding(*it)) {
      stages_.clear();
      Fail(BodyFaultKind::kNotDecoded, *it);
      return;
    }
    auto stage = std::make_unique<Stage>();
    stage->name = *it;
    if (!EqualsIgnoreCaseAscii(*it, "deflate")) stage->Start(Wrapper::kGzip);
    stages_.push_back(std::move(stage));
  }
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::Fail(BodyFaultKind kind, std::string_view coding) {
  if (!fault_) fault_ = BodyFault{kind, std::string(coding), bound_};
  return false;
}

bool ContentDecoder::Feed(std::span<const uint8_t> in, const Sink& out) {
  if (fault_) return false;
  if (stages_.empty()) {
    // Nothing to undo: the bytes as they came, within the bound.
    if (in.size() > bound_ - passed_) return Fail(BodyFaultKind::kTooLarge, {});
    passed_ += in.size();
    if (!in.empty()) out(in);
    return true;
  }
  return FeedStage(0, in, out);
}

bool ContentDecoder::FeedStage(std::size_t i, std::span<const uint8_t> in, const Sink& out) {
  if (fault_) return false;
  if (in.empty()) return true;
  Stage& st = *stages_[i];
  st.sawInput = true;
  if (st.wrapper == Wrapper::kUndecided) {
    st.pending.insert(st.pending.end(), in.begin(), in.end());
    return st.pending.size() < kDecideAfter || Decide(i, out);
  }
  return Inflate(i, in, out);
}

bool ContentDecoder::Decide(std::size_t i, const Sink& out) {
  Stage& st = *stages_[i];
  const std::vector<uint8_t> first = std::move(st.pending);
  st.pending = {};
  st.Start(DeflateWrapperOf(first, bound_));
  return Inflate(i, first, out);
}

bool ContentDecoder::Inflate(std::size_t i, std::span<const uint8_t> in, const Sink& out) {
  Stage& st = *stages_[i];
  z_stream& zs = st.zs;
  std::size_t fed = 0;
  for (;;) {
    // zlib counts in uInt; large inputs go in pieces.
    if (zs.avail_in == 0 && fed < in.size()) {
      const std::size_t piece = std::min<std::size_t>(in.size() - fed, std::numeric_limits<uInt>::max());
      zs.next_in = const_cast<Bytef*>(in.data() + fed);
      zs.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    const bool haveInput = zs.avail_in > 0;
    if (!haveInput && !st.held) break;
    if (st.ended) {
      if (haveInput) return Fail(BodyFaultKind::kCorrupt, st.name);
      break;
    }
    if (st.memberEnded) {
      if (!haveInput) break;
      // Another gzip member follows; bytes that begin none fail as damage.
      if (inflateReset(&zs) != Z_OK) return Fail(BodyFaultKind::kCorrupt, st.name);
      st.memberEnded = false;
    }
    zs.next_out = st.chunk.data();
    zs.avail_out = static_cast<uInt>(st.chunk.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = st.chunk.size() - zs.avail_out;
    st.held = zs.avail_out == 0;
    if (produced > 0 && !Emit(i, std::span<const uint8_t>(st.chunk.data(), produced), out)) return false;
    switch (rc) {
      case Z_STREAM_END:
        st.held = false;
        (st.wrapper == Wrapper::kGzip ? st.memberEnded : st.ended) = true;
        continue;
      case Z_OK:
        continue;
      case Z_BUF_ERROR:  // no progress without more input
        if (zs.avail_in > 0) return Fail(BodyFaultKind::kCorrupt, st.name);
        st.held = false;
        continue;
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:
        return Fail(BodyFaultKind::kCorrupt, st.name);
    }
  }
  // zlib keeps no pointer into a piece it has used up.
  zs.next_in = nullptr;
  return true;
}

bool ContentDecoder::Emit(std::size_t i, std::span<const uint8_t> piece, const Sink& out) {
  Stage& st = *stages_[i];
  const std::size_t room = bound_ - st.produced;
  const bool past = piece.size() > room;
  if (past) piece = piece.first(room);
  st.produced += piece.size();
  if (!piece.empty()) {
    if (i + 1 < stages_.size()) {
      if (!FeedStage(i + 1, piece, out)) return false;
    } else {
      out(piece);
    }
  }
  return past ? Fail(BodyFaultKind::kTooLarge, st.name) : true;
}

bool ContentDecoder::FinishStage(std::size_t i, const Sink& out) {
  if (fault_) return false;
  Stage& st = *stages_[i];
  // An inner coding whose stream never came is cut short.
  if (!st.sawInput) return i == 0 || Fail(BodyFaultKind::kTruncated, st.name);
  if (st.wrapper == Wrapper::kUndecided && !Decide(i, out)) return false;
  if (!Inflate(i, {}, out)) return false;
  const bool whole = st.wrapper == Wrapper::kGzip ? st.memberEnded : st.ended;
  return whole || Fail(BodyFaultKind::kTruncated, st.name);
}

bool ContentDecoder::Finish(const Sink& out) {
  if (fault_) return false;
  for (std::size_t i = 0; i < stages_.size(); ++i) {
    if (!FinishStage(i, out)) return false;
  }
  return true;
}

bool DecodeWhole(std::span<const uint8_t> body, std::string_view contentEncoding, std::size_t bound,
                 std::vector<uint8_t>& out, BodyFault& fault) {
  // Counted first, nothing kept, so a bomb stops at the bound having taken
  // no memory; then decoded into room of its exact size.
  std::size_t size = 0;
  {
    ContentDecoder counter(contentEncoding, bound);
    const auto count = [&](std::span<const uint8_t> piece) { size += piece.size(); };
    if (!counter.Feed(body, count) || !counter.Finish(count)) {
      fault = counter.Fault();
      return false;
    }
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  ContentDecoder decoder(contentEncoding, bound);
  const auto keep = [&](std::span<const uint8_t> piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); };
  if (!decoder.Feed(body, keep) || !decoder.Finish(keep)) {
    fault = decoder.Fault();
    return false;
  }
  out = std::move(bytes);
  fault = {};
  return true;
}

}  // namespace http
