#include <gtest/gtest.h>

#include "common/common_main.h"
#include "engine/gdi_plus.h"
#include "platform/image/decode.h"
#include "platform/image/jpeg_encode.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

class GdiPlusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = korm::CreateCommonMain(base.path(), "App", base.path());
    ctx->g_UnAttendedExecution = true;
  }
  std::string Picture(const std::string& name, int width, int height) {
    const std::string path = base / name;
    img::SaveJpegFile(img::Bitmap::Create(width, height, 3, 200), path, 90);
    return path;
  }
  TempDir base;
  korm::CommonMainRef ctx;
  brivo::clsGDIPlus gdi;
};

TEST_F(GdiPlusTest, ThumbnailKeepsTheAspect) {
  struct Case {
    int width, height, maxSize, expectedWidth, expectedHeight;
  };
  const Case cases[] = {{400, 300, 50, 50, 38}, {300, 400, 50, 38, 50}, {100, 100, 50, 50, 50},
                        {400, 260, 50, 50, 32}, {20, 10, 50, 50, 25}};
  for (const auto& c : cases) {
    const std::string source = Picture("in.jpg", c.width, c.height);
    ASSERT_TRUE(gdi.GenThumbnailImage(source, base / "thumb.jpg", c.maxSize)) << c.width << "x" << c.height;
    const img::Bitmap thumb = img::LoadImageFile(base / "thumb.jpg");
    EXPECT_EQ(thumb.width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(thumb.height, c.expectedHeight) << c.width << "x" << c.height;
  }
}

TEST_F(GdiPlusTest, GenJpgReplacesTheTarget) {
  const std::string source = Picture("in.jpg", 64, 48);
  testsupport::TempDir other;
  const std::string target = other.Write("out.jpg", "old");
  ASSERT_TRUE(gdi.GenJPG(source, target, 50));
  const img::Bitmap out = img::LoadImageFile(target);
  EXPECT_EQ(out.width, 64);
  EXPECT_EQ(out.height, 48);
}

TEST_F(GdiPlusTest, FailuresAreLoggedAndAnsweredFalse) {
  const std::string notAPicture = base.Write("bad.jpg", "not a picture");
  EXPECT_FALSE(gdi.GenJPG(notAPicture, base / "x.jpg"));
  EXPECT_FALSE(gdi.GenThumbnailImage(notAPicture, base / "y.jpg", 50));
  EXPECT_FALSE(gdi.GenThumbnailImage(Picture("ok.jpg", 10, 10), base / "z.jpg", 0));
  EXPECT_FALSE(gdi.GenJPG(Picture("ok2.jpg", 10, 10), base / "missing/dir/x.jpg"));
  const std::string log = testsupport::ReadRunLog(base.path(), "BrivoServer");
  for (const char* message : {"clsGDIPlus.GenJPG: GdipCreateBitmapFromFile Failed! \r\n",
                              "clsGDIPlus.GenThumbnailImage: GdipCreateBitmapFromFile Failed! \r\n",
                              "clsGDIPlus.GenThumbnailImage: GdipGetImageThumbnail Failed! \r\n",
                              "clsGDIPlus.GenJPG: GdipSaveImageToFile Failed! \r\n"}) {
    EXPECT_NE(log.find(message), std::string::npos) << message << "\nin:\n" << log;
  }
}

}  // namespace
