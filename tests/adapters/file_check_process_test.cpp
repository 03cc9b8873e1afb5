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

#include "adapters/frame/file_claim.h"
#include "dal/state/library_state.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/toolkit.h"
#include "tests/adapters/pdf_forms.h"
#include "tests/adapters/site_rows.h"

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
// checker's allocation fails under its address-space bound (a download
// that is 2 GiB), it is killed by a signal (as a library's crash kills
// it), it does not answer within the time bound (a FIFO where the file
// should be: its open waits for a writer that never comes).
TEST_P(FileCheckProcessTest, AnEndWithoutVerdictIsARefusalWithItsCause) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string huge = Write("huge.pdf", "%PDF-1.4\n");
  std::filesystem::resize_file(huge, std::uintmax_t{2} << 30);
  EXPECT_FALSE(FileOpens(huge, FileKind::kPdf));
  EXPECT_NE(EngineLog().find("the check of " + huge + " ended: out of memory;ID:"), std::string::npos)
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

INSTANTIATE_TEST_SUITE_P(Sqlite, FileCheckProcessTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
