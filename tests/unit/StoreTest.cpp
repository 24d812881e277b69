// The persistent store: values survive a hard kill, a damaged file is kept aside and a fresh store
// starts, a locked or unwritable store is left as it is and shown, keys are data (never SQL text).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/store/Store.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Runs the persistent store against real files in a temporary folder made afresh for each test, so
// that reopening, killing and damaging act on the disk. A test typically writes through one Store,
// lets its scope close it, changes the file or its surroundings, then opens the same path again
// and reads back. The log shows what an opening reported, and AsideCount tells whether the old
// file was kept under a new name.
class StoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs going on at the same time out of each other's
    // folders; a forked child uses the path already computed here, not its own id.
    dir = fs::temp_directory_path() / ("qm-store-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "store.db").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  int AsideCount() const {
    int n = 0;
    // rfind starting at 0 can match just at the beginning, so this is a prefix test; its bool adds
    // 0 or 1.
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
    // A std::string, since the second case carries a NUL as its 16th byte, where a C string would
    // end; with the 4000 filler bytes that file is 4016 bytes long.
    std::string bytes;
  } cases[] = {
      {"text", "this is not a database at all\n"},
      {"damaged header", std::string("SQLite format 3\0", 16) + std::string(4000, '\x7f')},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, or the second would count the first one's aside file too and see 2.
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
  // Pasted into quoted SQL, the quote and bracket would end the value and the rest would drop the
  // table; bound, it is a plain key that can be read and deleted.
  const std::string hostile = "x'); DROP TABLE prefs; --";
  s.SetInt(hostile, 1);
  s.SetInt("Coins", 10);
  EXPECT_EQ(s.GetInt(hostile), 1);
  EXPECT_EQ(s.GetInt("Coins"), 10);
  s.DeleteKey(hostile);
  EXPECT_FALSE(s.HasKey(hostile));
  EXPECT_TRUE(s.HasKey("Coins"));
}

TEST_F(StoreFile, ALockedStoreIsLeftAsItIsAndShownWithOneLine) {
  {
    Store s(path, &log);
    s.SetInt("Coins", 777);
  }
  std::string error;
  auto lock = StoreLock::Take(path, error);
  ASSERT_TRUE(lock) << error;
  // Another program's files beside the store must survive our start.
  { std::ofstream(path + "-wal", std::ios::app); }
  const auto walBefore = fs::last_write_time(path + "-wal");
  {
    Store s(path, &log);
    EXPECT_EQ(s.GetInt("Coins"), 777);
    EXPECT_NE(s.notKept().find("locked by another program"), std::string::npos);
    EXPECT_TRUE(s.SetInt("Coins", 1));  // play goes on, on the copy
    EXPECT_EQ(s.GetInt("Coins"), 1);
  }
  EXPECT_EQ(AsideCount(), 0);
  EXPECT_TRUE(fs::exists(path + "-wal"));
  EXPECT_EQ(fs::last_write_time(path + "-wal"), walBefore);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
  EXPECT_NE(log.lines()[0].text.find("changes made now will not be kept"), std::string::npos);
  lock.reset();
  Store s(path, &log);
  // 777 rather than 1: the write made under the lock went to the copy and was dropped with it.
  EXPECT_EQ(s.GetInt("Coins"), 777);
  EXPECT_TRUE(s.notKept().empty());
}

// The store of an unwritable profile is opened read-only: run in a child process, which drops root
// rights where the tests run as root (root writes whatever the permissions say).
TEST_F(StoreFile, AStoreThatCannotBeWrittenIsShownAndSaysChangesAreNotKept) {
  {
    Store s(path, &log);
    s.SetInt("Coins", 4242);
  }
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because a process that has given up root may no longer change it. Exit
    // code 10 tells the parent to skip.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(10);
    LogSink childLog;
    Store existing(path, &childLog);
    Store missing((dir / "other.db").string(), &childLog);
    // Checked by hand and passed on as the exit code, since a gtest failure recorded in the child
    // would not reach the parent. The size test stands before the indexing, so short-circuiting
    // guards both lines.
    bool ok = existing.GetInt("Coins") == 4242 && !existing.notKept().empty() && childLog.lines().size() == 2 &&
              childLog.lines()[0].text.find("cannot be written") != std::string::npos &&
              childLog.lines()[0].text.find("moved aside") == std::string::npos &&
              childLog.lines()[1].text.find("cannot create other.db") != std::string::npos;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Given back before the assertion and the skip below can leave the test; without write
  // permission on the folder, TearDown could not delete its contents unless run as root.
  fs::permissions(dir, fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "running as root without the right to drop it: no profile is unwritable";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(AsideCount(), 0);
  EXPECT_FALSE(fs::exists(dir / "other.db"));
  Store s(path, &log);
  EXPECT_EQ(s.GetInt("Coins"), 4242);
}

TEST_F(StoreFile, LinksAreNotFollowedAndFoldersAreMovedAside) {
  const fs::path outside = dir / "elsewhere.db";
  {
    Store s(outside.string(), &log);
    s.SetInt("Coins", 9);
  }
  fs::create_symlink(outside, path);
  {
    Store s(path, &log);
    EXPECT_FALSE(s.HasKey("Coins"));
    EXPECT_NE(s.notKept().find("store.db is a symbolic link"), std::string::npos);
    s.SetInt("Coins", 1);
  }
  EXPECT_TRUE(fs::is_symlink(path));
  // Read through the real path: still 9, so the 1 written above did not pass through the link.
  EXPECT_EQ(Store(outside.string(), nullptr).GetInt("Coins"), 9);
  fs::remove(path);
  fs::create_directories(path);
  log.Clear();
  Store s(path, &log);
  EXPECT_TRUE(s.SetInt("Coins", 3));
  EXPECT_TRUE(s.notKept().empty());
  EXPECT_EQ(AsideCount(), 1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find("moved aside"), std::string::npos);
}

TEST_F(StoreFile, IntegersBeyondThe32BitRangeReadAsItsEnds) {
  Store s(path, &log);
  // 1LL makes the shift 64 bits wide. The low 32 bits of 2^40 are zero, so plain truncation would
  // read back 0, not INT_MAX.
  s.SetInt("big", 1LL << 40);
  s.SetInt("small", -(1LL << 40));
  EXPECT_EQ(s.GetInt("big"), INT_MAX);
  EXPECT_EQ(s.GetInt("small"), INT_MIN);
}

}  // namespace
}  // namespace qm
