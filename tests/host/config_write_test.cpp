// The configuration file is replaced only by one that reads back: a
// password too long for its reader is refused, and a write that would leave
// a file no command reads keeps the old one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "host/base_directory.h"
#include "host/config_xml.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hosttest::Outcome;

TEST(ConfigWrite, AnOverlongPasswordLeavesTheConfigurationAsItWas) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const std::string config = base + "/Config/Brivo.xml";
  const std::string before = testsupport::ReadFileBytes(config);

  const Outcome huge = hosttest::RunInProcess({"config", "set-password", "--base", base}, std::string(3000000, 'p') + "\n");
  EXPECT_EQ(huge.code, 1);
  EXPECT_NE(huge.err.find("the password is too long: 3000000 characters, at most 1024"), std::string::npos)
      << huge.err.substr(0, 300);
  EXPECT_EQ(testsupport::ReadFileBytes(config), before);
  EXPECT_EQ(hosttest::RunInProcess({"cases", "--base", base}).code, 0);

  const Outcome bound = hosttest::RunInProcess({"config", "set-password", "--base", base}, std::string(1024, 'p') + "\n");
  EXPECT_EQ(bound.code, 0) << bound.err;
  EXPECT_EQ(hosttest::RunInProcess({"cases", "--base", base}).code, 0);
}

TEST(ConfigWrite, OnlyAFileThatReadsBackReplacesTheOldOne) {
  testsupport::TempDir work;
  const std::string file = work.Write("Brivo.xml", "<Config><database name=\"Default\"/></Config>");
  const std::string old = testsupport::ReadFileBytes(file);
  const struct {
    const char* name;
    std::string bytes;
    bool checkPasses;
    bool replaced;
  } cases[] = {
      {"cut short", "<Config><database name=\"Default\">", true, false},
      {"empty", "", true, false},
      {"not what was meant", "<Config/>", false, false},
      {"whole", "<Config><database name=\"Other\"/></Config>", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto write = [&] {
      brivo::host::WriteConfigurationFile(file, c.bytes, [&](xmlDoc&) { return c.checkPasses; });
    };
    if (c.replaced) {
      EXPECT_NO_THROW(write());
      EXPECT_EQ(testsupport::ReadFileBytes(file), c.bytes);
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
      try {
        write();
        ADD_FAILURE() << "written";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write the configuration file " + file), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("the old one is kept"), std::string::npos) << e.what();
      }
      EXPECT_EQ(testsupport::ReadFileBytes(file), old);
    }
    EXPECT_FALSE(fs::exists(file + ".part"));
  }
}

}  // namespace
