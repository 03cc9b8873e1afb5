// The registry class over the per-user store: value forms of each type,
// keys and enumerations, the remote-machine name, and the raised errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/desktop/registry.h"
#include "platform/com/error.h"
#include "tests/desktop/temp_home.h"
#include "tests/support/temp_dir.h"

namespace {

using korm::clsRegistry;
using korm::ERegistryValueTypes;

constexpr const char* kSection = "Software\\Korm\\Test";

com::Variant Bytes(std::initializer_list<uint8_t> bytes) {
  com::VariantArray items;
  for (uint8_t b : bytes) items.emplace_back(b);
  return items;
}

// The number and description of the error that f raises (0 when none).
template <class F>
std::pair<int32_t, std::string> ErrorOf(F&& f) {
  try {
    f();
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Source(), "KormCommon.cRegistry");
    return {e.Number(), e.Description()};
  }
  return {0, ""};
}

class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() {
    home.Set("TEMP", "/tmp/korm-temp");
    At(reg, kSection, "");
  }
  static void At(clsRegistry& r, const std::string& section, const std::string& value,
                 korm::ERegistryClassConstants root = korm::HKEY_CURRENT_USER) {
    r.ClassKey(root);
    r.SectionKey(section);
    r.ValueKey(value);
  }

  desktoptest::TempHome home;
  clsRegistry reg;
};

TEST_F(RegistryTest, ValuesRoundTripInTheFormOfTheirType) {
  struct Case {
    const char* name;
    ERegistryValueTypes writeAs;
    com::Variant value;
    ERegistryValueTypes storedAs;
    com::Variant readBack;
  };
  const Case cases[] = {
      {"text", korm::REG_SZ, "hello", korm::REG_SZ, "hello"},
      {"non-ASCII text", korm::REG_SZ, "专利 テスト", korm::REG_SZ, "专利 テスト"},
      {"variables", korm::REG_SZ, "%TEMP%\\x", korm::REG_EXPAND_SZ, "/tmp/korm-temp\\x"},
      {"unknown variable", korm::REG_EXPAND_SZ, "a%NO_SUCH_VAR_K%b", korm::REG_EXPAND_SZ, "a%NO_SUCH_VAR_K%b"},
      {"one percent", korm::REG_SZ, "50% off", korm::REG_SZ, "50% off"},
      {"adjacent percents", korm::REG_EXPAND_SZ, "x%%y", korm::REG_SZ, "x%%y"},
      {"number", korm::REG_DWORD, int32_t{-7}, korm::REG_DWORD, int32_t{-7}},
      {"short number", korm::REG_DWORD, int16_t{300}, korm::REG_DWORD, int32_t{300}},
      {"big-endian asked", korm::REG_DWORD_BIG_ENDIAN, int32_t{5}, korm::REG_DWORD, int32_t{5}},
      {"bytes", korm::REG_BINARY, Bytes({1, 0, 255}), korm::REG_BINARY, Bytes({1, 0, 255})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reg.ValueKey(c.name);
    reg.ValueType(c.writeAs);
    reg.Value(c.value);
    clsRegistry reader;  // a new object reads the same store
    At(reader, "SOFTWARE\\korm\\TEST", c.name);
    EXPECT_EQ(reader.Value(), c.readBack);
    EXPECT_EQ(reader.ValueType(), c.storedAs);
  }
}

TEST_F(RegistryTest, StoredFormsOfOtherProgramsRead) {
  korm::RegistryStore store(korm::RegistryStore::DefaultPath());
  store.SetValue(korm::HKEY_CURRENT_USER, kSection, "be", {korm::REG_DWORD_BIG_ENDIAN, {0, 0, 0, 5}});
  store.SetValue(korm::HKEY_CURRENT_USER, kSection, "multi", {korm::REG_MULTI_SZ, {'a', 0, 'b', 0, 0}});
  store.SetValue(korm::HKEY_CURRENT_USER, kSection, "link", {korm::REG_LINK, {7, 8}});
  reg.ValueKey("be");
  EXPECT_EQ(reg.Value(), com::Variant(int32_t{5}));
  EXPECT_EQ(reg.ValueType(), korm::REG_DWORD_BIG_ENDIAN);
  reg.ValueKey("multi");
  EXPECT_EQ(reg.Value(), com::Variant(std::string("a\0b\0", 4)));
  reg.ValueKey("link");
  EXPECT_EQ(reg.Value(), Bytes({7, 8}));
}

TEST_F(RegistryTest, MissingValueOrKeyGivesDefaultAndKeepsType) {
  reg.Default("fallback");
  reg.ValueType(korm::REG_BINARY);
  for (const char* section : {kSection, "Software\\Nowhere"}) {
    reg.SectionKey(section);
    reg.ValueKey("absent");
    EXPECT_EQ(reg.Value(), com::Variant("fallback"));
    EXPECT_EQ(reg.ValueType(), korm::REG_BINARY);
  }
}

TEST_F(RegistryTest, ValueExSetsTheCursorAndAnEmptyTextWritesTheDefault) {
  auto root = korm::HKEY_CURRENT_USER;
  std::string section = kSection, name = "ex";
  auto type = korm::REG_SZ;
  com::Variant def("dflt");
  reg.ValueEx(root, section, name, type, def, "");
  EXPECT_EQ(reg.ValueEx(root, section, name, type, def), com::Variant("dflt"));
  EXPECT_EQ(reg.ValueKey(), "ex");
}

TEST_F(RegistryTest, MachineNameIsNormalisedAndAnotherMachineIsNotReached) {
  const std::pair<const char*, const char*> names[] = {
      {"ab", ""}, {"abc", "\\\\abc"}, {"\\\\srv", "\\\\srv"}, {"", ""}};
  for (const auto& [given, stored] : names) {
    reg.Machine(given);
    EXPECT_EQ(reg.Machine(), stored) << given;
  }
  reg.Machine("server");
  reg.ValueKey("remote");
  reg.ValueType(korm::REG_SZ);
  reg.Value("x");  // nothing written, nothing raised
  reg.Default(int32_t{42});
  EXPECT_EQ(reg.Value(), com::Variant(int32_t{42}));
  reg.Machine("");
  EXPECT_EQ(reg.Value(), com::Variant(int32_t{42}));
  EXPECT_FALSE(reg.KeyExists());
}

TEST_F(RegistryTest, KeysAreCreatedListedAndDeleted) {
  EXPECT_FALSE(reg.KeyExists());
  EXPECT_TRUE(reg.CreateKey());
  EXPECT_TRUE(reg.CreateKey());  // an existing key counts as success
  reg.SectionKey("software\\KORM");
  EXPECT_TRUE(reg.KeyExists());
  reg.SectionKey("Software\\Korm\\Second");
  reg.CreateKey();
  reg.SectionKey("Software\\Korm");
  std::vector<std::string> names{"old"};
  int32_t count = -1;
  EXPECT_TRUE(reg.EnumerateSections(names, count));
  EXPECT_EQ(names, (std::vector<std::string>{"Test", "Second"}));
  EXPECT_EQ(count, 2);

  reg.SectionKey(kSection);
  reg.ValueType(korm::REG_SZ);
  for (const char* v : {"b", "a", ""}) {
    reg.ValueKey(v);
    reg.Value("1");
  }
  EXPECT_TRUE(reg.EnumerateValues(names, count));
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", ""}));
  reg.ValueKey("A");
  EXPECT_TRUE(reg.DeleteValue());
  EXPECT_TRUE(reg.EnumerateValues(names, count));
  EXPECT_EQ(count, 2);

  reg.SectionKey("Software\\Nowhere");
  EXPECT_TRUE(reg.EnumerateValues(names, count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(reg.EnumerateSections(names, count));
  EXPECT_EQ(count, 0);

  reg.SectionKey("Software\\Korm\\Second");
  EXPECT_TRUE(reg.DeleteKey());
  EXPECT_FALSE(reg.KeyExists());
}

TEST_F(RegistryTest, FailuresRaiseTheirNumbersAndTexts) {
  reg.CreateKey();
  struct Case {
    const char* name;
    std::function<void()> act;
    int32_t number;
    std::string text;
  };
  const Case cases[] = {
      {"key without root", [&] { At(reg, "K", "", {}); reg.CreateKey(); }, 26001,
       "Failed to create registry Key: 'K"},
      {"delete missing key", [&] { At(reg, "Software\\None", ""); reg.DeleteKey(); }, 26001,
       "Failed to delete registry Key: '-2147483647',Section: 'Software\\None"},
      {"delete key with sub-keys", [&] { At(reg, "Software\\Korm", ""); reg.DeleteKey(); }, 26001,
       "Failed to delete registry Key: '-2147483647',Section: 'Software\\Korm"},
      {"delete value of missing key", [&] { At(reg, "Software\\None", "v"); reg.DeleteValue(); }, 26001,
       "Failed to open key '-2147483647',Section: 'Software\\None' for delete access"},
      {"delete missing value", [&] { At(reg, kSection, "v"); reg.DeleteValue(); }, 26001,
       "Failed to delete registry Key: '-2147483647',Section: 'Software\\Korm\\Test',Key: 'v"},
      {"bytes that are no bytes", [&] {
         At(reg, kSection, "b");
         reg.ValueType(korm::REG_BINARY);
         reg.Value("text");
       },
       26001, ""},
      {"type without a form", [&] {
         At(reg, kSection, "n");
         reg.ValueType(korm::REG_NONE);
         reg.Value("x");
       },
       static_cast<int32_t>(0x800469A9u),
       "Failed to set registry value Key: '-2147483647',Section: 'Software\\Korm\\Test',Key: 'n' to value: 'x'"},
      {"value without root", [&] {
         At(reg, "K", "n", {});
         reg.ValueType(korm::REG_SZ);
         reg.Value("x");
       },
       26001, "Failed to set registry value Key: '0',Section: 'K',Key: 'n' to value: 'x'"},
      // Names are stored as UTF-8 text: other bytes name no key or value.
      {"key path not UTF-8", [&] { At(reg, "Software\\K\xE9y", ""); reg.CreateKey(); }, 26001,
       "Failed to create registry Key: 'Software\\K\xE9y"},
      {"value name not UTF-8", [&] {
         At(reg, kSection, "n\xFF");
         reg.ValueType(korm::REG_SZ);
         reg.Value("x");
       },
       static_cast<int32_t>(0x800469A9u),
       "Failed to set registry value Key: '-2147483647',Section: 'Software\\Korm\\Test',Key: 'n\xFF' to value: 'x'"},
      {"value in a key path not UTF-8", [&] {
         At(reg, "Software\\\xC3", "n");
         reg.ValueType(korm::REG_SZ);
         reg.Value("x");
       },
       26001, "Failed to set registry value Key: '-2147483647',Section: 'Software\\\xC3',Key: 'n' to value: 'x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [number, text] = ErrorOf(c.act);
    EXPECT_EQ(number, c.number);
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST_F(RegistryTest, NumberTypeWithoutANumberWritesNothing) {
  reg.ValueKey("d");
  reg.ValueType(korm::REG_DWORD);
  reg.Value("seven");
  reg.Default("none");
  EXPECT_EQ(reg.Value(), com::Variant("none"));
}

TEST_F(RegistryTest, StoreIsWrittenWholeAndAnUnreadableStoreIsKept) {
  reg.ValueKey("v");
  reg.ValueType(korm::REG_SZ);
  reg.Value("1");
  const auto file = korm::RegistryStore::DefaultPath();
  EXPECT_EQ(file, std::filesystem::path(home.dir() / "config/korm/registry.json"));
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
  const std::string key = R"({"name":"HKEY_CURRENT_USER","values":[],"keys":[{"name":"Software","values":[],"keys":[]}]})";
  // 50,000 keys, each inside the one before (1.7 MB).
  std::string deep = R"({"HKEY_CURRENT_USER":)";
  for (int i = 0; i < 50000; ++i) deep += R"({"name":"k","values":[],"keys":[)";
  for (int i = 0; i < 50000; ++i) deep += "]}";
  deep += "}";
  // A member the store does not know, nested 200,000 deep in the root key:
  // writing such a document back would recurse that deep.
  const std::string nested = R"({"HKEY_CURRENT_USER":{"name":"HKEY_CURRENT_USER","values":[],"keys":[],"x":)" +
                             std::string(200000, '[') + std::string(200000, ']') + "}}";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"not JSON", "{not a store"},
      {"not an object", "[1,2]"},
      {"unknown root", R"({"HKEY_NOWHERE":)" + key + "}"},
      {"root without keys", R"({"HKEY_CURRENT_USER":{"name":"HKEY_CURRENT_USER","values":[]}})"},
      {"key name a number", R"({"HKEY_CURRENT_USER":{"name":"x","values":[],"keys":[{"name":5,"values":[],"keys":[]}]}})"},
      {"sub-keys an object", R"({"HKEY_CURRENT_USER":{"name":"x","values":[],"keys":{"a":1}}})"},
      {"value without type", R"({"HKEY_CURRENT_USER":{"name":"x","values":[{"name":"v","data":""}],"keys":[]}})"},
      {"type out of range", R"({"HKEY_CURRENT_USER":{"name":"x","values":[{"name":"v","type":4294967296,"data":""}],"keys":[]}})"},
      {"data not hex", R"({"HKEY_CURRENT_USER":{"name":"x","values":[{"name":"v","type":1,"data":"zz"}],"keys":[]}})"},
      {"data of odd length", R"({"HKEY_CURRENT_USER":{"name":"x","values":[{"name":"v","type":1,"data":"616"}],"keys":[]}})"},
      {"a store, a NUL and more", std::string("{}\0garbage", 10)},
      {"a whole store, a NUL and more", R"({"HKEY_CURRENT_USER":)" + key + std::string("}\0{", 3)},
      {"keys nested 50,000 deep", deep},
      {"an unknown member nested 200,000 deep", nested},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    { std::ofstream(file) << c.text; }
    clsRegistry r;
    At(r, "Software", "v");
    r.Default("unread");
    EXPECT_EQ(r.Value(), com::Variant("unread"));
    EXPECT_FALSE(r.KeyExists());
    std::vector<std::string> names{"old"};
    int32_t count = -1;
    r.EnumerateSections(names, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ErrorOf([&] { r.Value("2"); }).first, 26001);
    EXPECT_EQ(testsupport::ReadFileBytes(file), c.text);
  }
  // The same shape, well formed, is read.
  std::filesystem::remove(file);
  { std::ofstream(file) << R"({"HKEY_CURRENT_USER":)" + key + "}"; }
  clsRegistry r;
  At(r, "Software", "");
  EXPECT_TRUE(r.KeyExists());
}

// Keys lie at most 512 deep, as on Windows: such a store is read, and a key
// below them is not made, so the store stays one.
TEST_F(RegistryTest, KeysNestUpTo512Deep) {
  korm::RegistryStore store(korm::RegistryStore::DefaultPath());
  constexpr uint32_t kCurrentUser = 0x80000001u;
  std::string path = "k";
  for (int i = 1; i < 512; ++i) path += "\\k";
  EXPECT_TRUE(store.CreateKey(kCurrentUser, path));
  EXPECT_FALSE(store.CreateKey(kCurrentUser, path + "\\k"));
  EXPECT_FALSE(store.SetValue(kCurrentUser, path + "\\k", "v", {korm::REG_SZ, {'x', 0}}));
  EXPECT_TRUE(store.KeyExists(kCurrentUser, path));
  EXPECT_TRUE(store.SetValue(kCurrentUser, path, "v", {korm::REG_SZ, {'x', 0}}));
  EXPECT_EQ(store.SubKeyNames(kCurrentUser, path), std::vector<std::string>{});
}

}  // namespace
