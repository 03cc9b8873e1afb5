// The CPRS adapter's picture, legal status and family items over the site's
// abstract, status and family pages.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/adapters/cprs_world.h"

namespace {

using namespace brivo;
using namespace adaptertest;

// One play with what it needs: the answers to register, the case columns before the run, and the
// item with its expected outcome.
struct ItemRow {
  std::vector<std::pair<std::string, std::string>> served;  // path -> fixture, GET unless "POST " first
  std::map<std::string, std::string> given;
  DownMemberRow row;
};

class CprsItemsTest : public CprsWorld {
 protected:
  // Registers each row's answers and plays the row. Answers stay registered from row to row, since
  // ClearRequests leaves them in place; the family row with no members, for instance, serves just
  // the list and uses the page from the row before. Reordering rows can therefore change what they
  // test.
  void PlayRows(const std::string& page, const std::vector<ItemRow>& rows) {
    for (const ItemRow& r : rows) {
      site.ClearRequests();
      for (const auto& [path, file] : r.served) {
        // A leading "POST " is a marker, not part of the path: its 5 characters are cut off below.
        const bool post = path.rfind("POST ", 0) == 0;
        const std::string method = post ? "POST" : "GET";
        const std::string at = post ? path.substr(5) : path;
        // An empty fixture name makes the path answer 404.
        if (file.empty()) {
          site.On({.method = method, .path = at}, adaptertest::NotFound());
        } else {
          Serve(method, at, file);
        }
      }
      PlayWith(page, r.given, r.row);
    }
  }
  // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "授权 " is 3
  // + 3 + 1 = 7 bytes but counts as 3 characters.
  static size_t Characters(const std::string& text) {
    size_t n = 0;
    for (unsigned char ch : text) n += (ch & 0xC0) != 0x80;
    return n;
  }
};

TEST_P(CprsItemsTest, AbstractPicture) {
  const std::string image = "/Search/CN/images/abs_CN200810012345X1.jpg";
  // A missing image or case key counts as "the site has none", status "2", while a failed page or
  // an unsupported type is a failure, status "3". The document item differs: without a case key it
  // fails.
  const std::vector<ItemRow> rows = {
      {{{"/Search/comm/getzhaiyao.aspx", "abstract.html"}, {image, "abstract.jpg"}},
       kCprsInventionColumns,
       {"an invention's abstract image with its thumbnail", wtDownAbstractPic, 0, {}, {}, kCprsInvention,
        {{"APicStatusID", "1"}}, {"AbstractPic.jpg", "Thumbnail.jpg"}, true, ""}},
      {{{"/Search/comm/getzhaiyao.aspx", "abstract_none.html"}},
       kCprsInventionColumns,
       {"an abstract page without the image: none", wtDownAbstractPic, 0, {}, {}, kCprsInvention,
        {{"APicStatusID", "2"}}, {}, true, ""}},
      {{},
       kCprsInventionColumns,
       {"no case key: none", wtDownAbstractPic, 0, {}, {}, "?id=200810012345", {{"APicStatusID", "2"}}, {}, true,
        ""}},
      {{{"/Search/comm/getzhaiyao.aspx", ""}},
       kCprsInventionColumns,
       {"the abstract page fails", wtDownAbstractPic, 0, {}, {}, kCprsInvention, {{"APicStatusID", "3"}}, {},
        false, "[Err_Download]"}},
      {{},
       {{"CaseTypeID", "99"}},
       {"another type gets no picture", wtDownAbstractPic, 0, {}, {}, kCprsInvention, {{"APicStatusID", "3"}}, {},
        false, "[Err_Download]"}},
      {{},
       kCprsDesignColumns,
       {"a design's cached first page is copied", wtDownAbstractPic, 0, {},
        {{"Pages/000001.jpg", "cprs/page.jpg"}}, kCprsDesign, {{"APicStatusID", "1"}},
        {"AbstractPic.jpg", "Thumbnail.jpg"}, true, ""}},
  };
  PlayRows("detail.html", rows);
  EXPECT_EQ(Asked(), "");  // the cached first page needs no request
}

TEST_P(CprsItemsTest, DesignPictureThroughTheFrontPage) {
  Serve("GET", "/Search/CN/ShowDesignJPG.aspx", "design.html");
  // All twelve images are served, so it is the adapter and not the site that stops after the
  // first.
  for (int page = 1; page <= 12; ++page) {
    char path[80];
    std::snprintf(path, sizeof path, "/Search/CN/DesignImage/CN200830012345Y1/%06d.jpg", page);
    Serve("GET", path, "page.jpg");
  }
  // DocFStatusID stays empty here: the front page was not requested, its page only served as the
  // picture. The list without pages further down sets both statuses to "2".
  PlayWith("detail_design.html", kCprsDesignColumns,
           {"the first design page fetched and copied", wtDownAbstractPic, 0, {}, {}, kCprsDesign,
            {{"APicStatusID", "1"}, {"DocFStatusID", ""}}, {"Pages/000001.jpg", "AbstractPic.jpg", "Thumbnail.jpg"},
            true, ""});
  // Comparing the full log rules out any further request: one for the list, one for page 1.
  EXPECT_EQ(Asked(),
            "GET /Search/CN/ShowDesignJPG.aspx?AppNo=CN200830012345Y1&Vol=2008.11.05&type=CN\n"
            "GET /Search/CN/DesignImage/CN200830012345Y1/000001.jpg\n");
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Pages/000002.jpg"));

  Serve("GET", "/Search/CN/ShowDesignJPG.aspx", "documents_none.html");
  PlayWith("detail_design.html", kCprsDesignColumns,
           {"a design without pages has no picture", wtDownAbstractPic, 0, {}, {}, kCprsDesign,
            {{"APicStatusID", "2"}, {"DocFStatusID", "2"}}, {}, true, ""});
}

TEST_P(CprsItemsTest, LegalStatus) {
  // The current status comes from the last table, here 授权 of 2010.06.02, whose date is stored as
  // 2010-06-02. The rows also fix what survives: an empty history clears LawStatusList but keeps
  // LawStatus, and a failed page leaves the status alone.
  const std::vector<ItemRow> rows = {
      {{{"/Search/Comm/LegalStatus.aspx", "legal.html"}},
       kCprsInventionColumns,
       {"three one-row tables", wtDownLawStatus, 0, {}, {}, kCprsInvention,
        {{"LawStatusList",
          "法律状态公告日\t法律状态\t法律状态信息\r\n2008.09.17\t2008.09.17\t公开\r\n2008.11.12\t2008.11.12\t实质审查的生效"
          "\r\n2010.06.02\t2010.06.02\t授权 "},
         {"LawStatus", "授权 "},
         {"LawStatusBeginDate", "2010-06-02"}},
        {}, true, ""}},
      {{{"/Search/Comm/LegalStatus.aspx", "legal_none.html"}},
       {{"CountryCode", "CN"}, {"LawStatus", "授权"}, {"LawStatusList", "old"}},
       {"no tables: the history is emptied, the status kept", wtDownLawStatus, 0, {}, {}, kCprsInvention,
        {{"LawStatusList", ""}, {"LawStatus", "授权"}}, {}, true, ""}},
      {{{"/Search/Comm/LegalStatus.aspx", "legal_short.html"}},
       kCprsInventionColumns,
       {"a table with fewer than six cells is trapped", wtDownLawStatus, 0, {}, {}, kCprsInvention,
        {{"LawStatus", ""}}, {}, false, "[WN_DownLawStatus]:"}},
      {{{"/Search/Comm/LegalStatus.aspx", ""}},
       {{"LawStatus", "授权"}},
       {"the status page fails: undone without a text", wtDownLawStatus, 0, {}, {}, kCprsInvention,
        {{"LawStatus", "授权"}}, {}, false, ""}},
      {{},
       {{"LawStatus", "授权"}},
       {"no case key: done without a request", wtDownLawStatus, 0, {}, {}, "?id=1", {{"LawStatus", "授权"}}, {},
        true, ""}},
  };
  PlayRows("detail.html", rows);
  EXPECT_EQ(Asked(), "");

  Serve("GET", "/Search/Comm/LegalStatus.aspx", "legal_long.html");
  // The country code is given in lower case here, and the request expected below carries type=EN.
  PlayWith("detail.html", {{"CountryCode", "cn"}},
           {"a long history is cut", wtDownLawStatus, 0, {}, {}, kCprsInvention,
            {{"LawStatus", "Event number 39 recorded"}}, {}, true, ""});
  // The cut applies to the stored list only: LawStatus is still event 39, though that lies past
  // the cut. The heading takes 21 characters with its line end and row 0 takes 47, so rows of that
  // length reach 1000 after about 20.
  const std::string list = ThreadAdapterState().g_CaseInfo->LawStatusList();
  // Characters, not bytes: the 17 Chinese characters of the heading alone add 34 bytes.
  EXPECT_EQ(Characters(list), 1000u);
  EXPECT_EQ(list.rfind("法律状态公告日\t法律状态\t法律状态信息\r\n2000.01.01\t2000.01.01\tEvent number 0 recorded\r\n", 0), 0u);
  EXPECT_EQ(Asked(), "GET /Search/Comm/LegalStatus.aspx?idx=CN200810012345X1&type=EN\n");
}

TEST_P(CprsItemsTest, Family) {
  // An answer that lists no members empties Family, while one that cannot be read as JSON leaves
  // the old value and still counts as done. A failed request for the page or the list makes the
  // item fail.
  const std::vector<ItemRow> rows = {
      {{{"/Search/CN/TongZhu.aspx", "family_page.html"}, {"POST /Search/DOCDB/getDetail.aspx/GetFeeds", "family.json"}},
       kCprsInventionColumns,
       {"two members", wtDownFamily, 0, {}, {}, kCprsInvention, {{"Family", "US20080123456\r\nEP08012345"}}, {},
        true, ""}},
      {{{"POST /Search/DOCDB/getDetail.aspx/GetFeeds", "family_none.json"}},
       {{"Family", "old"}},
       {"no members empty the family", wtDownFamily, 0, {}, {}, kCprsInvention, {{"Family", ""}}, {}, true, ""}},
      {{{"POST /Search/DOCDB/getDetail.aspx/GetFeeds", "not_json.html"}},
       {{"Family", "old"}},
       {"a list that is no JSON keeps the family", wtDownFamily, 0, {}, {}, kCprsInvention, {{"Family", "old"}}, {},
        true, ""}},
      {{{"/Search/CN/TongZhu.aspx", "family_page_empty.html"}},
       {{"Family", "old"}},
       {"an empty search value: no list asked", wtDownFamily, 0, {}, {}, kCprsInvention, {{"Family", "old"}}, {},
        true, ""}},
      {{{"/Search/CN/TongZhu.aspx", "legal.html"}},
       {{"Family", "old"}},
       {"a page without the values is trapped", wtDownFamily, 0, {}, {}, kCprsInvention, {{"Family", "old"}}, {},
        false, "[WN_DownFamily]:"}},
      {{{"/Search/CN/TongZhu.aspx", ""}},
       {},
       {"the family page fails", wtDownFamily, 0, {}, {}, kCprsInvention, {}, {}, false,
        "[WN_DownFamily]:[Err_GetHtmlPageSend]Status:404;statusText:Not Found"}},
      {{{"/Search/CN/TongZhu.aspx", "family_page.html"}, {"POST /Search/DOCDB/getDetail.aspx/GetFeeds", ""}},
       {},
       {"the family list fails", wtDownFamily, 0, {}, {}, kCprsInvention, {}, {}, false,
        "[Err_GetHtmlPageSend]Status:404"}},
      {{},
       {{"Family", "old"}},
       {"no case key: done", wtDownFamily, 0, {}, {}, "?id=1&t=c", {{"Family", "old"}}, {}, true, ""}},
  };
  PlayRows("detail.html", rows);
  // The rows left the list answering 404, so both good answers are registered again.
  Serve("GET", "/Search/CN/TongZhu.aspx", "family_page.html");
  Serve("POST", "/Search/DOCDB/getDetail.aspx/GetFeeds", "family.json");
  site.ClearRequests();
  PlayWith("detail.html", kCprsInventionColumns,
           {"the list asked with the page's values", wtDownFamily, 0, {}, {}, kCprsInvention, {}, {}, true, ""});
  const auto requests = site.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query, "AppNo=CN200810012345X1&type=CN");
  // The search number A1B2C3 comes from the family page, which is why that page must be asked
  // first. The body has single quotes, which strict JSON does not allow, so it is compared as
  // text.
  EXPECT_EQ(requests[1].body, "{'PageSize':'20', 'PageNumber':'1','_strSearchNo':'A1B2C3'}");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
}

// Needed for the TEST_P bodies to run at all; each runs once, on SQLite.
INSTANTIATE_TEST_SUITE_P(Sqlite, CprsItemsTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
