// Each file's check runs in brivo-check, a process of its own under the
// host's bounds: files made as attackers and broken writers make them
// (a page tree 25,000 deep, a page listed a million times, a 134-byte
// JPEG declaring 60000 x 60000 pixels, a download of 2 GiB, a FIFO where
// the file should be) crash, exhaust or stall only the checker; the file is
// refused with its cause in the log, and the host claims the next file.
// Files qpdf reads whole but the toolkit refuses for their form alone are
// kept, written again by qpdf in a form the toolkit loads.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapters/frame/file_check_process.h"
#include "adapters/frame/file_claim.h"
#include "checker/check_protocol.h"
#include "checker/program_path.h"
#include "dal/state/library_state.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/toolkit.h"
#include "platform/process/bounded_child.h"
#include "tests/adapters/pdf_forms.h"
#include "tests/adapters/site_rows.h"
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

// The hand-written document with its cross-reference entries ended by a
// line feed alone (19 bytes each, one short of the standard's 20).
std::string BareLineFeedEntries(const std::string& pdf) {
  const std::size_t xref = pdf.rfind("\nxref\n");
  const std::size_t trailer = pdf.find("trailer", xref);
  std::string entries = pdf.substr(xref, trailer - xref);
  for (std::size_t at = 0; (at = entries.find(" \n", at)) != std::string::npos;) entries.erase(at, 1);
  const std::string shorter = pdf.substr(0, xref) + entries + pdf.substr(trailer);
  return shorter;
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

// Whether a thread of the process waits in the open of a FIFO.
bool WaitsOnFifo(pid_t pid) {
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream wchan(task.path() / "wchan");
    std::string where;
    if (wchan >> where && where == "wait_for_partner") return true;
  }
  return false;
}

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
       {"ended: signal", "damaged PDF", "ended: out of memory", "written again by qpdf"}},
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
// answer within the time bound (a FIFO where the file should be: its open
// waits for a writer that never comes).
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

  const std::string crashing = Fifo("crash.pdf");
  std::atomic<bool> done{false};
  std::vector<std::string> descriptors;  // what the checker holds open
  std::thread crash([&] {
    for (int i = 0; i < 20000 && !done; ++i) {
      const auto pid = RunningChecker();
      if (pid && WaitsOnFifo(*pid)) {
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(*pid) + "/fd", ec)) {
          descriptors.push_back(fd.path().filename().string());
        }
        ::kill(*pid, SIGSEGV);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_FALSE(FileOpens(crashing, FileKind::kPdf));
  done = true;
  crash.join();
  // Its standard input, output and error, nothing of the host's.
  std::sort(descriptors.begin(), descriptors.end());
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_NE(EngineLog().find("the check of " + crashing + " ended: signal 11;ID:"), std::string::npos)
      << EngineLog();
  NextFileIsClaimed("a signal");

  SetSetting("CheckTimeBound", "1");
  const std::string stalling = Fifo("stall.pdf");
  // What a checker ended in the middle of a rewrite leaves beside the file.
  const std::string leftRewrite = Write("stall.pdf.0123abcd.new", pdftest::HandWritten(1));
  EXPECT_FALSE(FileOpens(stalling, FileKind::kAny));
  SetSetting("CheckTimeBound", "");
  EXPECT_NE(EngineLog().find("the check of " + stalling + " ended: time;ID:"), std::string::npos) << EngineLog();
  EXPECT_FALSE(std::filesystem::exists(leftRewrite));
  EXPECT_FALSE(RunningChecker()) << "no checker is left running";
  NextFileIsClaimed("time");
}

// PDFs qpdf reads whole that the toolkit refuses for their form alone:
// kept, written again by qpdf in place of the download, loaded by the
// toolkit with every page; the toolkit's reason and the rewrite logged.
TEST_P(FileCheckProcessTest, ToolkitRefusalsOfWholeFilesAreRewritten) {
  std::string updated = pdftest::HandWritten(3);
  for (int i = 0; i < 150; ++i) updated = pdftest::WithPageAdded(updated);
  const struct {
    const char* label;
    std::string bytes;
    int pages;
  } cases[] = {
      {"cross-reference entries ended by a line feed alone", BareLineFeedEntries(pdftest::HandWritten(3)), 3},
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
    EXPECT_NE(log.find("PDF " + path + " written again by qpdf"), std::string::npos) << log;
    pdf::PdfToolkit kit;
    kit.LoadFromFile(path);
    EXPECT_EQ(kit.PageCount(), c.pages);
    // Nothing of the rewrite is left beside the file.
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
    logged.push_back(CheckerLineLogged(path, line));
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

INSTANTIATE_TEST_SUITE_P(Sqlite, FileCheckProcessTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
