#include "common/string_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/com/error.h"

namespace {

using korm::cStringBuilder;

int32_t ErrorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const com::ComError& e) {
    return e.Number();
  }
  return 0;
}

TEST(StringBuilderTest, NewBuilderIsEmpty) {
  cStringBuilder b;
  EXPECT_EQ(b.TypeName(), "cStringBuilder");
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.SavedPos(), 0);
  EXPECT_EQ(b.ChunkSize(), 8192);
  EXPECT_EQ(b.toString(), "");
  EXPECT_FALSE(b.PosChanged());
}

TEST(StringBuilderTest, GrowsByWholeChunks) {
  cStringBuilder one;
  one.Append("x");
  EXPECT_EQ(one.Capacity(), 8192);

  cStringBuilder big;
  big.Append(std::string(8193, 'a'));
  EXPECT_EQ(big.Capacity(), 16384);
  big.Append(std::string(8191, 'b'));
  EXPECT_EQ(big.Capacity(), 16384);
  big.Append("c");
  EXPECT_EQ(big.Capacity(), 24576);
  EXPECT_EQ(big.Length(), 16385);
  EXPECT_EQ(big.toString(), std::string(8193, 'a') + std::string(8191, 'b') + "c");
}

TEST(StringBuilderTest, AppendChainsAndInitStringReplaces) {
  cStringBuilder b;
  EXPECT_EQ(b.Append("SELECT ").Append("ID").Append(" FROM T").toString(), "SELECT ID FROM T");
  b.SavePos();
  b.InitString("abc");
  EXPECT_EQ(b.toString(), "abc");
  EXPECT_EQ(b.SavedPos(), 0);
  b.SavePos();
  b.InitString();
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.SavedPos(), 0);
  EXPECT_EQ(b.Capacity(), 8192);  // the buffer stays for reuse
}

TEST(StringBuilderTest, InsertClampsItsIndex) {
  struct Case {
    int32_t index;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {-5, "XYabc"}, {0, "XYabc"}, {1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}}) {
    SCOPED_TRACE(c.index);
    cStringBuilder b;
    b.Append("abc");
    EXPECT_EQ(b.Insert(c.index, "XY").toString(), c.expected);
  }
}

TEST(StringBuilderTest, RemoveFollowsTheIndexRules) {
  struct Case {
    int32_t index;
    int32_t count;
    bool returnsBuilder;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {3, 0, true, "ab"},
           {3, 2, true, "abef"},
           {5, 10, true, "abcd"},
           {0, 0, true, ""},
           {-1, 2, true, "cdef"},
           {6, 1, true, "abcde"},
           {1, 6, true, ""},
           {7, 0, false, "abcdef"},
           {7, 1, false, "abcdef"},
           {2, -1, false, "abcdef"},
       }) {
    SCOPED_TRACE(testing::Message() << c.index << ", " << c.count);
    cStringBuilder b;
    b.Append("abcdef");
    cStringBuilder* result = b.Remove(c.index, c.count);
    EXPECT_EQ(result, c.returnsBuilder ? &b : nullptr);
    EXPECT_EQ(b.toString(), c.expected);
  }
}

TEST(StringBuilderTest, RemoveOnEmptyBuilder) {
  cStringBuilder b;
  EXPECT_EQ(b.Remove(1), nullptr);
  EXPECT_EQ(b.Remove(0), &b);
  EXPECT_EQ(b.Length(), 0);
}

TEST(StringBuilderTest, TrailingSeparatorIdioms) {
  cStringBuilder b;
  b.Append("a = 1 AND b = 2 AND ").RemoveRight(4);
  EXPECT_EQ(b.toString(), "a = 1 AND b = 2 ");
  b.InitString("(1,2,");
  cStringBuilder* removed = b.Remove(b.Length(), 1);
  ASSERT_EQ(removed, &b);
  removed->Append(")");
  EXPECT_EQ(b.toString(), "(1,2)");
}

TEST(StringBuilderTest, RemoveRightClampsItsCount) {
  cStringBuilder b;
  b.Append("abcdef");
  b.RemoveRight(-2);
  EXPECT_EQ(b.toString(), "abcdef");
  b.RemoveRight(10);
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 8192);
}

TEST(StringBuilderTest, SavePosRestoresThePrefix) {
  cStringBuilder b;
  b.Append("UPDATE T SET S=1 WHERE ID IN (");
  b.SavePos();
  EXPECT_EQ(b.SavedPos(), b.Length());
  EXPECT_FALSE(b.PosChanged());
  b.Append("1,2,3)");
  EXPECT_TRUE(b.PosChanged());
  b.RestorePos();
  EXPECT_EQ(b.toString(), "UPDATE T SET S=1 WHERE ID IN (");
  EXPECT_FALSE(b.PosChanged());
}

TEST(StringBuilderTest, RestorePosWithoutSavePosEmpties) {
  cStringBuilder b;
  b.Append("abc");
  b.RestorePos();
  EXPECT_EQ(b.Length(), 0);
}

TEST(StringBuilderTest, RestorePosNeverLengthens) {
  cStringBuilder b;
  b.Append("abcdef");
  b.SavePos();
  b.RemoveRight(3);
  b.RestorePos();
  EXPECT_EQ(b.toString(), "abc");
}

TEST(StringBuilderTest, FindModesAndStartPositions) {
  cStringBuilder b;
  b.Append("Hello World");
  struct Case {
    const char* needle;
    int32_t start;
    int32_t compare;
    int32_t expected;
  };
  for (const Case& c : std::vector<Case>{
           {"world", 1, cStringBuilder::kTextCompare, 7},
           {"world", 1, cStringBuilder::kBinaryCompare, 0},
           {"World", 1, cStringBuilder::kBinaryCompare, 7},
           {"o", 6, cStringBuilder::kTextCompare, 8},
           {"d", 11, cStringBuilder::kTextCompare, 11},
           {"d", 12, cStringBuilder::kTextCompare, 0},
           {"H", 0, cStringBuilder::kBinaryCompare, 1},
           {"h", -3, cStringBuilder::kTextCompare, 1},
           {"World!", 1, cStringBuilder::kTextCompare, 0},
           {"", 3, cStringBuilder::kTextCompare, 3},
           {"", 12, cStringBuilder::kTextCompare, 0},
       }) {
    SCOPED_TRACE(testing::Message() << c.needle << " from " << c.start);
    EXPECT_EQ(b.Find(c.needle, c.start, c.compare), c.expected);
  }
  EXPECT_EQ(b.Find("WORLD"), 7);  // text comparison by default
}

TEST(StringBuilderTest, FindIgnoresCaseBeyondAscii) {
  cStringBuilder b;
  b.Append("xÄÖБ");
  EXPECT_EQ(b.Find("äöб"), 2);
  EXPECT_EQ(b.Find("äöб", 1, cStringBuilder::kBinaryCompare), 0);
}

TEST(StringBuilderTest, FindDoesNotSeeSpareRoom) {
  cStringBuilder b;
  b.Append("abcdef");
  b.RemoveRight(3);
  EXPECT_EQ(b.Find("cd", 1, cStringBuilder::kBinaryCompare), 0);
  EXPECT_EQ(b.Find("c", 1, cStringBuilder::kBinaryCompare), 3);
}

TEST(StringBuilderTest, CountsUtf16Units) {
  cStringBuilder b;
  b.Append("中文😀x");
  EXPECT_EQ(b.Length(), 5);  // the astral character takes two units
  EXPECT_EQ(b.Find("😀"), 3);
  EXPECT_EQ(b.Find("x"), 5);
  b.Insert(3, "字");
  EXPECT_EQ(b.toString(), "中文字😀x");
  ASSERT_EQ(b.Remove(4, 2), &b);
  EXPECT_EQ(b.toString(), "中文字x");
  b.RemoveRight(1);
  EXPECT_EQ(b.toString(), "中文字");
  b.InitString("😀");
  EXPECT_EQ(b.Length(), 2);
}

TEST(StringBuilderTest, HeapMinimizeKeepsAtMostOneChunkSpare) {
  cStringBuilder b;
  b.Append(std::string(20000, 'a'));
  ASSERT_EQ(b.Capacity(), 24576);
  b.RemoveRight(19990);
  b.HeapMinimize();
  EXPECT_EQ(b.Capacity(), 8192);
  EXPECT_EQ(b.toString(), std::string(10, 'a'));

  b.RemoveRight(10);
  b.HeapMinimize();
  EXPECT_EQ(b.Capacity(), 8192);

  cStringBuilder fresh;
  fresh.HeapMinimize();
  EXPECT_EQ(fresh.Capacity(), 0);

  cStringBuilder small;
  small.ChunkSize(10);
  small.Append(std::string(95, 'z'));
  ASSERT_EQ(small.Capacity(), 100);
  small.RemoveRight(60);
  small.HeapMinimize();
  EXPECT_EQ(small.Capacity(), 40);
  EXPECT_EQ(small.toString(), std::string(35, 'z'));
}

TEST(StringBuilderTest, ClearKeepsChunkSize) {
  cStringBuilder b;
  b.ChunkSize(100);
  b.Append("abc");
  b.SavePos();
  b.Clear();
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.SavedPos(), 0);
  EXPECT_EQ(b.ChunkSize(), 100);
  b.Append("x");
  EXPECT_EQ(b.Capacity(), 100);
}

TEST(StringBuilderTest, ChunkSizeLimits) {
  cStringBuilder b;
  EXPECT_EQ(ErrorNumberOf([&] { b.ChunkSize(0); }), com::kErrInvalidArgument);
  EXPECT_EQ(ErrorNumberOf([&] { b.ChunkSize(-1); }), com::kErrInvalidArgument);
  EXPECT_EQ(ErrorNumberOf([&] { b.ChunkSize(std::numeric_limits<int32_t>::max() / 2 + 1); }), com::kErrOverflow);
  EXPECT_EQ(b.ChunkSize(), 8192);
}

TEST(StringBuilderTest, OverflowLeavesTheBuilderUnchanged) {
  cStringBuilder b;
  b.ChunkSize(1);
  b.Append("a");
  b.ChunkSize(std::numeric_limits<int32_t>::max() / 2);
  // One more chunk would take the buffer past 2^31 bytes.
  EXPECT_EQ(ErrorNumberOf([&] { b.Append("bc"); }), com::kErrOverflow);
  EXPECT_EQ(ErrorNumberOf([&] { b.Insert(1, "bc"); }), com::kErrOverflow);
  EXPECT_EQ(ErrorNumberOf([&] { b.InitString("bc"); }), com::kErrOverflow);
  EXPECT_EQ(b.toString(), "a");
  EXPECT_EQ(b.Capacity(), 1);
}

}  // namespace
