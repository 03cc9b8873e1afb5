#pragma once
// The Taiwan office's Chinese and English pages: one implementation, two
// profiles. A profile holds what differs between the two classes: names,
// labels, patterns and the steps one of them has and the other has not.

#include <cstdint>
#include <string_view>
#include <vector>

namespace brivo::adapters::twpo {

// How the value of a detail-table row is written.
enum class Rule {
  kText,         // the value
  kUpToBlank,    // the value up to its first blank
  kDate,         // FormatDate(value, 0)
  kDateAndReg,   // the date, and RegDate takes the new PubDate
  kRegAndDate,   // the value, and RegDate takes the PubDate stored at that moment
  kCaseStatus,   // the case-status table (legal status)
};

struct DetailLabel {
  std::string_view label;
  std::string_view column;
  Rule rule;
};

struct DocumentTab {
  std::string_view image;  // the tab's picture inside the link
  std::string_view label;
};

struct Profile {
  std::string_view className;
  int32_t detailRowsAbove;          // a detail table has more rows than this
  std::string_view resultHeader;    // row 0, cell 0 of the result table
  std::string_view searchLink;      // the link to the form search on the start page
  std::string_view imageButton;     // the search form's image button
  bool numberInOverride;            // the application number goes in as "_4_2_T"; else appended
  bool announcementSteps;           // the announcement link and the final "__" link follow the search
  std::vector<DetailLabel> labels;
  DocumentTab documentTabs[2];
  std::string_view pageCount;       // the page count in the viewer's left frame
  std::string_view titleLabel;      // labels of the single detail page in list mode
  std::string_view numberLabel;
  std::string_view detailMark;      // a further text a single detail page must hold; empty: none
};

const Profile& Chinese();  // clsTW_POServer (site 200)
const Profile& English();  // clsTW_POENServer (site 201)

}  // namespace brivo::adapters::twpo
