/*
 * Puts a catching stage between qpdf and the caller's pipeline, then raises what it caught after
 * qpdf has returned.
 */
#include "platform/pdf/file_stream_pipe.h"

#include <exception>

namespace pdf::detail {

namespace {

// Stands between qpdf's pipelines and ours: what ours raise is held here.
class Holding : public Pipeline {
 public:
  explicit Holding(Pipeline* next) : Pipeline("holding", next) {}
  void write(unsigned char const* data, size_t len) override {
    // After a failure neither further data nor finish() reaches the next pipeline, while qpdf sees
    // each call succeed.
    if (held_) return;
    try {
      getNext()->write(data, len);
    } catch (...) {
      held_ = std::current_exception();
    }
  }
  void finish() override {
    if (held_) return;
    try {
      getNext()->finish();
    } catch (...) {
      held_ = std::current_exception();
    }
  }
  void RaiseHeld() const {
    if (held_) std::rethrow_exception(held_);
  }

 private:
  std::exception_ptr held_;
};

}  // namespace

bool PipeFileStream(QPDFObjectHandle stream, Pipeline* into, bool* decoded, qpdf_stream_decode_level_e level) {
  Holding holding(into);
  const bool piped = stream.pipeStreamData(&holding, decoded, 0, level, true);
  // Must come before the return: qpdf noticed no failure, so piped can be true for data that
  // stopped midway.
  holding.RaiseHeld();
  return piped;
}

}  // namespace pdf::detail
