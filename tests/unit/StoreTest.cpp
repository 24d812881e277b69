// The persistent store: values survive a hard kill, a damaged file is kept aside and a fresh store
// starts, keys are data (never SQL text).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/store/Store.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class StoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qm-store-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "store.db").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  int AsideCount() const {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind("store.db.corrupt-", 0) == 0;
    return n;
  }
  fs::path dir;
  std::string path;
  LogSink log;
};

TEST_F(StoreFile, IntegersAndTextsRoundTripAcrossReopen) {
  {
    Store s(path, &log);
    s.SetInt("Coins", -20);
    s.SetString("name", "Zarnok's \"best\" car");
    s.SetInt("Coins", 15);  // overwrite
    EXPECT_EQ(s.GetInt("missing", 10), 10);
  }
  Store s(path, &log);
  EXPECT_EQ(s.GetInt("Coins"), 15);
  EXPECT_EQ(s.GetString("name"), "Zarnok's \"best\" car");
  EXPECT_EQ(s.GetInt("name", 3), 3);  // a text read as an integer gives the fallback
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(StoreFile, AWriteIsOnDiskWhenTheCallReturns) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Store s(path, nullptr);
    s.SetInt("Coins", 4242);
    s.SetString("last", "written");
    ::kill(::getpid(), SIGKILL);  // no destructor, no close, no checkpoint
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  Store s(path, &log);
  EXPECT_EQ(s.GetInt("Coins"), 4242);
  EXPECT_EQ(s.GetString("last"), "written");
}

TEST_F(StoreFile, AFileThatIsNotADatabaseIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text", "this is not a database at all\n"},
      {"damaged header", std::string("SQLite format 3\0", 16) + std::string(4000, '\x7f')},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.Clear();
    { std::ofstream(path, std::ios::binary) << c.bytes; }
    Store s(path, &log);
    s.SetInt("Coins", 7);
    EXPECT_EQ(s.GetInt("Coins"), 7);
    EXPECT_EQ(AsideCount(), 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find("moved aside"), std::string::npos);
  }
}

TEST_F(StoreFile, KeysAreBoundNeverSpliced) {
  Store s(path, &log);
  const std::string hostile = "x'); DROP TABLE prefs; --";
  s.SetInt(hostile, 1);
  s.SetInt("Coins", 10);
  EXPECT_EQ(s.GetInt(hostile), 1);
  EXPECT_EQ(s.GetInt("Coins"), 10);
  s.DeleteKey(hostile);
  EXPECT_FALSE(s.HasKey(hostile));
  EXPECT_TRUE(s.HasKey("Coins"));
}

}  // namespace
}  // namespace qm
