#include "platform/pdf/whole_file.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cctype>
#include <exception>
#include <stdexcept>
#include <vector>

namespace pdf {

namespace {

constexpr std::size_t kHeaderWindow = 1024;
constexpr std::string_view kEndMarker = "%%EOF";
// The most one stream may decode to: above the largest picture the image
// layer takes (120 million pixels of four bytes). A stream that inflates
// past it is a bomb, not a page.
constexpr std::size_t kMaxDecodedStream = std::size_t{512} << 20;

bool IsWhite(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool IsDelimiter(char c) {
  return IsWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}

// Whether word stands in text as a PDF keyword of its own, not inside a
// longer word ("object", "href=xref.html").
bool HoldsKeyword(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || IsDelimiter(text[at - 1])) && (end == text.size() || IsDelimiter(text[end]))) return true;
  }
  return false;
}

// Discards what it is given, up to the bound.
class BoundedDiscard : public Pipeline {
 public:
  BoundedDiscard() : Pipeline("bounded discard", nullptr) {}
  void write(unsigned char const*, size_t len) override {
    if (len > kMaxDecodedStream - written_) throw std::length_error("a stream decodes to more than the bound");
    written_ += len;
  }
  void finish() override {}

 private:
  std::size_t written_ = 0;
};

std::string FirstWarning(QPDF& pdf) {
  const std::vector<QPDFExc> warnings = pdf.getWarnings();
  return warnings.empty() ? std::string("a warning") : std::string(warnings.front().what());
}

// qpdf's strict reading of the bytes up to the last end-of-file marker.
std::string ReadFault(std::string_view bytes) {
  QPDF pdf;
  // A private logger: nothing reaches the standard streams, and threads
  // reading files at once share no output state.
  const std::shared_ptr<QPDFLogger> logger = QPDFLogger::create();
  logger->setInfo(logger->discard());
  logger->setWarn(logger->discard());
  logger->setError(logger->discard());
  pdf.setLogger(logger);
  pdf.setSuppressWarnings(true);
  pdf.setAttemptRecovery(false);
  try {
    pdf.processMemoryFile("downloaded file", bytes.data(), bytes.size());
    if (pdf.anyWarnings()) return FirstWarning(pdf);
    for (const auto& [id, entry] : pdf.getXRefTable()) {
      QPDFObjectHandle object = pdf.getObjectByObjGen(id);
      if (object.isStream()) {
        BoundedDiscard sink;
        if (!object.pipeStreamData(&sink, nullptr, 0, qpdf_dl_all)) {
          return "stream " + id.unparse(' ') + " does not decode";
        }
      }
      if (pdf.anyWarnings()) return FirstWarning(pdf);
    }
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pdf.anyWarnings()) return FirstWarning(pdf);
    if (pages.empty()) return "the document has no pages";
    for (QPDFPageObjectHelper& page : pages) {
      BoundedDiscard sink;
      page.pipeContents(&sink);
      if (pdf.anyWarnings()) return FirstWarning(pdf);
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace

bool TailHoldsRevision(std::string_view tail) {
  for (const std::string_view word : {"obj", "xref", "trailer", "startxref"}) {
    if (HoldsKeyword(tail, word)) return true;
  }
  std::size_t start = 0;
  while (start < tail.size() && IsWhite(tail[start])) ++start;
  const std::string_view rest = tail.substr(start);
  if (rest.empty()) return false;
  // A revision begins with an object ("5 0 obj") or a cross-reference
  // ("xref"): one cut before its keyword is still the start of one.
  if (std::isdigit(static_cast<unsigned char>(rest.front())) != 0) return true;
  return rest.size() < 4 && std::string_view("xref").starts_with(rest);
}

std::string WholePdfFault(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.substr(0, kHeaderWindow).find("%PDF-") == std::string_view::npos) return "no PDF header";
  const std::size_t end = text.rfind(kEndMarker);
  if (end == std::string_view::npos) return "no end-of-file marker";
  const std::size_t after = end + kEndMarker.size();
  if (TailHoldsRevision(text.substr(after))) return "a revision cut short after the last end-of-file marker";
  // What follows the marker is no part of the file: a reader that looks for
  // the cross-reference near the end must not be misled by a long tail.
  return ReadFault(text.substr(0, after));
}

}  // namespace pdf
