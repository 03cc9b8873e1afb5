#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>

#include "common/common_main.h"
#include "engine/files/pdf_builders.h"
#include "engine/json/json_reader.h"
#include "platform/com/collection.h"
#include "engine/runtime/file_write_failure.h"
#include "platform/pdf/pdf_error.h"
#include "platform/pdf/pdf_merge.h"
#include "tests/engine_files/files_fixture.h"
#include "tests/support/alloc/failing_allocations.h"
#include "tests/support/open_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using filestest::CommandOutput;

struct Outline {
  std::string title;
  int page;
  bool operator==(const Outline&) const = default;
};

void PrintTo(const Outline& o, std::ostream* os) { *os << o.title << "@" << o.page; }

int PageCount(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  std::smatch m;
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

bool QpdfCheck(const std::string& pdf) {
  return !CommandOutput("qpdf --check '" + pdf + "' 2>&1").empty();
}

// Top-level bookmarks with the page each one opens, as qpdf reads them.
std::vector<Outline> Outlines(const std::string& pdf) {
  const std::string json = CommandOutput("qpdf --json=2 --json-key=outlines '" + pdf + "'");
  std::vector<Outline> out;
  const std::regex entry(R"re("destpageposfrom1":\s*(\d+)[\s\S]*?"title":\s*"([^"]*)")re");
  for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it) {
    out.push_back({(*it)[2], std::stoi((*it)[1])});
  }
  return out;
}

// The whole bookmark tree as qpdf reads it: "title@page", each item's own
// under it in braces.
std::string OutlineTree(const com::Collection& items) {
  std::string out;
  for (int32_t i = 1; i <= items.Count(); ++i) {
    const auto item = std::dynamic_pointer_cast<com::Dictionary>(items.Item(i).ToObject());
    if (!item) return "not an item";
    if (!out.empty()) out += ",";
    const com::Variant* title = item->Find(com::Variant("title"));
    const com::Variant* page = item->Find(com::Variant("destpageposfrom1"));
    out += (title ? title->ToString() : "?") + "@" + (page && !page->IsNull() ? page->ToString() : "-");
    const com::Variant* kids = item->Find(com::Variant("kids"));
    const auto list = kids && kids->IsObject() ? std::dynamic_pointer_cast<com::Collection>(kids->ToObject()) : nullptr;
    if (list && list->Count() > 0) out += "{" + OutlineTree(*list) + "}";
  }
  return out;
}

std::string OutlineTree(const std::string& pdf) {
  const std::string json = CommandOutput("qpdf --json=2 --json-key=outlines '" + pdf + "'");
  const auto root = std::dynamic_pointer_cast<com::Dictionary>(brivo::modJSON::ParseJSON(json));
  const com::Variant* outlines = root ? root->Find(com::Variant("outlines")) : nullptr;
  if (!outlines || !outlines->IsObject()) return "unreadable: " + json;
  const auto list = std::dynamic_pointer_cast<com::Collection>(outlines->ToObject());
  return list ? OutlineTree(*list) : "unreadable: " + json;
}

// A PDF 1.4 file of the objects given (numbered from 1, the first the
// catalog), under a cross-reference table.
std::string HandWritten(const std::vector<std::string>& objects) {
  std::string bytes = "%PDF-1.4\n";
  std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", bytes.size());
    xref += entry;
    bytes += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  return bytes + xref + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(bytes.size()) + "\n%%EOF\n";
}

class FilesPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = korm::CreateCommonMain(dir.path(), "App", dir.path());
    ctx->g_UnAttendedExecution = true;
    filestest::WriteJpeg(dir / "p1.jpg", 300, 400);
    filestest::WriteJpeg(dir / "p2.jpg", 400, 300);
    filestest::WritePdf(dir / "three.PDF", 3);
  }
  com::DictionaryRef Files(bool withPdf = true) {
    auto files = com::Dictionary::Create();
    files->Add(dir / "p1.jpg", "First");
    files->Add(dir / "p2.jpg", "Second");
    if (withPdf) files->Add(dir / "three.PDF", "Third");
    return files;
  }

  testsupport::TempDir dir;
  korm::CommonMainRef ctx;
  pdf::PdfToolkit pdf;
};

TEST_F(FilesPdf, ImageBecomesOneA4Page) {
  const std::string out = dir / "one.pdf";
  ASSERT_TRUE(brivo::ConvertImageToPDF(pdf, dir / "p1.jpg", out));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PageCount(out), 1);
  EXPECT_NE(CommandOutput("pdfinfo '" + out + "'").find("(A4)"), std::string::npos);
  EXPECT_EQ(pdf.SelectedDocument(), 0);  // the working document is gone

  EXPECT_FALSE(brivo::ConvertImageToPDF(pdf, dir / "missing.jpg", dir / "bad.pdf"));
  EXPECT_FALSE(fs::exists(dir / "bad.pdf"));
}

TEST_F(FilesPdf, MergeOnePageBookmarkPerFile) {
  const std::string out = dir / "merged.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, Files().get(), out, false, nullptr));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PageCount(out), 5);
  EXPECT_EQ(Outlines(out), (std::vector<Outline>{{"First", 1}, {"Second", 2}, {"Third", 3}}));

  const std::string front = dir / "front.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, Files().get(), front, true, nullptr));
  EXPECT_EQ(PageCount(front), 3);
  EXPECT_EQ(Outlines(front), (std::vector<Outline>{{"First", 1}, {"Second", 2}, {"Third", 3}}));
}

// Two pages of 200 by 200 points, objects 3 and 4, under the pages object 2.
std::vector<std::string> TwoPages(std::string catalog) {
  return {std::move(catalog), "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> >>"};
}

// Each document merged keeps its own bookmarks under its bookmark, leading
// to its pages in the merge: direct targets, nested items, named ones
// (a names tree, a /D dictionary) and GoTo actions alike; a page left out
// takes its bookmarks with it.
TEST_F(FilesPdf, EachDocumentKeepsItsBookmarksUnderItsOwn) {
  std::vector<std::string> a = TwoPages("<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  a.insert(a.end(), {"<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 3 >>",
                     "<< /Title (A intro) /Parent 5 0 R /Next 7 0 R /Dest [3 0 R /Fit] >>",
                     "<< /Title (A second) /Parent 5 0 R /Prev 6 0 R /First 8 0 R /Last 8 0 R /Count 1 "
                     "/Dest [4 0 R /XYZ 0 200 0] >>",
                     "<< /Title (A deep) /Parent 7 0 R /Dest [4 0 R /XYZ 0 100 0] >>"});
  std::vector<std::string> b =
      TwoPages("<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /Names << /Dests 8 0 R >> >>");
  b.insert(b.end(), {"<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 2 >>",
                     "<< /Title (B named) /Parent 5 0 R /Next 7 0 R /Dest (second) >>",
                     "<< /Title (B goto) /Parent 5 0 R /Prev 6 0 R /A << /S /GoTo /D /first >> >>",
                     "<< /Names [(first) [3 0 R /Fit] (second) << /D [4 0 R /XYZ 0 150 0] >>] >>"});
  // A loop among its items ends the file's outline there.
  std::vector<std::string> c = TwoPages("<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  c.insert(c.end(), {"<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 2 >>",
                     "<< /Title (C one) /Parent 5 0 R /Next 7 0 R /Dest [4 0 R /Fit] >>",
                     "<< /Title (C two) /Parent 5 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>"});
  auto files = com::Dictionary::Create();
  files->Add(dir.Write("a.pdf", HandWritten(a)), "Doc A");
  files->Add(dir / "p1.jpg", "Pic");
  files->Add(dir.Write("b.pdf", HandWritten(b)), "Doc B");
  files->Add(dir.Write("c.pdf", HandWritten(c)), "Doc C");
  const std::string out = dir / "merged.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, files.get(), out, false, nullptr));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PageCount(out), 7);
  EXPECT_EQ(OutlineTree(out),
            "Doc A@1{A intro@1,A second@2{A deep@2}},Pic@3,Doc B@4{B named@5,B goto@4},Doc C@6{C one@7,C two@6}");

  // The front page: only what leads to a first page stays.
  const std::string front = dir / "front.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, files.get(), front, true, nullptr));
  EXPECT_EQ(PageCount(front), 4);
  EXPECT_EQ(OutlineTree(front), "Doc A@1{A intro@1},Pic@2,Doc B@3{B goto@3},Doc C@4{C two@4}");
}

TEST_F(FilesPdf, MergeStartingWithAPdf) {
  auto files = com::Dictionary::Create();
  files->Add(dir / "three.PDF", "Doc");
  files->Add(dir / "p1.jpg", "Pic");
  const std::string out = dir / "merged.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, files.get(), out, false, nullptr));
  EXPECT_EQ(PageCount(out), 4);
  EXPECT_EQ(Outlines(out), (std::vector<Outline>{{"Doc", 1}, {"Pic", 4}}));
}

TEST_F(FilesPdf, MergeBookmarksFromADictionary) {
  auto marks = com::Dictionary::Create();
  marks->Add("Claims", 2);
  marks->Add("Drawings", "5");
  marks->Add("Beyond", 6);
  const std::string out = dir / "merged.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, Files().get(), out, false, marks.get()));
  EXPECT_EQ(PageCount(out), 5);
  EXPECT_EQ(Outlines(out), (std::vector<Outline>{{"Claims", 2}, {"Drawings", 5}}));
}

TEST_F(FilesPdf, FailedMergeWritesNothing) {
  EXPECT_FALSE(brivo::MergeFilestoPDF(pdf, nullptr, dir / "none.pdf", false, nullptr));
  EXPECT_FALSE(fs::exists(dir / "none.pdf"));

  auto files = Files(false);
  files->Add(dir / "missing.pdf", "Gone");
  const std::string out = dir / "merged.pdf";
  EXPECT_FALSE(brivo::MergeFilestoPDF(pdf, files.get(), out, false, nullptr));
  EXPECT_FALSE(fs::exists(out));

  // An earlier document at the path stays whole.
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, Files(false).get(), out, false, nullptr));
  EXPECT_FALSE(brivo::MergeFilestoPDF(pdf, files.get(), out, false, nullptr));
  EXPECT_EQ(PageCount(out), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);  // no leftovers
  EXPECT_EQ(pdf.SelectedDocument(), 0);
}

// A page file gone by the time the merge reads it again (a large one is
// read from disk by the save): the merge fails naming that file, and writes
// nothing.
TEST_F(FilesPdf, APageFileGoneWhileMergedIsNamed) {
  const std::string data(3u << 20, ' ');
  const std::string big = dir.Write(
      "big.pdf", HandWritten({"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
                              "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                              "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"}));
  const std::string out = dir / "merged.pdf";
  pdf::PdfMerge merge;
  merge.AppendFile(dir / "three.PDF", false);
  merge.AppendFile(big, false);
  fs::remove(big);
  try {
    merge.Save(out);
    ADD_FAILURE() << "saved";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Number(), pdf::kErrPdfData);
    EXPECT_EQ(e.Description().rfind("Cannot read the PDF file " + big + ": ", 0), 0u) << e.Description();
  }
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(FilesPdf, TextOverManyPagesWithCjk) {
  std::string text;
  for (int i = 1; i <= 150; ++i) {
    text += "第" + std::to_string(i) + "段：专利权利要求书，一种图像处理方法 claim text line.<br>";
  }
  const std::string out = dir / "claims.pdf";
  ASSERT_TRUE(brivo::AddHtmlTexttoPDF(pdf, text, "Claims", out));
  EXPECT_TRUE(QpdfCheck(out));
  const int pages = PageCount(out);
  ASSERT_GE(pages, 2);
  std::vector<Outline> expected;
  for (int k = 1; k <= pages; ++k) expected.push_back({"Claims_" + std::to_string(k), k});
  EXPECT_EQ(Outlines(out), expected);
  const std::string first = CommandOutput("pdftotext -f 1 -l 1 -enc UTF-8 '" + out + "' -");
  EXPECT_NE(first.find("第1段：专利权利要求书"), std::string::npos) << first.substr(0, 200);
  const std::string last =
      CommandOutput("pdftotext -f " + std::to_string(pages) + " -l " + std::to_string(pages) + " '" + out + "' -");
  EXPECT_NE(last.find("第150段"), std::string::npos);
}

TEST_F(FilesPdf, EmptyTextKeepsTheEmptyPage) {
  const std::string out = dir / "empty.pdf";
  ASSERT_TRUE(brivo::AddHtmlTexttoPDF(pdf, "", "Claims", out));
  EXPECT_EQ(PageCount(out), 1);
  EXPECT_TRUE(Outlines(out).empty());
}

// A merge that runs out of memory, wherever that happens (reading a page
// file, copying its pages, drawing a picture, writing the document), fails
// naming that cause and leaves nothing at its name; the case's line says so
// instead of a bare failed download. qpdf tells of some failed allocations
// only in its errors' text or as warnings, and PoDoFo's file reading told
// of them as a file not found. The allocations that fail are the large
// ones, which a process short of memory meets first: qpdf's writer and
// destructor make smaller ones (as large as a stream, none here) where a
// failure cannot be thrown and would end the process (the merge makes sure
// of room for those first; the address-space tests run it short for real).
TEST_F(FilesPdf, AMergeThatRunsOutOfMemoryNamesTheCause) {
  constexpr std::size_t kAtLeast = std::size_t{64} << 10;
  const std::string out = dir / "merged.pdf";
  filestest::WritePdf(dir / "two.pdf", 2);
  const com::DictionaryRef files = Files();
  files->Add(dir / "two.pdf", "Fourth");
  for (const bool firstPageOnly : {false, true}) {
    SCOPED_TRACE(firstPageOnly ? "front page" : "document");
    bool finished = false;
    std::size_t ranOut = 0;
    for (std::size_t k = 0; !finished; ++k) {
      int32_t cause = -1;
      testsupport::FailNextAllocations(1, k, kAtLeast);
      const bool made = brivo::MergeFilestoPDF(pdf, files.get(), out, firstPageOnly, nullptr, &cause);
      finished = testsupport::FailedAllocations() == 0;
      testsupport::FailNextAllocations(0);
      if (finished) {
        EXPECT_TRUE(made);
        EXPECT_EQ(cause, 0);
        EXPECT_EQ(PageCount(out), firstPageOnly ? 4 : 7);
        fs::remove(out);
      } else {
        ASSERT_FALSE(made) << "allocation " << k;
        ASSERT_EQ(cause, ENOMEM) << "allocation " << k;
        ASSERT_FALSE(fs::exists(out));
        ++ranOut;
      }
    }
    EXPECT_GE(ranOut, 2u);
  }
  EXPECT_EQ(pdf.SelectedDocument(), 0);
  EXPECT_EQ(brivo::modCommon::FileWriteFailure(out, ENOMEM), out + " could not be made: out of memory.");
}

// Links between the pages of a file stay links in the merge, forward and
// back; a link to a page left out (a front page's) becomes null and never
// brings that page along. The merge claims the file's version, newer than
// a new document's 1.3.
TEST_F(FilesPdf, LinksBetweenTheMergedPagesHold) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [<< /Subtype /Link /Rect [0 0 9 9] /Dest [4 0 R /Fit] >>] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [<< /Subtype /Link /Rect [0 0 9 9] /Dest [3 0 R /Fit] >>] >>"};
  auto files = com::Dictionary::Create();
  files->Add(dir.Write("links.pdf", HandWritten(objects)), "Links");
  const std::regex toPage(R"(/Dest \[\s*\d+ 0 R\s*/Fit)");  // the links', not the bookmark's
  for (const bool firstPageOnly : {false, true}) {
    SCOPED_TRACE(firstPageOnly ? "front page" : "document");
    const std::string out = dir / "merged.pdf";
    ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, files.get(), out, firstPageOnly, nullptr));
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_EQ(PageCount(out), firstPageOnly ? 1 : 2);
    EXPECT_EQ(CommandOutput("head -c 8 '" + out + "'"), "%PDF-1.4");
    const std::string plain = CommandOutput("qpdf --qdf --object-streams=disable '" + out + "' -");
    const auto links = std::distance(std::sregex_iterator(plain.begin(), plain.end(), toPage), std::sregex_iterator());
    EXPECT_EQ(links, firstPageOnly ? 0 : 2);
  }
}

// A merge of many page files: every page in the order of the files, each
// file's own, and no file left open.
TEST_F(FilesPdf, AMergeOfManyFilesKeepsTheirOrder) {
  constexpr int kFiles = 70;
  auto files = com::Dictionary::Create();
  for (int i = 1; i <= kFiles; ++i) {
    pdf::PdfToolkit kit;
    kit.NewDocument();
    kit.SetCropBox(0, kit.PageHeight(), 100 + i, 100);
    const std::string file = dir / ("page" + std::to_string(i) + ".pdf");
    kit.SaveToFile(file);
    files->Add(file, std::to_string(i));
  }
  const std::string out = dir / "merged.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, files.get(), out, false, nullptr));
  EXPECT_EQ(testsupport::DescriptorsOn(dir.path()), 0);
  EXPECT_TRUE(QpdfCheck(out));
  std::vector<Outline> expected;
  std::string widths;
  for (int i = 1; i <= kFiles; ++i) {
    expected.push_back({std::to_string(i), i});
    widths += std::to_string(100 + i) + " ";
  }
  EXPECT_EQ(Outlines(out), expected);
  const std::string boxes = CommandOutput("pdfinfo -box -f 1 -l " + std::to_string(kFiles) + " '" + out + "'");
  std::string seen;
  const std::regex crop(R"(CropBox:\s+\S+\s+\S+\s+(\S+))");
  for (std::sregex_iterator it(boxes.begin(), boxes.end(), crop), end; it != end; ++it) {
    seen += std::to_string(std::lround(std::stod((*it)[1]))) + " ";
  }
  EXPECT_EQ(seen, widths);
}

// A file with a text field and links to its named destinations, one in
// its /Names tree, one in its catalog's older /Dests: the merge of two
// such files keeps both fields, apart by name, each on its own page, and
// every link leads to its own file's page; the front page takes the field
// of each first page, and links to pages left out lead nowhere.
TEST_F(FilesPdf, FormsAndNamedLinksCarryOver) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 7 0 R >> /Dests << /old [4 0 R /Fit] >> "
      "/AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 6 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [5 0 R << /Subtype /Link /Rect [0 0 9 9] /Dest (second) >> "
      "<< /Subtype /Link /Rect [10 0 19 9] /A << /S /GoTo /D /old >> >>] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [<< /Subtype /Link /Rect [0 0 9 9] /Dest (first) >>] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (value) /Rect [20 20 120 40] /P 3 0 R "
      "/DA (/Helv 12 Tf 0 g) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Names [(first) [3 0 R /FitH 200] (second) [4 0 R /Fit]] >>"};
  auto files = com::Dictionary::Create();
  files->Add(dir.Write("a.pdf", HandWritten(objects)), "A");
  files->Add(dir.Write("b.pdf", HandWritten(objects)), "B");
  // The page each link leads to, in the merged document's order of pages.
  const auto linkTargets = [](const std::string& pdf) {
    const std::string plain = CommandOutput("qpdf --qdf --object-streams=disable '" + pdf + "' -");
    std::map<std::string, int> pageOf;
    const std::regex page(R"(%% Page (\d+)\n%% Original object ID: \d+ \d+\n(\d+) 0 obj)");
    for (std::sregex_iterator it(plain.begin(), plain.end(), page), end; it != end; ++it)
      pageOf[(*it)[2]] = std::stoi((*it)[1]);
    std::vector<int> targets;
    // The links' (/Fit, /FitH), not the bookmarks' (/XYZ).
    const std::regex link(R"(/(?:Dest|D) \[\s*(\d+) 0 R\s*/Fit)");
    for (std::sregex_iterator it(plain.begin(), plain.end(), link), end; it != end; ++it) {
      if (pageOf.contains((*it)[1])) targets.push_back(pageOf[(*it)[1]]);
    }
    std::sort(targets.begin(), targets.end());
    return std::make_pair(targets, plain.find("/Dest (") != std::string::npos);
  };
  // Each field's full name and page, as qpdf reads the form.
  const auto fields = [](const std::string& pdf) {
    const std::string json = CommandOutput("qpdf --json=2 --json-key=acroform '" + pdf + "'");
    std::vector<std::pair<std::string, int>> out;
    const std::regex field(R"re("fullname":\s*"([^"]*)"[\s\S]*?"pageposfrom1":\s*(\d+))re");
    for (std::sregex_iterator it(json.begin(), json.end(), field), end; it != end; ++it)
      out.emplace_back((*it)[1], std::stoi((*it)[2]));
    return out;
  };
  for (const bool firstPageOnly : {false, true}) {
    SCOPED_TRACE(firstPageOnly ? "front page" : "document");
    const std::string out = dir / "merged.pdf";
    ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, files.get(), out, firstPageOnly, nullptr));
    EXPECT_TRUE(QpdfCheck(out));
    const std::string info = CommandOutput("pdfinfo '" + out + "' 2>/dev/null");
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Form:\s+AcroForm)"))) << info;
    const auto read = fields(out);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], std::make_pair(std::string("name"), 1));
    EXPECT_NE(read[1].first, "name");
    EXPECT_EQ(read[1].second, firstPageOnly ? 2 : 3);
    const auto [targets, namedLeft] = linkTargets(out);
    EXPECT_FALSE(namedLeft);
    EXPECT_EQ(targets, firstPageOnly ? std::vector<int>{} : std::vector<int>({1, 2, 2, 3, 4, 4}));
  }
}

// A names tree that loops, or one whose entries are not pairs: the links
// that name a destination lead where they did (nowhere), the merge goes on.
TEST_F(FilesPdf, NamesThatCannotBeReadLeaveTheirLinks) {
  for (const std::string& tree : {std::string("<< /Kids [6 0 R] >>"), std::string("<< /Names [(a) 3 0 R (b)] >>")}) {
    SCOPED_TRACE(tree);
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 5 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /Annots [<< /Subtype /Link /Rect [0 0 9 9] /Dest (b) >>] >>",
        "<< /Type /Page /Parent 2 0 R >>",
        tree,
        "<< /Kids [5 0 R] >>"};
    auto files = com::Dictionary::Create();
    files->Add(dir.Write("names.pdf", HandWritten(objects)), "Names");
    const std::string out = dir / "merged.pdf";
    ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, files.get(), out, false, nullptr));
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_EQ(PageCount(out), 2);
  }
}

}  // namespace
