#include "adapters/east_asia/tw_po_profile.h"

namespace brivo::adapters::twpo {

const Profile& Chinese() {
  static const Profile profile{
      "clsTW_POServer",
      8,
      "序號",
      "\\<a href=(.*?) .*?>表格檢索\\</a\\>",
      "_IMG_檢索2%m",
      true,
      true,
      {
          {"公告號", "PubNO", Rule::kUpToBlank},
          {"公開號", "PubNO", Rule::kUpToBlank},
          {"公告日", "PubDate", Rule::kDateAndReg},
          {"公開日", "PubDate", Rule::kDate},
          {"專利名稱", "Name", Rule::kText},
          {"證書號", "RegNO", Rule::kText},
          {"申請日", "AppDate", Rule::kDate},
          {"申請號", "AppNO", Rule::kText},
          {"國際分類號/IPC", "IntClass", Rule::kText},
          {"設計分類號/LOC", "IntClass", Rule::kText},
          {"發明人", "Inventor", Rule::kText},
          {"申請人", "Applicant", Rule::kText},
          {"代理人", "Agent", Rule::kText},
          {"優先權", "Priority", Rule::kText},
          {"引證資料", "Cited", Rule::kText},
          {"摘要", "Abstract", Rule::kText},
          {"專利範圍", "Claims", Rule::kText},
          {"案件狀態", "", Rule::kCaseStatus},
      },
      {{"pic_tabgn.gif", "公告說明"}, {"pic_taban.gif", "公開說明"}},
      "共(.*?)頁",
      "專利名稱",
      "申請號",
      "",
  };
  return profile;
}

const Profile& English() {
  static const Profile profile{
      "clsTW_POENServer",
      6,
      "No.",
      "\\<a href=(.*?) .*?>Advanced Search\\</a\\>",
      "_IMG_檢索",
      false,
      false,
      {
          {"Patent/Publication Number", "PubNO", Rule::kUpToBlank},
          {"Issued/Publication Date", "PubDate", Rule::kDate},
          {"Title", "Name", Rule::kText},
          {"Certification Number", "RegNO", Rule::kRegAndDate},
          {"Application Date", "AppDate", Rule::kDate},
          {"Application Number", "AppNO", Rule::kText},
          {"IPC", "IntClass", Rule::kText},
          {"Classification Designation", "IntClass", Rule::kText},
          {"Inventor", "Inventor", Rule::kText},
          {"Applicant", "Applicant", Rule::kText},
          {"Priority Number", "Priority", Rule::kText},
          {"Citation", "Cited", Rule::kText},
          {"Abstract", "Abstract", Rule::kText},
      },
      {{"pic_tabgn.gif", "Patent Specifications"}, {"pic_taban.gif", "Published Application Specifications"}},
      "Total(.*?)page",
      "Title",
      "Application Number",
      "■ Patent Information",
  };
  return profile;
}

}  // namespace brivo::adapters::twpo
