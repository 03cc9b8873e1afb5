// Every help names where the rest of its reference is, and every link of
// the README and the docs files leads to a file and a heading that are there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/program_run.h"

namespace {

namespace fs = std::filesystem;

// The macro has to name a folder directly beside README.md and docs, without a trailing slash:
// parent_path() of "x/res" is "x", but of "x/res/" it is "x/res".
const fs::path kSourceDir = fs::path(KORM_RESOURCE_DIR).parent_path();

// A file that cannot be opened reads as empty text, so a missing docs file shows up as a missing
// heading, not as a read error.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The anchors of a Markdown file's headings, as GitHub makes them: lower
// case, punctuation gone, blanks as hyphens, a repeated one numbered.
std::set<std::string> Anchors(const std::string& markdown) {
  std::set<std::string> anchors;
  std::map<std::string, int> seen;
  std::istringstream lines(markdown);
  bool inBlock = false;
  for (std::string line; std::getline(lines, line);) {
    // A '#' line within a code block is no heading. The opening and the closing fence both flip
    // inBlock; a line indented by four blanks is passed over before it can flip anything.
    if (line.starts_with("    ") || line.starts_with("```")) {
      if (line.starts_with("```")) inBlock = !inBlock;
      continue;
    }
    if (inBlock || !line.starts_with("#")) continue;
    const std::string title = line.substr(line.find_first_not_of('#'));
    std::string anchor;
    for (const char c : title) {
      // std::isalnum is undefined for a negative char, which a byte of a non-ASCII letter can be.
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(u));
      else if (c == ' ') anchor += '-';
    }
    // The blank after the '#' marks became a hyphen too: "## site set-login" gives
    // "-site-set-login" and, with this, "site-set-login".
    anchor.erase(0, anchor.find_first_not_of('-'));
    // The count is 0 at the first sight of a title, so a second "Options" becomes "options-1".
    const int n = seen[anchor]++;
    anchors.insert(n == 0 ? anchor : anchor + "-" + std::to_string(n));
  }
  return anchors;
}

TEST(HelpReference, EveryHelpNamesItsSection) {
  const std::set<std::string> sections = Anchors(ReadText(kSourceDir / "docs" / "commands.md"));
  // The newline at the end of a reference pins the whole name: without it "#site-set" would also
  // be found in "#site-set-login".
  const struct {
    std::vector<std::string> args;
    const char* reference;
  } cases[] = {
      {{"--help"}, "More: docs/commands.md for each command"},
      {{"init", "--help"}, "More: docs/commands.md#init\n"},
      {{"site", "--help"}, "More: docs/commands.md\n"},
      {{"site", "list", "--help"}, "More: docs/commands.md#site-list\n"},
      {{"site", "set-login", "--help"}, "More: docs/commands.md#site-set-login\n"},
      {{"site", "show", "--help"}, "More: docs/commands.md#site-show\n"},
      {{"site", "set", "--help"}, "More: docs/commands.md#site-set\n"},
      {{"setting", "--help"}, "More: docs/commands.md\n"},
      {{"setting", "show", "--help"}, "More: docs/commands.md#setting-show\n"},
      {{"setting", "set", "--help"}, "More: docs/commands.md#setting-set\n"},
      {{"case", "--help"}, "More: docs/commands.md\n"},
      {{"case", "add", "--help"}, "More: docs/commands.md#case-add\n"},
      {{"case", "delete", "--help"}, "More: docs/commands.md#case-delete\n"},
      {{"download", "--help"}, "More: docs/commands.md#download\n"},
      {{"cases", "--help"}, "More: docs/commands.md#cases\n"},
      {{"list", "--help"}, "More: docs/commands.md#list\n"},
      {{"config", "--help"}, "More: docs/commands.md\n"},
      {{"config", "set-password", "--help"}, "More: docs/commands.md#config-set-password\n"},
  };
  for (const auto& c : cases) {
    const hosttest::Outcome o = hosttest::RunInProcess(c.args);
    EXPECT_EQ(o.code, 0) << c.reference;
    EXPECT_NE(o.out.find(c.reference), std::string::npos) << o.out;
    const std::string reference = c.reference;
    if (const auto hash = reference.find('#'); hash != std::string::npos) {
      // Takes what stands between the '#' and the final newline, hence the 2: "#init\n" gives
      // "init". A row with a '#' must therefore end in a newline.
      EXPECT_TRUE(sections.contains(reference.substr(hash + 1, reference.size() - hash - 2))) << reference;
    }
  }
}

// The README links every docs file, and no link of theirs leads nowhere.
TEST(HelpReference, DocsLinksLead) {
  std::vector<fs::path> files = {kSourceDir / "README.md"};
  for (const auto& entry : fs::directory_iterator(kSourceDir / "docs"))
    if (entry.path().extension() == ".md") files.push_back(entry.path());
  // With no docs file found, the loops below would check the README alone and still pass.
  ASSERT_GT(files.size(), 1u);

  const std::string readme = ReadText(kSourceDir / "README.md");
  for (const auto& file : files) {
    if (file.filename() == "README.md") continue;
    // The closing parenthesis is part of the search, so a link to a heading within the file does
    // not count as the link to it.
    EXPECT_NE(readme.find("(docs/" + file.filename().string() + ")"), std::string::npos) << file;
  }

  // The first group is the path, the second the anchor with its '#': "](docs/commands.md#init)"
  // gives "docs/commands.md" and "#init", while "](#init)" leaves the path empty.
  const std::regex link(R"(\]\(([^)#\s]*)(#[^)\s]*)?\))");
  for (const auto& file : files) {
    // Kept in a variable because the regex iterator points into it during the whole loop.
    const std::string text = ReadText(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
      const std::string target = (*it)[1];
      // Without an anchor the group is empty, and substr(1) of an empty string would throw.
      const std::string anchor = (*it)[2].matched ? std::string((*it)[2]).substr(1) : std::string();
      if (target.starts_with("http")) continue;
      // A path counts from the folder of the file that holds the link; an empty one means that
      // file itself.
      const fs::path to = target.empty() ? file : (file.parent_path() / target);
      ASSERT_TRUE(fs::is_regular_file(to)) << file << ": " << target;
      if (!anchor.empty()) {
        EXPECT_TRUE(Anchors(ReadText(to)).contains(anchor)) << file << ": " << target << "#" << anchor;
      }
    }
  }
}

}  // namespace
