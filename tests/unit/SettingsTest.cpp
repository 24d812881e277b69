// The settings file: read only when it is a small regular file holding a flat JSON object; anything
// else is one log line and the built-in settings. Overrides outlive a new read of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/ProfileDir.h"
#include "engine/core/Settings.h"
#include "tests/unit/PromoTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
 protected:
  SettingsFile() { settings.SetDefault("store_url", builtIn); }
  std::string Load() {
    log.Clear();
    settings.LoadFile(ProfileDir(dir.path), log);
    return settings.Get("store_url");
  }
  test::TempDir dir;
  LogSink log;
  const std::string builtIn = "https://store.example.com";
  Settings settings;
};

TEST_F(SettingsFile, AFileThatIsNotSettingsGivesTheBuiltInSettingsAndOneLine) {
  const std::string path = dir / Settings::kFileName;
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"nested 100000 deep", [&] { test::WriteFile(path, std::string(100000, '[') + std::string(100000, ']')); },
       "nested deeper than 16 levels"},
      {"a value nested deep", [&] { test::WriteFile(path, "{\"store_url\": " + std::string(40, '[') + std::string(40, ']') + "}"); },
       "nested deeper"},
      {"not JSON", [&] { test::WriteFile(path, "store_url=https://x"); }, "not JSON"},
      {"not an object", [&] { test::WriteFile(path, "[\"https://x\"]"); }, "is not a JSON object"},
      {"too long", [&] { test::WriteFile(path, "{\"store_url\": \"" + std::string(Settings::kMaxFileBytes, 'x') + "\"}"); },
       "longer than"},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", path); }, "symbolic link"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"a folder", [&] { fs::create_directories(path); }, "folder"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    test::WriteFile(path, "{\"store_url\": \"https://shop.example.org\"}");
    ASSERT_EQ(Load(), "https://shop.example.org");
    fs::remove_all(path);
    c.make();
    EXPECT_EQ(Load(), builtIn);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find(c.reason), std::string::npos) << log.lines()[0].text;
  }
  fs::remove_all(path);
  EXPECT_EQ(Load(), builtIn);  // no file at all is fine
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsFile, OverridesOutliveANewReadOfTheFile) {
  test::WriteFile(dir / Settings::kFileName, R"({"store_url": "https://file.example", "developer_name": "File",
                                               "installed_packages": ["a", "b"], "ad_test_mode": true})");
  settings.Set("developer_name", "Override");
  Load();
  EXPECT_EQ(settings.Get("store_url"), "https://file.example");
  EXPECT_EQ(settings.Get("developer_name"), "Override");
  EXPECT_EQ(settings.Get("installed_packages"), R"(["a","b"])");
  EXPECT_TRUE(settings.GetBool("ad_test_mode"));
  fs::remove(dir / Settings::kFileName);
  EXPECT_EQ(Load(), builtIn);
  EXPECT_EQ(settings.Get("developer_name"), "Override");
  EXPECT_FALSE(settings.GetBool("ad_test_mode"));
}

}  // namespace
}  // namespace qm
