// Each file's check runs in brivo-check, a process of its own under the
// host's bounds: files made as attackers and broken writers make them
// (a page tree 25,000 deep, a page listed a million times, a 134-byte
// JPEG declaring 60000 x 60000 pixels, a download of 2 GiB) crash, exhaust
// or stall only the checker; the file is refused with its cause in the log,
// and the host claims the next file. A FIFO where the file should be, or a
// file another process keeps locked, is refused promptly, never waited on.
// Files qpdf reads whole but the toolkit refuses for their form alone are
// kept as they came (a signature over them holds); the toolkit loads
// qpdf's plain copy of them. The file kept is the file checked: a tail
// after the end marker that a reader may follow is refused, one readers
// would search through is cut, and only from the file read.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <tiffio.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "adapters/frame/file_check_process.h"
#include "adapters/frame/file_claim.h"
#include "checker/check_protocol.h"
#include "checker/program_path.h"
#include "engine/files/pdf_builders.h"
#include "platform/process/bounded_child.h"
#include "tests/support/scoped_env.h"
#include "dal/state/library_state.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/toolkit.h"
#include "platform/process/bounded_child.h"
#include "tests/adapters/pdf_forms.h"
#include "tests/adapters/site_rows.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/held_lock.h"
#include "tests/support/scoped_signal.h"

namespace {

using namespace brivo;
using namespace brivo::adapters;

std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(),
            Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

// A PDF whose objects (dictionaries all, object 1 the catalog) lie in one
// object stream, with a cross-reference stream: how a few KB can hold a
// page tree of any depth or a page listed any number of times.
std::string PackedPdf(const std::vector<std::string>& objects) {
  std::string header;
  std::string body;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    header += std::to_string(i + 1) + " " + std::to_string(body.size()) + " ";
    body += objects[i] + "\n";
  }
  const std::size_t count = objects.size();
  const std::size_t packed = count + 1;
  const std::size_t table = count + 2;
  const std::string data = Deflated(header + body);
  std::string pdf = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  const std::size_t packedAt = pdf.size();
  pdf += std::to_string(packed) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(count) + " /First " +
         std::to_string(header.size()) + " /Filter /FlateDecode /Length " + std::to_string(data.size()) +
         " >>\nstream\n" + data + "\nendstream\nendobj\n";
  const std::size_t tableAt = pdf.size();
  const auto entry = [](int type, std::size_t field, std::size_t second) {
    std::string bytes(1, static_cast<char>(type));
    for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>((field >> shift) & 0xff);
    return bytes + static_cast<char>((second >> 8) & 0xff) + static_cast<char>(second & 0xff);
  };
  std::string entries = entry(0, 0, 65535);
  for (std::size_t i = 0; i < count; ++i) entries += entry(2, packed, i);
  entries += entry(1, packedAt, 0) + entry(1, tableAt, 0);
  const std::string xref = Deflated(entries);
  pdf += std::to_string(table) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(table + 1) +
         " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(xref.size()) + " >>\nstream\n" +
         xref + "\nendstream\nendobj\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
  return pdf;
}

constexpr char kPage[] = "/Type /Page /MediaBox [0 0 595 842]";

// One page under `depth` page-tree nodes of one kid each.
std::string DeepPageTree(int depth) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int level = 0; level < depth; ++level) {
    const int self = level + 2;
    const std::string parent = level == 0 ? "" : " /Parent " + std::to_string(self - 1) + " 0 R";
    objects.push_back("<< /Type /Pages /Kids [" + std::to_string(self + 1) + " 0 R] /Count 1" + parent + " >>");
  }
  objects.push_back(std::string("<< ") + kPage + " /Parent " + std::to_string(depth + 1) + " 0 R >>");
  return PackedPdf(objects);
}

// One page listed `times` times in the kids of the root node.
std::string OnePageListed(int times) {
  std::string kids;
  kids.reserve(static_cast<std::size_t>(times) * 6);
  for (int i = 0; i < times; ++i) kids += "3 0 R ";
  return PackedPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(times) + " >>",
                    std::string("<< ") + kPage + " /Parent 2 0 R >>"});
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Ten(std::size_t n) {
  std::string digits = std::to_string(n);
  return std::string(10 - digits.size(), '0') + digits;
}

// A one-page document whose unused stream (object 5) hides a second
// revision, objects (number -> body) that replace or add to the first's,
// and a tail after the end marker that sends readers there: an HTML page,
// then "startxref" and the hidden cross-reference's place.
std::string HiddenRevision(const std::map<int, std::string>& hidden) {
  const std::string shown = "0 0 m 100 100 l S";
  const std::vector<std::string> first = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(shown.size()) + " >>\nstream\n" + shown + "\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < first.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + first[i] + "\nendobj\n";
  }
  const int size = std::max(5, hidden.rbegin()->first) + 1;
  // The hidden revision at base, its cross-reference's place; numbers of a
  // fixed width, so both passes are as long.
  const auto part = [&](std::size_t base, std::size_t prev) {
    std::string text;
    std::string xref = "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& [number, body] : hidden) {
      xref += std::to_string(number) + " 1\n" + Ten(base + text.size()) + " 00000 n \n";
      text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xrefAt = base + text.size();
    text += xref + "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " + Ten(prev) + " >>\n";
    return std::pair{text, xrefAt};
  };
  const std::size_t length = part(0, 0).first.size();
  offsets.push_back(pdf.size());
  pdf += "5 0 obj\n<< /Length " + std::to_string(length) + " >>\nstream\n";
  const std::string after = "\nendstream\nendobj\n";
  const std::size_t firstXref = pdf.size() + length + after.size();
  const auto [text, hiddenXref] = part(pdf.size(), firstXref);
  pdf += text + after + "xref\n0 6\n0000000000 65535 f \n";
  for (const std::size_t at : offsets) pdf += Ten(at) + " 00000 n \n";
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(firstXref) + "\n%%EOF\n";
  return pdf + "<html><body><p>Not found</p></body></html>\nstartxref\n" + std::to_string(hiddenXref) + "\n";
}

std::string StreamBody(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

bool QpdfChecks(const std::string& path) {
  return adaptertest::CommandOutput("qpdf --check '" + path + "' >/dev/null 2>&1 && echo clean").find("clean") !=
         std::string::npos;
}

std::string Jpeg() {
  const auto bytes = img::EncodeJpeg(img::Bitmap::Create(40, 30, 3, 128), 80);
  return std::string(bytes.begin(), bytes.end());
}

// A valid one-page PDF of about `mebibytes` MiB, written as it goes: a
// page showing one uncompressed grey picture, as scanners write pages.
void WriteLargePdf(const std::string& path, int mebibytes) {
  constexpr int kWidth = 4096;
  const int height = mebibytes * 256;  // a MiB is 256 rows
  std::ofstream out(path, std::ios::binary);
  std::vector<std::size_t> offsets;
  const auto object = [&](const std::string& text) {
    offsets.push_back(static_cast<std::size_t>(out.tellp()));
    out << offsets.size() << " 0 obj\n" << text;
  };
  out << "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  object("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im1 5 0 R >> >> "
         "/Contents 4 0 R >>\nendobj\n");
  const std::string content = "q 595 0 0 842 0 0 cm /Im1 Do Q";
  object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n");
  object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
         std::to_string(height) + " /BitsPerComponent 8 /ColorSpace /DeviceGray /Length " +
         std::to_string(std::size_t{kWidth} * height) + " >>\nstream\n");
  const std::string row(kWidth, '\x80');
  for (int y = 0; y < height; ++y) out << row;
  out << "\nendstream\nendobj\n";
  const auto xref = static_cast<std::size_t>(out.tellp());
  out << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
  char entry[32];
  for (const std::size_t at : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    out << entry;
  }
  out << "trailer\n<< /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
}

// The pid of a checker this process runs, once it runs one.
std::optional<pid_t> RunningChecker() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line) && !line.starts_with("PPid:")) {
    }
    if (!line.starts_with("PPid:") || std::stoi(line.substr(5)) != ::getpid()) continue;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
    if (!ec && exe.filename() == "brivo-check") return std::stoi(entry.path().filename().string());
  }
  return std::nullopt;
}

// The bytes a process has read so far.
uint64_t BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string line; std::getline(io, line);) {
    if (line.starts_with("rchar:")) return std::stoull(line.substr(6));
  }
  return 0;
}

// Whether the process holds path open.
bool HoldsOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(fd.path(), linkError) == path) return true;
  }
  return false;
}

// Kills the checker this process runs with signal once it holds path open
// while another process keeps the file's lock, as a library's crash would
// end it in its check; descriptors, when given, takes what else it holds
// open then.
class KillWhenWaiting {
 public:
  KillWhenWaiting(int signal, const std::string& path, std::vector<std::string>* descriptors)
      : thread_([this, signal, path, descriptors] {
          for (int i = 0; i < 20000 && !done_; ++i) {
            const auto pid = RunningChecker();
            if (pid && HoldsOpen(*pid, path)) {
              std::error_code ec;
              for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(*pid) + "/fd", ec)) {
                std::error_code linkError;
                if (descriptors && std::filesystem::read_symlink(fd.path(), linkError) != path)
                  descriptors->push_back(fd.path().filename().string());
              }
              ::kill(*pid, signal);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~KillWhenWaiting() {
    done_ = true;
    thread_.join();
  }
  KillWhenWaiting(const KillWhenWaiting&) = delete;
  KillWhenWaiting& operator=(const KillWhenWaiting&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class FileCheckProcessTest : public adaptertest::SiteWorld {
 protected:
  std::string Fifo(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(DownloadFolder()) / name;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path.string();
  }
  void SetSetting(const std::string& name, const std::string& value) {
    Exec("UPDATE SystemConfig SET Value = '" + value + "' WHERE NameE = '" + name + "'");
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }
  // Whether a line of the log names the file and says what.
  bool LoggedFor(const std::string& file, const std::string& what) const {
    std::istringstream log(EngineLog());
    for (std::string line; std::getline(log, line);) {
      if (line.find(file) != std::string::npos && line.find(what) != std::string::npos) return true;
    }
    return false;
  }
  // The host goes on: a whole document after the bad file is claimed.
  void NextFileIsClaimed(const std::string& after) {
    const std::string next = Write("Doc.pdf", pdftest::HandWritten(2));
    EXPECT_TRUE(ClaimFile(wtDownDoc, FileColumn::kDocument)) << "after " << after;
    EXPECT_TRUE(std::filesystem::exists(next));
  }
};

// Files that crash, exhaust or stall the checker, or that our own bounds
// refuse first: refused with the cause in the log, or, for a page tree
// qpdf can walk, kept as qpdf writes it again for the toolkit. The memory
// bound is lowered where the default only takes longer to reach.
TEST_P(FileCheckProcessTest, NoFileCrashesExhaustsOrStallsTheHost) {
  const struct {
    const char* label;
    const char* name;
    std::string bytes;
    FileKind kind;
    const char* memory;           // CheckMemoryBound; "" keeps the default
    std::optional<bool> opens;    // none: refused or kept, as the bounds decide
    std::vector<std::string> said;  // one of them is logged for the file
  } cases[] = {
      {"a page tree 25,000 deep", "deep.pdf", DeepPageTree(25000), FileKind::kPdf, "", std::nullopt,
       {"ended: signal", "damaged PDF", "ended: out of memory", "qpdf's plain copy"}},
      {"one page listed 1,000,000 times", "listed.pdf", OnePageListed(1000000), FileKind::kPdf, "256", false,
       {"ended: out of memory", "damaged PDF"}},
      {"a progressive JPEG declaring 60000 x 60000", "AbstractPic.jpg",
       pdftest::ProgressiveHeader(Jpeg(), 60000, 60000), FileKind::kImage, "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(NewCase("", wtDownDoc));
    SetSetting("CheckMemoryBound", c.memory);
    const std::string path = Write(c.name, c.bytes);
    const bool opens = FileOpens(path, c.kind);
    SetSetting("CheckMemoryBound", "");
    if (c.opens) {
      EXPECT_EQ(opens, *c.opens);
    }
    bool logged = c.said.empty();
    for (const std::string& said : c.said) logged = logged || LoggedFor(path, said);
    EXPECT_TRUE(logged) << EngineLog();
    NextFileIsClaimed(c.label);
  }
}

// Each way a check can end without a verdict, made as it happens: the
// download is larger than its check can take under the memory bound (a
// download that is 2 GiB), the checker's allocation fails under its
// address-space bound (a picture of 100 million pixels under 160 MiB), it
// is killed by a signal (as a library's crash kills it), it does not
// answer within the time bound (here, a bound shorter than the checker's
// own wait for a lock another process holds).
TEST_P(FileCheckProcessTest, AnEndWithoutVerdictIsARefusalWithItsCause) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string huge = Write("huge.pdf", "%PDF-1.4\n");
  std::filesystem::resize_file(huge, std::uintmax_t{2} << 30);
  EXPECT_FALSE(FileOpens(huge, FileKind::kPdf));
  EXPECT_NE(EngineLog().find("the check of " + huge +
                             " ended: too large to check under CheckMemoryBound (1024 MiB);ID:"),
            std::string::npos)
      << EngineLog();
  std::filesystem::remove(huge);
  NextFileIsClaimed("too large");

  SetSetting("CheckMemoryBound", "160");
  const std::string many = Write("AbstractPic.jpg", pdftest::GreyJpeg(10000, 10000));
  EXPECT_FALSE(FileOpens(many, FileKind::kImage));
  SetSetting("CheckMemoryBound", "");
  EXPECT_NE(EngineLog().find("the check of " + many + " ended: out of memory;ID:"), std::string::npos)
      << EngineLog();
  NextFileIsClaimed("out of memory");

  const std::string crashing = Write("crash.pdf", pdftest::HandWritten(1));
  std::vector<std::string> descriptors;  // what the checker holds open beside the file
  {
    const testsupport::LockHeldElsewhere writer(crashing, LOCK_EX);
    ASSERT_TRUE(writer.Held());
    const KillWhenWaiting crash(SIGSEGV, crashing, &descriptors);
    EXPECT_FALSE(FileOpens(crashing, FileKind::kPdf));
  }
  // Its standard input, output and error, nothing of the host's.
  std::sort(descriptors.begin(), descriptors.end());
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_NE(EngineLog().find("the check of " + crashing + " ended: signal 11;ID:"), std::string::npos)
      << EngineLog();
  NextFileIsClaimed("a signal");

  SetSetting("CheckTimeBound", "1");
  const std::string stalling = Write("stall.pdf", pdftest::HandWritten(1));
  // A file beside the checked one is never the host's to remove: it may be
  // another check's or another download.
  const std::string beside = Write("stall.pdf.0123abcd.new", pdftest::HandWritten(1));
  {
    // The checker waits for the lock longer than the bound lets it.
    const testsupport::LockHeldElsewhere writer(stalling, LOCK_EX);
    ASSERT_TRUE(writer.Held());
    EXPECT_FALSE(FileOpens(stalling, FileKind::kAny));
  }
  SetSetting("CheckTimeBound", "");
  EXPECT_NE(EngineLog().find("the check of " + stalling + " ended: time;ID:"), std::string::npos) << EngineLog();
  EXPECT_TRUE(std::filesystem::exists(beside));
  EXPECT_FALSE(RunningChecker()) << "no checker is left running";
  NextFileIsClaimed("time");
}

// No check waits on another: a FIFO with no writer where the file should
// be is refused at once; a picture another process keeps under its lock
// (`flock -x ok.jpg sleep 300`), and a PDF whose tail the check would cut
// while another reads it under a shared lock (`flock -s`), are refused
// once the lock is not had within a couple of seconds, the cause named;
// the same PDF, let go, is claimed and cut.
TEST_P(FileCheckProcessTest, ALockOrAFifoIsRefusedPromptlyNamingItsCause) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string fifo = Fifo("fifo.pdf");
  EXPECT_FALSE(FileOpens(fifo, FileKind::kAny));
  EXPECT_TRUE(LoggedFor(fifo, fifo + " not claimed: the path holds no regular file but a FIFO")) << EngineLog();

  const std::string picture = Write("ok.jpg", pdftest::GreyJpeg(64, 48));
  const std::string pdf = pdftest::HandWritten(2);
  const std::string tailed = Write("Doc.pdf", pdf + std::string(4000, '\0'));
  const struct {
    const char* label;
    std::string path;
    FileKind kind;
    int held;
    std::string said;
  } cases[] = {
      {"a picture under another's exclusive lock", picture, FileKind::kImage, LOCK_EX,
       picture + " not claimed: the file is held by another process: its lock was not had within 2 s"},
      {"a PDF to cut under another's shared lock", tailed, FileKind::kPdf, LOCK_SH,
       "PDF " + tailed + " refused: 4000 bytes after the last end-of-file marker, where readers do not look for "
                         "the cross-reference, not cut: the file is held by another process"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string before = ReadAll(c.path);
    {
      const testsupport::LockHeldElsewhere holder(c.path, c.held);
      ASSERT_TRUE(holder.Held());
      EXPECT_FALSE(FileOpens(c.path, c.kind));
    }
    EXPECT_TRUE(LoggedFor(c.path, c.said)) << EngineLog();
    EXPECT_FALSE(LoggedFor(c.path, "ended:")) << EngineLog();
    EXPECT_EQ(ReadAll(c.path), before);
    EXPECT_TRUE(FileOpens(c.path, c.kind)) << EngineLog();
  }
  EXPECT_EQ(ReadAll(tailed), pdf);
}

// A file of no format its check asks for (a server's error page saved
// under a picture's name or as a document, a BMP, bytes of nothing known)
// is refused, the log saying what was expected and what was found.
TEST_P(FileCheckProcessTest, AFileOfNoKnownFormatIsRefusedSayingWhatWasFound) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  std::string bmp = "BM";
  bmp += std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0", 12) + std::string(56, '\x7f');
  const struct {
    const char* name;
    std::string bytes;
    FileKind kind;
    const char* said;
  } cases[] = {
      {"AbstractPic.jpg", "\xEF\xBB\xBF\r\n<!DOCTYPE HTML><html><body>502 Bad Gateway</body></html>", FileKind::kImage,
       "expected a JPEG picture, found an HTML page"},
      {"Pages/000001.tif", bmp, FileKind::kAny, "expected a TIFF picture, found a BMP picture"},
      {"Thumb.gif", "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>", FileKind::kImage,
       "expected a GIF picture, found an XML document"},
      {"Pages/000002.pdf", std::string(300, '\x01'), FileKind::kAny, "expected a PDF, found unknown data"},
      {"FrontPage.pdf", "<!DOCTYPE html>\n<html><body>Session expired</body></html>", FileKind::kPdf,
       "expected a PDF, found an HTML page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    EXPECT_FALSE(FileOpens(path, c.kind));
    EXPECT_TRUE(LoggedFor(path, path + " refused: " + c.said)) << EngineLog();
  }
}

// PDFs qpdf reads whole that the toolkit refuses for their form alone:
// kept as they came, loaded by the toolkit with every page from qpdf's
// plain copy; the toolkit's reason and the copy logged.
TEST_P(FileCheckProcessTest, ToolkitRefusalsOfWholeFilesLoadFromAPlainCopy) {
  std::string updated = pdftest::HandWritten(3);
  for (int i = 0; i < 150; ++i) updated = pdftest::WithPageAdded(updated);
  const struct {
    const char* label;
    std::string bytes;
    int pages;
  } cases[] = {
      {"cross-reference entries ended by a line feed alone", pdftest::BareLineFeedEntries(pdftest::HandWritten(3)), 3},
      {"150 incremental updates", updated, 153},
      {"a page tree 1,000 deep", DeepPageTree(1000), 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(NewCase("", wtDownDoc));
    const std::string path = Write("form" + std::to_string(++n) + ".pdf", c.bytes);
    EXPECT_TRUE(FileOpens(path, FileKind::kPdf));
    const std::string log = EngineLog();
    EXPECT_NE(log.find("PDF " + path + " refused by the toolkit: "), std::string::npos) << log;
    EXPECT_NE(log.find("PDF " + path + " kept as it came; the toolkit loads qpdf's plain copy"), std::string::npos)
        << log;
    EXPECT_EQ(ReadAll(path), c.bytes);
    pdf::PdfToolkit kit;
    kit.SetPlainCopy(PlainPdfCopy);
    kit.LoadFromFile(path);
    EXPECT_EQ(kit.PageCount(), c.pages);
    // Nothing of a copy is left beside the file.
    int beside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DownloadFolder())) {
      beside += entry.path().filename().string().starts_with("form" + std::to_string(n) + ".pdf") ? 1 : 0;
    }
    EXPECT_EQ(beside, 1);
  }
}

// Started by a program that ignores SIGCHLD (inherited across exec), the
// host would have its checkers reaped by the kernel and find no status: a
// check whose verdict is lost is a refusal with its cause, never a claim,
// whatever the file. (brivo itself puts SIGCHLD back at its start.)
TEST_P(FileCheckProcessTest, AnIgnoredSigchldTurnsNoRefusalIntoAClaim) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string whole = pdftest::HandWritten(3);
  const struct {
    const char* label;
    const char* name;
    std::string bytes;
    FileKind kind;
  } cases[] = {
      {"half a PDF", "half.pdf", whole.substr(0, whole.size() / 2), FileKind::kPdf},
      {"an HTML page named .pdf", "page.pdf", "<html><body><p>Not found</p></body></html>", FileKind::kAny},
      {"a whole PDF whose verdict is lost", "whole.pdf", whole, FileKind::kPdf},
  };
  {
    const testsupport::ScopedSignal ignored(SIGCHLD, SIG_IGN);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label);
      const std::string path = Write(c.name, c.bytes);
      EXPECT_FALSE(FileOpens(path, c.kind));
      EXPECT_TRUE(LoggedFor(path, "ended: no exit status (No child processes)")) << EngineLog();
    }
  }
  NextFileIsClaimed("SIGCHLD ignored");
}

// Run under hard limits below the bounds (address space of 900 MiB, 30 s
// of processor time) that the checker may not raise, the check takes the
// smaller limit and says so in the host's log, and a whole file is claimed.
TEST_P(FileCheckProcessTest, AHardLimitBelowABoundShrinksIt) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string path = Write("Doc.pdf", pdftest::HandWritten(2));
  std::vector<std::string> args = {"sh", "-c", "ulimit -v 921600 && ulimit -t 30 && exec \"$0\" \"$@\""};
  for (std::string& arg : check::Arguments(check::CheckerProgram(), path, check::kKindPdf, {5000, 1024, 60})) {
    args.push_back(std::move(arg));
  }
  std::vector<std::string> logged;
  const proc::ChildEnd end = proc::RunBounded("/bin/sh", args, std::chrono::seconds(60), [&](std::string_view line) {
    if (std::string text = CheckerLineLogged(path, line); !text.empty()) logged.push_back(std::move(text));
  });
  EXPECT_EQ(end.how, proc::ChildEnd::How::kExited);
  EXPECT_EQ(end.value, check::kOpens);
  EXPECT_EQ(logged, (std::vector<std::string>{
                        "the check of " + path +
                            ": the bound had to shrink: CheckMemoryBound 1024 MiB asked, 900 MiB taken (the hard "
                            "limit of address space)",
                        "the check of " + path +
                            ": the bound had to shrink: CheckTimeBound 60 s of processor time asked, 29 s taken (the "
                            "hard limit of processor time)",
                    }));
}

// Under a hard limit of 900 MiB of address space a file of 800 MiB, which
// the 1024 MiB asked would take, is too large to check: the refusal names
// the bound it was judged by.
TEST_P(FileCheckProcessTest, TooLargeUnderAShrunkBoundNamesTheBoundTaken) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string path = Write("Doc.pdf", "%PDF-1.4\n");
  std::filesystem::resize_file(path, std::uintmax_t{800} << 20);
  std::vector<std::string> args = {"sh", "-c", "ulimit -v 921600 && exec \"$0\" \"$@\""};
  for (std::string& arg : check::Arguments(check::CheckerProgram(), path, check::kKindPdf, {5000, 1024, 60})) {
    args.push_back(std::move(arg));
  }
  std::vector<std::string> said;
  const proc::ChildEnd end = proc::RunBounded("/bin/sh", args, std::chrono::seconds(60), [&](std::string_view line) {
    said.emplace_back(line);
  });
  std::filesystem::remove(path);
  EXPECT_EQ(end.how, proc::ChildEnd::How::kExited);
  EXPECT_EQ(end.value, check::kTooLarge);
  EXPECT_EQ(CheckEndLogged(end, 1024, said),
            "too large to check under the 900 MiB taken for CheckMemoryBound (1024 MiB asked)");
  // Under no hard limit the bound asked is the bound taken.
  EXPECT_EQ(CheckEndLogged(end, 1024, {}), "too large to check under CheckMemoryBound (1024 MiB)");
  EXPECT_EQ(CheckEndLogged(end, 1024, {std::string(check::kMemoryTaken) + " 1024"}),
            "too large to check under CheckMemoryBound (1024 MiB)");
}

// A valid PDF is checked in about its own size of memory besides the
// checker's: one of 96 MiB is claimed under a bound of 256 MiB (three times
// its size would not fit); one larger than the bound leaves room for is
// refused as too large, before it is read, never as out of memory.
TEST_P(FileCheckProcessTest, ALargeValidPdfIsCheckedWithinAboutItsSize) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string large = (std::filesystem::path(DownloadFolder()) / "large.pdf").string();
  const std::string larger = (std::filesystem::path(DownloadFolder()) / "larger.pdf").string();
  std::filesystem::create_directories(DownloadFolder());
  WriteLargePdf(large, 96);
  WriteLargePdf(larger, 140);
  SetSetting("CheckMemoryBound", "256");
  EXPECT_TRUE(FileOpens(large, FileKind::kPdf)) << EngineLog();
  EXPECT_FALSE(FileOpens(larger, FileKind::kPdf));
  SetSetting("CheckMemoryBound", "");
  EXPECT_TRUE(LoggedFor(larger, "ended: too large to check under CheckMemoryBound (256 MiB)")) << EngineLog();
  EXPECT_FALSE(LoggedFor(large, "ended:")) << EngineLog();
  std::filesystem::remove(large);
  std::filesystem::remove(larger);
}

// A tail after the end marker that a reader may follow sends the toolkit,
// qpdf and viewers to what the check never read: a revision hidden in an
// unused stream (a page never checked, a picture declaring 4 GiB, a page
// tree 20,000 deep), or an update cut short after a comment line. Each is
// refused and goes, its reason logged, before anything of it is read.
TEST_P(FileCheckProcessTest, TailsAReaderMayFollowAreRefused) {
  const std::string picturePage =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 7 0 R >> >> "
      "/Contents 6 0 R >>";
  std::map<int, std::string> deepTree = {{2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"}};
  constexpr int kDepth = 20000;
  for (int node = 10; node < 10 + kDepth; ++node) {
    deepTree[node] = "<< /Type /Pages /Kids [" + std::to_string(node + 1) + " 0 R] /Count 1 /Parent " +
                     std::to_string(node == 10 ? 2 : node - 1) + " 0 R >>";
  }
  deepTree[10 + kDepth] = "<< /Type /Page /Parent " + std::to_string(9 + kDepth) + " 0 R /MediaBox [0 0 612 792] >>";
  const std::string hand = pdftest::HandWritten(2);
  const std::string update = pdftest::WithPageAdded(hand).substr(hand.size());
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"a hidden page",
       HiddenRevision({{3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>"},
                       {6, StreamBody("", "1 0 0 RG 0 0 m 600 700 l S")}})},
      {"a hidden picture declaring 4 GiB",
       HiddenRevision({{3, picturePage},
                       {6, StreamBody("", "q 612 0 0 792 0 0 cm /Im1 Do Q")},
                       {7, StreamBody("/Type /XObject /Subtype /Image /Width 37838 /Height 37838 /ColorSpace "
                                      "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                                      pdftest::ZeroBomb(64))}})},
      {"a hidden page tree 20,000 deep", HiddenRevision(deepTree)},
      {"a comment, then an update cut short", hand + "% written by the office\n" + update.substr(0, update.size() / 2)},
  };
  {
    // The hidden page is what a reader of the whole file takes.
    const std::string bytes = cases[0].bytes;
    QPDF whole;
    whole.processMemoryFile("hidden", bytes.data(), bytes.size());
    EXPECT_EQ(whole.getObjectByID(3, 0).getKey("/Contents").getObjectID(), 6);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(NewCase("", wtDownDoc));
    const std::string path = Write("Doc.pdf", c.bytes);
    EXPECT_FALSE(ClaimFile(wtDownDoc, FileColumn::kDocument));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(LoggedFor(path, "after the last end-of-file marker")) << EngineLog();
  }
}

// An update whose new title reads "(Amendment %%EOF)": the download cut
// right after that string ends in an end marker, but inside the update,
// whose objects lie after the end of the revision the check would read.
// Refused and gone; whole, it is claimed as it came.
TEST_P(FileCheckProcessTest, AnEndMarkerInsideAnUpdateHidesNothing) {
  const std::string first = pdftest::HandWritten(1);
  const std::string prev = std::to_string(std::stoull(first.substr(first.rfind("startxref") + 9)));
  const std::string contents = "BT /F1 24 Tf 72 700 Td (Amended) Tj ET";
  const std::string title = "(Amendment %%EOF)";
  std::string amended = first;
  const std::size_t contentsAt = amended.size();
  amended += "5 0 obj\n<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents +
             "\nendstream\nendobj\n";
  const std::size_t infoAt = amended.size();
  amended += "6 0 obj\n<< /Title " + title + " >>\nendobj\n";
  const std::size_t xref = amended.size();
  amended += "xref\n5 2\n" + Ten(contentsAt) + " 00000 n \n" + Ten(infoAt) +
             " 00000 n \ntrailer\n<< /Size 7 /Root 1 0 R /Info 6 0 R /Prev " + prev + " >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
  const struct {
    const char* label;
    std::string bytes;
    bool claimed;
  } cases[] = {
      {"whole", amended, true},
      {"cut right after the title", amended.substr(0, amended.find(title) + title.size()), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(NewCase("", wtDownDoc));
    const std::string path = Write("Doc.pdf", c.bytes);
    EXPECT_EQ(ClaimFile(wtDownDoc, FileColumn::kDocument), c.claimed) << EngineLog();
    EXPECT_EQ(ReadAll(path), c.claimed ? c.bytes : "");
    EXPECT_EQ(LoggedFor(path, "an object after the end-of-file marker of the revision read"), !c.claimed)
        << EngineLog();
  }
}

// What servers add after a file holds nothing a reader follows: it stays
// while readers find the cross-reference within their window of the end;
// a longer tail, which would make them rebuild the file from whatever
// looks like an object, is cut from the file kept. Either way qpdf reads
// the kept file whole, as the check read it.
TEST_P(FileCheckProcessTest, HarmlessTailsAreClaimedAndTheFileKeptIsTheFileChecked) {
  const std::string hand = pdftest::HandWritten(2);
  const std::string html = "<html><body><p>Please try again later.</p></body></html>\r\n";
  const struct {
    const char* label;
    std::string tail;
    bool cut;
  } cases[] = {
      {"a lone line feed", "\n", false},
      {"64 NULs", std::string(64, '\0'), false},
      {"a short HTML page", html, false},
      {"an HTML page of 3,000 bytes", "<html><body><p>" + std::string(3000, 'x') + "</p></body></html>", true},
      {"5,000 NULs", std::string(5000, '\0'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(NewCase("", wtDownDoc));
    const std::string path = Write("Doc.pdf", hand + c.tail);
    EXPECT_TRUE(ClaimFile(wtDownDoc, FileColumn::kDocument)) << EngineLog();
    EXPECT_EQ(ReadAll(path), c.cut ? hand : hand + c.tail);
    EXPECT_EQ(LoggedFor(path, "after the last end-of-file marker cut"), c.cut) << EngineLog();
    EXPECT_TRUE(QpdfChecks(path));
  }
}

// A signed PDF the toolkit refuses for its form alone keeps every byte the
// site sent; the merge reads it through qpdf as it lies, with no plain copy
// made for it (a toolkit without the copy merges it too).
TEST_P(FileCheckProcessTest, ASignedFileKeepsItsBytesAndIsMergedAsItLies) {
  const std::string signedPdf = pdftest::SignedWithBareLineFeeds();
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string path = Write("Doc.pdf", signedPdf);
  EXPECT_TRUE(ClaimFile(wtDownDoc, FileColumn::kDocument)) << EngineLog();
  EXPECT_TRUE(LoggedFor(path, "refused by the toolkit")) << EngineLog();
  EXPECT_EQ(ReadAll(path), signedPdf);

  const std::string copies = (std::filesystem::path(DownloadFolder()) / ".." / "copies").lexically_normal().string();
  std::filesystem::create_directories(copies);
  const testsupport::ScopedEnv tmp("TMPDIR", copies.c_str());
  auto files = com::Dictionary::Create();
  files->Add(com::Variant(path), com::Variant(std::string("Signed")));
  const std::string merged = (std::filesystem::path(DownloadFolder()) / "merged.pdf").string();
  for (const bool withCopy : {false, true}) {
    SCOPED_TRACE(withCopy ? "a toolkit with the plain copy" : "a bare toolkit");
    pdf::PdfToolkit kit;
    if (withCopy) kit.SetPlainCopy(PlainPdfCopy);
    ASSERT_TRUE(MergeFilestoPDF(kit, files.get(), merged, false, nullptr));
    EXPECT_TRUE(QpdfChecks(merged));
    EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + merged + "'").find("Pages:           3"), std::string::npos);
    EXPECT_EQ(ReadAll(path), signedPdf);
    EXPECT_TRUE(std::filesystem::is_empty(copies));
  }
}

// Checks of one path at once each read, check and cut the same file; none
// spoils another's verdict or the file. A link at the path is left alone:
// its target is never changed through it.
TEST_P(FileCheckProcessTest, ChecksOfOnePathAtOnceAndLinksKeepTheFile) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string form = pdftest::BareLineFeedEntries(pdftest::HandWritten(3));
  const std::string tail = std::string(4000, '\0');
  const std::string shared = Write("shared.pdf", form + tail);
  const check::Bounds bounds{5000, 1024, 60};
  std::vector<std::thread> checks;
  std::vector<int> ends(6, -1);
  for (std::size_t i = 0; i < ends.size(); ++i) {
    checks.emplace_back([&, i] {
      const proc::ChildEnd end =
          proc::RunBounded(check::CheckerProgram(),
                           check::Arguments(check::CheckerProgram(), shared, check::kKindPdf, bounds),
                           std::chrono::seconds(60), [](std::string_view) {});
      ends[i] = end.how == proc::ChildEnd::How::kExited ? end.value : -1;
    });
  }
  for (std::thread& t : checks) t.join();
  EXPECT_EQ(ends, std::vector<int>(ends.size(), check::kOpens));
  EXPECT_EQ(ReadAll(shared), form);

  // A link where a kept file belongs claims nothing, whatever it leads to
  // (the step fetches anew), and its target is left as it was.
  const struct {
    const char* label;
    std::string bytes;
  } links[] = {
      {"a link to a whole file", form},
      {"a link to a file whose tail would be cut", form + tail},
  };
  int n = 0;
  for (const auto& c : links) {
    SCOPED_TRACE(c.label);
    const std::string target = Write("target" + std::to_string(++n) + ".pdf", c.bytes);
    const std::string link = (std::filesystem::path(DownloadFolder()) / ("link" + std::to_string(n) + ".pdf")).string();
    std::filesystem::create_symlink(target, link);
    EXPECT_FALSE(FileOpens(link, FileKind::kPdf));
    EXPECT_TRUE(LoggedFor(link, link + " not claimed: the path is a link")) << EngineLog();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(target), c.bytes);
  }
}

// A tail the system will not let be cut (here another holder's lease on
// the file; a permission or an immutable file alike) refuses the file,
// which stays as it is; the log says why it was not cut, not that it is
// damaged.
TEST_P(FileCheckProcessTest, ATailTheSystemWillNotLetBeCutIsSaidAsSuch) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string bytes = pdftest::HandWritten(2) + std::string(4000, '\0');
  const std::string path = Write("Doc.pdf", bytes);
  // The holder is told of the breaking open by SIGIO, which would end the test.
  const testsupport::ScopedSignal ignored(SIGIO, SIG_IGN);
  const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  if (::fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
    ::close(holder);
    GTEST_SKIP() << "no leases on this file system";
  }
  const bool opens = FileOpens(path, FileKind::kPdf);
  ::fcntl(holder, F_SETLEASE, F_UNLCK);
  ::close(holder);
  EXPECT_FALSE(opens);
  EXPECT_TRUE(LoggedFor(path, "PDF " + path + " refused: 4000 bytes after the last end-of-file marker, where readers "
                              "do not look for the cross-reference, not cut: it cannot be opened for writing: "))
      << EngineLog();
  EXPECT_FALSE(LoggedFor(path, "damaged")) << EngineLog();
  EXPECT_EQ(ReadAll(path), bytes);
}

// A plain copy is made in a folder of the request's own, which goes with
// whatever is in it however the checker ends: killed, it leaves nothing
// behind, and the toolkit gets no copy.
TEST_P(FileCheckProcessTest, APlainCopyGoesWithItsFolderHoweverTheCheckerEnds) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string copies = (std::filesystem::path(DownloadFolder()) / ".." / "copies").lexically_normal().string();
  std::filesystem::create_directories(copies);
  const testsupport::ScopedEnv tmp("TMPDIR", copies.c_str());
  const std::string held = Write("copy.pdf", pdftest::BareLineFeedEntries(pdftest::HandWritten(2)));
  {
    const testsupport::LockHeldElsewhere writer(held, LOCK_EX);
    ASSERT_TRUE(writer.Held());
    const KillWhenWaiting kill(SIGKILL, held, nullptr);
    EXPECT_TRUE(PlainPdfCopy(held).empty());
  }
  EXPECT_TRUE(LoggedFor(held, "ended: signal 9")) << EngineLog();
  EXPECT_TRUE(std::filesystem::is_empty(copies));
  const std::string form = Write("form.pdf", pdftest::BareLineFeedEntries(pdftest::HandWritten(2)));
  EXPECT_FALSE(PlainPdfCopy(form).empty());
  EXPECT_TRUE(std::filesystem::is_empty(copies));
}

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// One page of width x height blank colour pixels in one strip under
// Deflate, as a scanner writes a page.
std::string OneStripColourPage(const std::string& scratch, uint32_t width, uint32_t height) {
  TIFF* tif = TIFFOpen(scratch.c_str(), "w");
  if (tif == nullptr) throw std::runtime_error("TIFFOpen " + scratch);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  const std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3, 0xF0);
  for (uint32_t y = 0; y < height; ++y) TIFFWriteScanline(tif, const_cast<uint8_t*>(row.data()), y, 0);
  TIFFClose(tif);
  const std::string bytes = ReadAll(scratch);
  std::filesystem::remove(scratch);
  return bytes;
}

// A fax picture in a coding no decoder of ours reads is claimed unread, and
// the engine's log says so for that picture, where a plain claim said
// nothing.
TEST_P(FileCheckProcessTest, AFaxCodingLeftUnreadIsLoggedForItsPicture) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string path =
      Write("aligned.pdf", pdftest::WithPicture(pdftest::HandWritten(1), std::string(500, 'A'),
                                                "<< /Type /XObject /Subtype /Image /Width 64 /Height 40 "
                                                "/BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                                                "/DecodeParms << /K -1 /Columns 64 /EncodedByteAlign true >> >>"));
  EXPECT_TRUE(FileOpens(path, FileKind::kPdf));
  EXPECT_TRUE(LoggedFor(path, "PDF " + path + ": picture /Im1 on page 1: fax coding not read (Group 4 with EncodedByteAlign)"))
      << EngineLog();
}

// Pictures refused in the checker say why in the log: a JPEG page of a
// TIFF whose data was cut (libjpeg's own words), pages
// past the page bound, which are a bound, not damage. A page is read a row
// at a time: one of 12000 x 10000 colour pixels in one strip (360 MB
// decoded, 480 MB as the page decoder's raster) is checked within a
// CheckMemoryBound of 256 MiB.
TEST_P(FileCheckProcessTest, PicturesAreCheckedAPieceAtATimeAndTheirRefusalsSaid) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  std::filesystem::create_directories(DownloadFolder());
  const std::string scratch = DownloadFolder() + "/scratch.tif";
  const img::Bitmap scan = mediatest::MakeBitmap(320, 400, 3, [](int x, int y, int c) {
    return static_cast<uint8_t>((x * 3 + y * 5 + c * 70) % 256 ^ ((x / 9 + y / 7) % 2) * 90);
  });
  const std::string jpegPages = Text(mediatest::WithoutStripSizes(scratch, {scan, scan, scan}, mediatest::TiffKind::Jpeg));
  const img::Bitmap fax = mediatest::BlackBox(64, 40, 8, 8, 30, 20);
  mediatest::WriteTiff(scratch, {fax, fax, fax, fax}, mediatest::TiffKind::FaxG4);
  const std::string fourPages = ReadAll(scratch);
  const struct {
    const char* label;
    const char* name;
    std::string bytes;
    const char* bound;   // DocPageBound; "" keeps the default
    const char* memory;  // CheckMemoryBound; "" keeps the default
    bool opens;
    std::string said;  // logged for the file
  } cases[] = {
      {"3 JPEG pages without strip sizes", "a.tif", jpegPages, "", "", true, ""},
      {"3 JPEG pages without strip sizes cut at 99 %", "b.tif", jpegPages.substr(0, jpegPages.size() * 99 / 100), "",
       "", false, "refused: TIFF image could not be decoded: Premature end of JPEG file"},
      {"4 pages under a bound of 3", "c.tif", fourPages, "3", "", false,
       "refused at a bound: TIFF image: more than 3 pages"},
      {"a colour page of 12000 x 10000 in one strip", "d.tif", OneStripColourPage(scratch, 12000, 10000), "", "256",
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetSetting("DocPageBound", c.bound);
    SetSetting("CheckMemoryBound", c.memory);
    const std::string path = Write(c.name, c.bytes);
    EXPECT_EQ(FileOpens(path, FileKind::kImage), c.opens) << EngineLog();
    if (!c.said.empty()) {
      EXPECT_TRUE(LoggedFor(path, c.said)) << EngineLog();
    }
    EXPECT_FALSE(LoggedFor(path, "ended:")) << EngineLog();
  }
  SetSetting("DocPageBound", "");
  SetSetting("CheckMemoryBound", "");
}

// A file put at the path while the checker checks another (a large valid
// PDF, a cut one renamed over it once the checker has read the first) is
// not claimed: the verdict is about the file that stays at the path, also
// when the rename comes after the checker's own last look. The rename
// waits for the read to end; should it still land in the read's last
// moment, the cut file is what gets checked, and refused. A rename that
// came only once the host had its verdict shows nothing, and is tried
// again.
TEST_P(FileCheckProcessTest, AFileReplacedWhileItIsCheckedIsNotClaimed) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  std::filesystem::create_directories(DownloadFolder());
  const std::string path = (std::filesystem::path(DownloadFolder()) / "Doc.pdf").string();
  const std::string hand = pdftest::HandWritten(3);
  bool tried = false;
  for (int attempt = 0; attempt < 10 && !tried; ++attempt) {
    WriteLargePdf(path, 64);
    const std::string cut = Write("Doc.pdf.part", hand.substr(0, hand.size() / 2));
    std::atomic<bool> claimEnded{false};
    bool whileChecked = false;
    std::thread mover([&] {
      while (!claimEnded) {
        if (const auto pid = RunningChecker();
            pid && BytesRead(*pid) >= (uint64_t{64} << 20) && !HoldsOpen(*pid, path)) {
          std::filesystem::rename(cut, path);
          // Not yet reaped: the host has yet to compare the file.
          whileChecked = std::filesystem::exists("/proc/" + std::to_string(*pid));
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const bool claimed = ClaimFile(wtDownDoc, FileColumn::kDocument);
    claimEnded = true;
    mover.join();
    if (!whileChecked) continue;
    tried = true;
    EXPECT_FALSE(claimed);
    EXPECT_TRUE(LoggedFor(path, " not claimed: the path no longer holds the file checked") ||
                LoggedFor(path, "damaged PDF "))
        << EngineLog();
  }
  EXPECT_TRUE(tried) << "no rename came while the checker ran";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FileCheckProcessTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
