// Addresses, file names made from outside text, and the file operations confined to the profile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/net/Address.h"
#include "engine/net/ProfileFiles.h"
#include "tests/unit/PromoTestSupport.h"

namespace qm {
namespace {

TEST(NetAddress, SchemesAndRelativeReferences) {
  // Schemes come back in lower case, so a caller can compare them with plain literals whatever
  // case the address used.
  EXPECT_EQ(AddressScheme("HTTPS://x/y"), "https");
  EXPECT_EQ(AddressScheme("market://details?id=a"), "market");
  // Without a scheme the result is empty, not an error; relative references like those resolved
  // below are of this kind.
  EXPECT_EQ(AddressScheme("banner.png?1"), "");
  EXPECT_EQ(AddressScheme("javascript:alert(1)"), "javascript");
  struct Case {
    const char *base, *ref, *resolved;
  } cases[] = {
      {"file:///opt/game/assets/promo/feed.json", "banner.png?1", "file:///opt/game/assets/promo/banner.png?1"},
      {"http://h:8/ad/1.json?v=2", "img/b.png", "http://h:8/ad/img/b.png"},
      {"http://h:8/ad/1.json", "/b.png?3", "http://h:8/b.png?3"},
      {"http://h:8", "b.png", "http://h:8/b.png"},
      {"http://h/ad/1.json", "https://cdn/b.png", "https://cdn/b.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveAddress(c.base, c.ref), c.resolved) << c.base << " + " << c.ref;
  // The '#' has to be escaped, since it would otherwise start a fragment and cut the path short;
  // the slashes stay as separators.
  EXPECT_EQ(FileAddress("/tmp/a b/c#d.png"), "file:///tmp/a%20b/c%23d.png");
  // The query is dropped before the file is named, while an escaped %23 comes back as a '#'
  // belonging to the name.
  EXPECT_EQ(FilePathOf("file:///tmp/a%20b/c%23d.png?3"), "/tmp/a b/c#d.png");
  EXPECT_EQ(FilePathOf("file://localhost/tmp/x"), "/tmp/x");
  // A file address naming another host has no local path, and neither has an address of another
  // scheme; both give an empty string.
  EXPECT_EQ(FilePathOf("file://other/tmp/x"), "");
  EXPECT_EQ(FilePathOf("http://h/x"), "");
}

TEST(NetSafeFileName, NeutralisesSeparatorsDotsControlsAndLength) {
  struct Case {
    // A std::string, not a char pointer, so that the case with an embedded NUL keeps all five of
    // its characters.
    std::string in, out;
  } cases[] = {
      {"banner", "banner"},
      {"..", "_."},
      {".hidden", "_hidden"},
      {"a/b\\c", "a_b_c"},
      {std::string("x\ny\0z", 5), "x_y_z"},
      {"", "_"},
      {"%2e%2e%2fetc", "_2e_2e_2fetc"},
  };
  // Percent signs are replaced rather than decoded, so "%2e%2e%2f" cannot turn into "../" later.
  // Only the leading dot of ".." changes, which is enough to stop it naming the parent folder, and
  // an empty input still yields a usable name.
  for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out);
  // The two names differ only in their 300th character, so merely cutting them to 80 would make
  // them the same file.
  std::string longA(300, 'a'), longB = std::string(299, 'a') + "b";
  EXPECT_EQ(SafeFileName(longA).size(), 80u);
  EXPECT_NE(SafeFileName(longA), SafeFileName(longB));
}

class NetFilesTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order: dir must stay ahead of env, which takes its
  // path, and env ahead of files.
  NetFilesTest() : env(dir.path), files(env) {}
  test::TempDir dir;
  // Stands for everything beyond the profile; tests put files here and check that they are
  // unharmed.
  test::TempDir outside;
  Environment env;
  ProfileFiles files;
};

TEST_F(NetFilesTest, RefusesPathsThatLeaveTheProfile) {
  test::WriteFile(outside / "secret.png", "s");
  ASSERT_EQ(::symlink(outside.path.c_str(), (dir / "link").c_str()), 0);
  // The secret file really exists, so the link and the absolute path to it are refused for leaving
  // the profile and not for want of a file.
  for (std::string rel : std::vector<std::string>{"../x.png", "a/../../x.png", "/etc/passwd", "", "link/secret.png",
                                                 outside.path + "/secret.png"}) {
    std::string error;
    EXPECT_EQ(files.AbsolutePath(rel), "") << rel;
    EXPECT_FALSE(files.WriteAllBytes(rel, {}, error)) << rel;
    EXPECT_FALSE(files.Delete(rel)) << rel;
    EXPECT_FALSE(files.Exists(rel)) << rel;
  }
  EXPECT_EQ(test::ReadFile(outside / "secret.png"), "s");
  // Refused deletions must leave no entry in the journal.
  EXPECT_TRUE(env.journal.lines().empty());
}

TEST_F(NetFilesTest, WritesThroughATemporaryFileListsDeletesAndKeepsTimes) {
  std::string error;
  const std::vector<unsigned char> bytes{1, 2, 3};
  ASSERT_TRUE(files.WriteAllBytes("banner-cache/a_1.png", bytes, error)) << error;
  // The second write is shorter than the first, so the check below also shows that no old bytes
  // remain after the new one.
  ASSERT_TRUE(files.WriteAllBytes("banner-cache/a_1.png", std::vector<unsigned char>{9}, error)) << error;
  ASSERT_TRUE(files.WriteAllBytes("banner-cache/sub/deep.png", bytes, error)) << error;
  EXPECT_EQ(test::ReadFile(dir / "banner-cache/a_1.png"), "\x09");
  // Only the files directly in the folder, and no temporary left behind.
  EXPECT_EQ(files.ListFiles("banner-cache"), std::vector<std::string>{"banner-cache/a_1.png"});

  auto when = std::chrono::system_clock::now() - std::chrono::hours(24 * 40);
  // Cut to whole seconds so that the time read back can be compared exactly, without relying on
  // finer precision being stored.
  when = std::chrono::time_point_cast<std::chrono::seconds>(when);
  ASSERT_TRUE(files.SetLastWriteTime("banner-cache/a_1.png", when, error)) << error;
  EXPECT_EQ(files.GetLastWriteTime("banner-cache/a_1.png"), when);
  EXPECT_FALSE(files.SetLastWriteTime("banner-cache/none.png", when, error));
  EXPECT_FALSE(error.empty());

  EXPECT_TRUE(files.Delete("banner-cache/a_1.png"));
  EXPECT_FALSE(files.Delete("banner-cache/a_1.png"));
  EXPECT_FALSE(files.Exists("banner-cache/a_1.png"));
  // Two deletions were asked for but only the one that removed a file is journalled.
  EXPECT_EQ(env.journal.lines(), std::vector<std::string>{"file-delete banner-cache/a_1.png"});
}

// Links anywhere along a path are refused, whatever they point at: a linked sub-folder (also one
// whose target is missing, or that points back inside), a linked file, a link where the temporary
// file of a write goes. Nothing outside the profile is read, written, touched or deleted.
TEST_F(NetFilesTest, NoOperationFollowsALinkOutOfTheProfile) {
  namespace fs = std::filesystem;
  test::WriteFile(outside / "secret.png", "s");
  fs::create_directories(dir / "banner-cache");
  fs::create_symlink(outside.path, dir / "banner-cache/linked");
  fs::create_symlink(outside / "missing", dir / "dangling");
  fs::create_symlink(dir / "banner-cache", dir / "inside");
  fs::create_symlink(outside / "secret.png", dir / "banner-cache/a_1.png");
  // A write to banner-cache/b_1.png goes through this temporary name, so following the link would
  // create made.png outside.
  fs::create_symlink(outside / "made.png", dir / "banner-cache/.b_1.png.tmp");
  const auto before = fs::last_write_time(outside / "secret.png");
  ProfileDir profile(dir.path);
  for (std::string rel : {"banner-cache/linked/secret.png", "banner-cache/linked/new.png", "dangling/new.png",
                          "inside/x.png", "banner-cache/a_1.png", "banner-cache/b_1.png"}) {
    SCOPED_TRACE(rel);
    std::string error, text;
    const std::vector<unsigned char> bytes{1};
    EXPECT_FALSE(files.Exists(rel));
    EXPECT_FALSE(profile.ReadFile(rel, 100, text, error));
    EXPECT_FALSE(files.SetLastWriteTime(rel, std::chrono::system_clock::now(), error));
    EXPECT_FALSE(files.GetLastWriteTime(rel));
    EXPECT_FALSE(files.Delete(rel));
    // Writing to a_1.png is left out because it succeeds, by replacing the link itself; that is
    // checked after the loop.
    if (rel != "banner-cache/a_1.png") {
      EXPECT_FALSE(files.WriteAllBytes(rel, bytes, error));
    }
  }
  EXPECT_EQ(files.AbsolutePath("banner-cache/linked/secret.png"), "");
  EXPECT_EQ(files.AbsolutePath("banner-cache/a_1.png"), "");
  // A write over a linked file replaces the link and leaves its target alone.
  std::string error;
  ASSERT_TRUE(files.WriteAllBytes("banner-cache/a_1.png", std::vector<unsigned char>{'n'}, error)) << error;
  EXPECT_FALSE(fs::is_symlink(dir / "banner-cache/a_1.png"));
  EXPECT_EQ(test::ReadFile(outside / "secret.png"), "s");
  EXPECT_EQ(fs::last_write_time(outside / "secret.png"), before);
  EXPECT_FALSE(fs::exists(outside / "made.png"));
  EXPECT_FALSE(fs::exists(outside / "missing"));
  // Neither the linked folder nor the link at the temporary name is listed; a_1.png is, having
  // become a regular file through the write above.
  EXPECT_EQ(files.ListFiles("banner-cache"), std::vector<std::string>{"banner-cache/a_1.png"});
  EXPECT_TRUE(files.ListFiles("banner-cache/linked").empty());
  // The profile directory itself may be a link.
  fs::create_symlink(dir.path, outside / "profile-link");
  // Depends on the earlier write too: a_1.png was still a link before it, and would not have
  // counted as a file.
  EXPECT_TRUE(ProfileDir(outside / "profile-link").IsFile("banner-cache/a_1.png"));
}

TEST_F(NetFilesTest, ReadsOnlyRegularFilesUpToTheirLimitAndNeverWaits) {
  namespace fs = std::filesystem;
  ProfileDir profile(dir.path);
  test::WriteFile(dir / "small.json", "{}");
  test::WriteFile(dir / "big.json", std::string(2000, ' '));
  ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);  // a reader would wait for ever
  fs::create_symlink("/dev/zero", dir / "endless.json");
  fs::create_directories(dir / "folder.json");
  std::string text, error;
  EXPECT_TRUE(profile.ReadFile("small.json", 1000, text, error)) << error;
  EXPECT_EQ(text, "{}");
  // Each name fails for its own reason: over the limit of 1000 bytes, a pipe, a link to a device
  // that never ends, a folder, a missing file, and a path leading out. The file that is too big is
  // refused, not cut short.
  for (const char* rel : {"big.json", "pipe.json", "endless.json", "folder.json", "none.json", "../x"}) {
    EXPECT_FALSE(profile.ReadFile(rel, 1000, text, error)) << rel;
    EXPECT_FALSE(error.empty()) << rel;
  }
}

// An Environment made without a directory has nowhere to keep files, so writes fail and listings
// are empty instead of falling back to some other folder.
TEST(NetFilesInMemory, AnInMemoryProfileHasNoFiles) {
  Environment env;
  ProfileFiles files(env);
  std::string error;
  EXPECT_FALSE(files.available());
  EXPECT_FALSE(files.WriteAllBytes("banner-cache/a.png", std::vector<unsigned char>{1}, error));
  EXPECT_TRUE(files.ListFiles("banner-cache").empty());
}

}  // namespace
}  // namespace qm
