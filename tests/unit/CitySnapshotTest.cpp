// The world snapshot: what it refuses to write, and the picture it writes.
#include <gtest/gtest.h>

#include <filesystem>

// A private copy of the decoder, so this test does not depend on where the engine keeps its own.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "app/App.h"
#include "app/RunnerExtensions.h"
#include "tests/unit/CityWorld.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qm-snapshot-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  LayerNamesRestorer restoreLayers;
  std::string In(const std::string& name) const { return (dir / name).string(); }
  bool LoggedError(App& app, const std::string& text) const {
    for (const LogLine& l : app.env().log.lines())
      if (l.level == LogLevel::Error && l.text.find(text) != std::string::npos) return true;
    return false;
  }
  fs::path dir;
};

TEST_F(Snapshot, RefusesAnythingButAPngFile) {
  App app(AppOptions{});
  app.Launch();
  fs::create_directories(dir / "folder.png");
  const std::string refused[] = {In("shot.txt"), In("shot"), In("shot.png.sh"), In(".png"), "", In("folder.png")};
  for (const std::string& file : refused) {
    std::string error;
    EXPECT_FALSE(SnapshotCommand(app, file, error)) << file;
    EXPECT_NE(error.find("refusing"), std::string::npos) << error;
    EXPECT_TRUE(LoggedError(app, error)) << file;
  }
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 0);
}

TEST_F(Snapshot, FailsCleanlyWhenItCannotWrite) {
  App app(AppOptions{});
  std::string error;
  EXPECT_FALSE(SnapshotCommand(app, In("early.png"), error));
  EXPECT_NE(error.find("not running"), std::string::npos);
  app.Launch();
  EXPECT_FALSE(SnapshotCommand(app, In("no/such/folder/shot.png"), error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(In("no")));
}

TEST_F(Snapshot, WritesTheCityAsAPicture) {
  App app(AppOptions{});
  app.Launch();
  app.runtime()->LoadScene(1);
  app.Frame();
  std::string error;
  ASSERT_TRUE(SnapshotCommand(app, In("city.PNG"), error)) << error;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(In("city.PNG").c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(h, 1024);
  EXPECT_GT(w, h);  // the map and the legend beside it
  // The map is not blank: grass and water each cover a good part of it.
  int bluish = 0, greenish = 0;
  for (int i = 0; i < 1024 * h; ++i) {
    int y = i / 1024, x = i % 1024;
    const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 4;
    bluish += p[2] > p[0] + 60;
    greenish += p[1] > p[0] + 20 && p[1] > p[2] + 40;
  }
  stbi_image_free(px);
  EXPECT_GT(bluish, 1024 * 40);
  EXPECT_GT(greenish, 1024 * 100);
  EXPECT_FALSE(fs::exists(In("city.PNG.tmp")));
}

}  // namespace
}  // namespace qm
