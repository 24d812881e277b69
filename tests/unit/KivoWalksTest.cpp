// The feed walks of the cross-promotion manager on small feeds: grouping and selection of the main
// banners (screen order, installed games and their re-run, this game, the stored rotation), the
// backscreen choice (installed games, duplicates, re-run), malformed feeds, the installed-package
// answers, image keys and cache file names.
#include <gtest/gtest.h>

#include <climits>

#include "app/FieldAccess.h"
#include "engine/packages/PackageLister.h"
#include "engine/store/Store.h"
#include "promo/Kivo_Manager.h"
#include "tests/unit/PromoTestSupport.h"

namespace qm {
namespace {

// Packages cuts this prefix off by length, so a non-empty link passed to it must begin with it;
// substr throws on one that is shorter.
const std::string kStore = "https://store.example.com/store/apps/details?id=";

// The digit of slotid is the screen and the letter after it tells the slots of one screen apart.
struct Slot {
  std::string slotid, package;
};

// A feed body whose slots link to kStore + package and show package + ".png?1".
std::string Feed(const std::vector<Slot>& slots) {
  // Starting from an explicit array makes an empty slot list come out as [] and not as null.
  nlohmann::json list = nlohmann::json::array();
  for (auto& s : slots)
    list.push_back({{"slotid", s.slotid}, {"adurl", kStore + s.package}, {"imgurl", s.package + ".png?1"}});
  return nlohmann::json{{"slots", list}}.dump();
}

// An empty link stays an empty entry, so a screen left without a banner remains visible at its own
// index.
std::vector<std::string> Packages(const std::vector<std::string>& links) {
  std::vector<std::string> out;
  for (auto& l : links) out.push_back(l.empty() ? "" : l.substr(kStore.size()));
  return out;
}

// Runs the manager's walks on feed text directly, with no fetch. The two helpers play the part of
// the fetches: read the feed, walk it, and repeat the walk at most once when it asks for that.
class KivoWalksTest : public ::testing::Test {
 protected:
  KivoWalksTest() : rt(env) {
    m = rt.CreateGameObject("Kivo_Manager")->AddComponent<Kivo_Manager>();
    m->Kivo_AdURL = m->Kivo_AdURL_Backscreen = "http://promo.test/ad/1.json";
    // With its flag off a screen still gets a banner, but the new rotation position is not stored;
    // the rotation test switches the first one off to show this.
    m->isAd1 = m->isAd2 = m->isAd3 = true;
  }

  // The main fetch's walks: grouping, the re-run when asked for, selection.
  KivoWalk MainWalks(const std::string& feed) {
    if (!m->ReadMainFeed(feed)) return KivoWalk::Malformed;
    // Both passes and the selection share these two lists, so whatever the first pass leaves in
    // them is what the next step starts from.
    std::vector<bool> flags;
    std::vector<Kivo_Grouping> groupings;
    KivoWalk walk = m->GroupMainSlots(flags, groupings);
    if (walk == KivoWalk::ReRun) {
      reRuns++;
      walk = m->GroupMainSlots(flags, groupings);
    }
    // A second request for a re-run is handed back to the test as it is, so the helper cannot
    // loop.
    if (walk != KivoWalk::Chosen) return walk;
    return m->SelectMainBanners(flags, groupings);
  }

  // The backscreen fetch's walk and its one re-run.
  KivoWalk BackscreenWalks(const std::string& feed) {
    if (!m->ReadBackscreenFeed(feed)) return KivoWalk::Malformed;
    // Unlike the main walk, this one is told through its argument that it is the re-run; the
    // banners found by the first pass stay in the manager's lists.
    KivoWalk walk = m->SelectBackscreenBanners(false);
    if (walk == KivoWalk::ReRun) {
      reRuns++;
      walk = m->SelectBackscreenBanners(true);
    }
    return walk;
  }

  // Counts lines that contain the text, one per line however often it occurs. A short text matches
  // widely: "1" also hits a line with 10 in it.
  int LogCount(const std::string& part) const {
    int n = 0;
    for (auto& l : env.log.lines()) n += l.text.find(part) != std::string::npos;
    return n;
  }

  // The declaration order matters: rt is constructed from env, so env has to come first and is
  // destroyed last.
  Environment env;
  Runtime rt;
  Kivo_Manager* m = nullptr;
  // Adds up over both kinds of walk within a test, so a check after two walks sees their sum.
  int reRuns = 0;
};

// The main feed is expected with its highest screen first and is reversed before grouping, so 3a,
// 2a, 1a fills the entries from screen 1 upwards with no re-run.
TEST_F(KivoWalksTest, ScreensListedHighestFirstGiveBannersInScreenOrder) {
  ASSERT_EQ(MainWalks(Feed({{"3a", "com.tervix.three"}, {"2a", "com.tervix.two"}, {"1a", "com.tervix.one"}})),
            KivoWalk::Chosen);
  EXPECT_EQ(Packages(m->Main_BannerURLs), (std::vector<std::string>{"com.tervix.one", "com.tervix.two", "com.tervix.three"}));
  EXPECT_EQ(m->Main_BannerImageURLs[0], "http://promo.test/ad/com.tervix.one.png?1");
  EXPECT_EQ(reRuns, 0);
}

// The first pass finds nothing to offer on screen 2 and asks for a re-run. The permission for
// installed games must stay with that screen: applied to the whole feed, it would let a1 into the
// rotation of screen 1.
TEST_F(KivoWalksTest, ScreenOfInstalledGamesIsReRunLettingInstalledGamesThroughOnlyThere) {
  m->InstalledApps = {"com.tervix.a1", "com.tervix.b1", "com.tervix.b2"};
  // After reversal: screen 1 = a1 (installed), a2; screen 2 = b1, b2 (both installed).
  ASSERT_EQ(MainWalks(Feed({{"2b", "com.tervix.b2"}, {"2a", "com.tervix.b1"}, {"1b", "com.tervix.a2"}, {"1a", "com.tervix.a1"}})),
            KivoWalk::Chosen);
  // One log line for screen 2 shows that the second pass found its games; a repeat would mean that
  // the re-run had not let them through.
  EXPECT_EQ(reRuns, 1);
  EXPECT_EQ(LogCount("All games in slot installed (Main) Screen ID: 2"), 1);
  EXPECT_EQ(LogCount("All games in slot installed (Main) Screen ID: 1"), 0);
  // Screen 1 still leaves out its installed game; screen 2 rotates over its two installed ones
  // (stored 0 -> position 1).
  EXPECT_EQ(Packages(m->Main_BannerURLs), (std::vector<std::string>{"com.tervix.a2", "com.tervix.b2"}));
}

// The main walk leaves this game out even on the re-run, while the backscreen walk has no such
// rule and accepts its link.
TEST_F(KivoWalksTest, ThisGameNeverBecomesAMainBannerButMayBeABackscreenBanner) {
  const std::string self = m->BundleID;
  // Screen 1 holds only this game: the re-run cannot help, so the walk stops there and screen 1
  // keeps an empty entry; screen 2 still gets its banner in its own place.
  ASSERT_EQ(MainWalks(Feed({{"2a", "com.tervix.two"}, {"1a", self}})), KivoWalk::Chosen);
  EXPECT_EQ(reRuns, 1);
  // Logged once by each pass, since the re-run admits installed games but not this one.
  EXPECT_EQ(LogCount("All games in slot installed (Main) Screen ID: 1"), 2);
  EXPECT_EQ(Packages(m->Main_BannerURLs), (std::vector<std::string>{"", "com.tervix.two"}));

  // With a limit of 1 the single slot is enough, so the outcome does not depend on a re-run.
  m->Backscreen_AdLimit = 1;
  ASSERT_EQ(BackscreenWalks(Feed({{"1a", self}})), KivoWalk::Chosen);
  EXPECT_EQ(Packages(m->Backscreen_BannerURLs), std::vector<std::string>{self});
}

// The next position is the stored one plus 1, or 0 when that falls outside the slots. Stored 0 of
// 3 gives 1, stored 2 of 3 wraps to 0, and -7 and INT_MAX both come out as 0, so a damaged setting
// cannot pick a slot that does not exist.
TEST_F(KivoWalksTest, StoredRotationPicksTheNextEligibleSlot) {
  struct Case {
    int stored;
    int slots;
    bool isAd;
    int pickedPosition;
    // It equals the picked position except in the case with isAd off, where position 1 is shown
    // but the stored 0 remains.
    int storedAfter;
  } cases[] = {
      {0, 3, true, 1, 1}, {2, 3, true, 0, 0}, {0, 1, true, 0, 0}, {4, 1, true, 0, 0},
      {0, 3, false, 1, 0}, {-7, 3, true, 0, 0}, {INT_MAX, 3, true, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case expects a list of exactly one banner, so the previous case's result is removed
    // first.
    m->Main_BannerURLs.clear();
    m->Main_BannerImageURLs.clear();
    m->isAd1 = c.isAd;
    // The key counts screens from 0, so the one ending in 0 belongs to screen 1 and pairs with
    // isAd1.
    PlayerPrefs::SetInt("Kivo_ADSlot_0", c.stored);
    std::vector<Slot> slots;
    // Slots are written last to first because the walk reverses them: for three slots the feed
    // reads 1c, 1b, 1a and g0 ends up at position 0.
    for (int p = c.slots - 1; p >= 0; --p) {
      std::string slotid(1, '1');
      slotid += static_cast<char>('a' + p);
      slots.push_back({slotid, "com.tervix.g" + std::to_string(p)});
    }
    ASSERT_EQ(MainWalks(Feed(slots)), KivoWalk::Chosen);
    EXPECT_EQ(Packages(m->Main_BannerURLs), std::vector<std::string>{"com.tervix.g" + std::to_string(c.pickedPosition)})
        << "stored " << c.stored << ", " << c.slots << " slots";
    EXPECT_EQ(PlayerPrefs::GetInt("Kivo_ADSlot_0"), c.storedAfter) << "stored " << c.stored;
  }
}

// The first walk finds a and b, which is below the limit, so the second admits installed games and
// puts c and d behind them. A game is recognised by its package, without what follows the &, so
// the third slot adds nothing in either walk.
TEST_F(KivoWalksTest, BackscreenReRunAddsInstalledGamesBehindAndKeepsEachGameOnce) {
  m->InstalledApps = {"com.ombrelo.c", "com.ombrelo.d"};
  ASSERT_EQ(BackscreenWalks(Feed({{"1a", "com.ombrelo.a"},
                                  {"1b", "com.ombrelo.b"},
                                  {"1c", "com.ombrelo.a&ref=promo"},  // the same game again
                                  {"1d", "com.ombrelo.c"},
                                  {"1e", "com.ombrelo.d"}})),
            KivoWalk::Chosen);
  EXPECT_EQ(reRuns, 1);
  // The feed's own order is kept here, with no reversal as in the main walk.
  EXPECT_EQ(Packages(m->Backscreen_BannerURLs),
            (std::vector<std::string>{"com.ombrelo.a", "com.ombrelo.b", "com.ombrelo.c", "com.ombrelo.d"}));
  // The screen number of every slot is logged, on the first walk and on the re-run.
  EXPECT_EQ(LogCount("1"), 10);
}

// Too few games lead to one re-run and no more. When that finds nothing new the walk still reports
// Chosen, so a short feed shows its two banners and is not treated as an error.
TEST_F(KivoWalksTest, BackscreenWithTooFewGamesGoesOnWithWhatItHas) {
  ASSERT_EQ(BackscreenWalks(Feed({{"1a", "com.ombrelo.a"}, {"1b", "com.ombrelo.b"}})), KivoWalk::Chosen);
  EXPECT_EQ(reRuns, 1);
  EXPECT_EQ(m->Backscreen_BannerURLs.size(), 2u);
  // The order after shuffling is not fixed, so the checks hold for either one: the size stays 2
  // and an image still belongs to the link at its index.
  m->ShuffleBackscreenBanners();
  ASSERT_EQ(m->Backscreen_BannerURLs.size(), 2u);
  // The image list moves with the links.
  for (size_t i = 0; i < 2; ++i)
    EXPECT_NE(m->Backscreen_BannerImageURLs[i].find(Packages(m->Backscreen_BannerURLs)[i] + ".png"), std::string::npos);
}

// A feed without slots is well formed. It must end as Chosen with empty lists and not as
// Malformed, which is kept for feeds that cannot be read.
TEST_F(KivoWalksTest, EmptySlotsChooseNothing) {
  EXPECT_EQ(MainWalks(R"({"slots": []})"), KivoWalk::Chosen);
  EXPECT_TRUE(m->Main_BannerURLs.empty());
  m->Backscreen_AdLimit = 0;
  EXPECT_EQ(BackscreenWalks(R"({"slots": []})"), KivoWalk::Chosen);
}

TEST_F(KivoWalksTest, MalformedFeedsStopTheRunWithALogLine) {
  const std::string ok = R"({"slotid":"1a","adurl":"x?id=com.a","imgurl":"a.png"})";
  struct Case {
    std::string feed;
    // The main walk is stricter because it builds groups from screen numbers: screen 0, a
    // descending order after the reversal and a gap such as 1 then 3 fail there, yet pass the
    // backscreen walk. A slotid without its letter or with a non-digit in front fails both.
    bool mainFails, backscreenFails;
  } cases[] = {
      {"not json at all", true, true},
      {"[1,2,3]", true, true},
      {R"({"slots": {"a": 1}})", true, true},
      {R"({"slots": [{"slotid":"1a","imgurl":"a.png"}]})", true, true},
      {R"({"slots": [{"slotid":"1a","adurl":"x","imgurl":null}]})", true, true},
      {R"({"slots": [{"slotid":"1","adurl":"x","imgurl":"a"}]})", true, true},
      {R"({"slots": [{"slotid":"xa","adurl":"x","imgurl":"a"}]})", true, true},
      {R"({"slots": [{"slotid":"0a","adurl":"x","imgurl":"a"}]})", true, false},
      {R"({"slots": [{"slotid":"\u00e9a","adurl":"x","imgurl":"a"}]})", true, true},
      {R"({"slots": [7]})", true, true},
      // Screen 1 listed first means screen 2 comes first after the reversal; a skipped screen.
      {R"({"slots": [{"slotid":"1a","adurl":"x","imgurl":"a"}, {"slotid":"2a","adurl":"y","imgurl":"b"}]})", true, false},
      {R"({"slots": [{"slotid":"3a","adurl":"x","imgurl":"a"}, )" + ok + "]}", true, false},
  };
  for (const Case& c : cases) {
    // Both parsed feeds and both link lists are reset, so a case cannot pass on what an earlier
    // feed left behind.
    m->MainRootNode = nullptr;
    m->BackscreenRootNode = nullptr;
    m->Main_BannerURLs.clear();
    m->Backscreen_BannerURLs.clear();
    // A limit of 0 keeps the number of games out of the result; the cases are about the form of
    // the feed.
    m->Backscreen_AdLimit = 0;
    // Taken before both walks, so a line written by either of them satisfies the check below.
    const uint64_t before = env.log.written();
    EXPECT_EQ(MainWalks(c.feed) == KivoWalk::Malformed, c.mainFails) << c.feed;
    EXPECT_EQ(BackscreenWalks(c.feed) == KivoWalk::Malformed, c.backscreenFails) << c.feed;
    if (c.mainFails) {
      EXPECT_GT(env.log.written(), before) << c.feed;
    }
  }
}

// A feed is bounded before it is parsed, and so is the inspection of a parsed one: a feed nested
// deep (200 KB can hold 100,000 levels) is refused with one line per kind, and the dump of a large
// feed stops at its limit.
TEST_F(KivoWalksTest, DeepFeedsAreRefusedAndTheInspectionOfALargeOneIsBounded) {
  // The brackets are balanced and the text is valid JSON, so the nesting depth is the one reason
  // to refuse it.
  const std::string deep = R"({"slots": [{"slotid": "1a", "adurl": "x", "imgurl": "a", "more": )" +
                           std::string(100000, '[') + std::string(100000, ']') + "}]}";
  EXPECT_EQ(MainWalks(deep), KivoWalk::Malformed);
  EXPECT_EQ(BackscreenWalks(deep), KivoWalk::Malformed);
  EXPECT_EQ(LogCount("nested deeper than 32 levels"), 2);
  // A refused feed must not leave a partly built tree in the manager.
  EXPECT_TRUE(m->MainRootNode.is_null());

  std::vector<Slot> slots;
  // The slots share one screen and have different packages, which makes a flat but long feed:
  // accepted by both walks, yet far longer as text than the dump may show.
  for (int i = 0; i < 5000; ++i) slots.push_back({"1a", "com.ombrelo.game" + std::to_string(i)});
  ASSERT_EQ(MainWalks(Feed(slots)), KivoWalk::Chosen);
  ASSERT_EQ(BackscreenWalks(Feed(slots)), KivoWalk::Chosen);
  nlohmann::json fields = DumpFields(m);
  for (const char* node : {"MainRootNode", "BackscreenRootNode"}) {
    const std::string shown = fields[node].get<std::string>();
    // The limit is 16384 characters of content, plus the three dots that mark the cut.
    EXPECT_LE(shown.size(), (16u << 10) + 3) << node;
    EXPECT_EQ(shown.substr(0, 11), R"({"slots":[{)") << node;
    EXPECT_EQ(shown.substr(shown.size() - 3), "...") << node;
  }
}

// A number is taken as its text, so slotid 11 reads as "11": screen 1, followed by a second
// character that need not be a letter. An unknown member such as extra is ignored.
TEST_F(KivoWalksTest, SlotMembersAreReadAsText) {
  ASSERT_EQ(MainWalks(R"({"slots": [{"slotid": 11, "adurl": "x?id=com.a", "imgurl": "a.png?2", "extra": [1]}]})"),
            KivoWalk::Chosen);
  EXPECT_EQ(m->Main_BannerURLs, std::vector<std::string>{"x?id=com.a"});
}

// Answer and the parser fit together: Answer puts a comma after each name it keeps, and the parser
// drops the last character without looking at it. Text lacking that comma loses a letter, so
// com.ombrelo.b becomes com.ombrelo. with its final b gone.
TEST(KivoPackages, AnswersAndTheirParsing) {
  EXPECT_EQ(PackageLister::Answer("com.ombrelo.a, com.tervix.b,com.ombrelo.c,,", "com.ombrelo."),
            "com.ombrelo.a,com.ombrelo.c,");
  // The prefix is compared with case, so a capital O is enough to leave a package out.
  EXPECT_EQ(PackageLister::Answer("com.Ombrelo.a", "com.ombrelo."), "");
  EXPECT_EQ(PackageLister::Answer("", "com.ombrelo."), "");
  struct Case {
    std::string answer;
    std::vector<std::string> names;
  } cases[] = {
      {"com.ombrelo.a,com.ombrelo.b,", {"com.ombrelo.a", "com.ombrelo.b"}},
      {"com.ombrelo.a,com.ombrelo.b", {"com.ombrelo.a", "com.ombrelo."}},  // the last character always goes
      {"  com.ombrelo.a , , com.ombrelo.b,\n", {"com.ombrelo.a", "com.ombrelo.b"}},
      {",", {}},
      {"   ", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Kivo_Manager::ParseInstalledPackages(c.answer), c.names) << c.answer;
}

// The setting has no trailing comma, yet the final b survives, because the text passes through
// Answer before it is parsed.
TEST_F(KivoWalksTest, InstalledAppsComeFromBothPrefixes) {
  m->CaptureDebugLog = true;
  env.settings.Set("installed_packages", "com.ombrelo.a,com.ombrelo.b");
  m->UpdateInstalledPackages();
  EXPECT_EQ(m->InstalledApps, (std::vector<std::string>{"com.ombrelo.a", "com.ombrelo.b"}));
  env.settings.Set("installed_packages", "com.tervix.z, org.other.app");
  // A new answer replaces the list and is not added to it: the two ombrelo games of the first
  // update are gone, and an answer with no matching package empties it.
  m->UpdateInstalledPackages();
  EXPECT_EQ(m->InstalledApps, std::vector<std::string>{"com.tervix.z"});
  env.settings.Set("installed_packages", "org.other.app");
  m->UpdateInstalledPackages();
  EXPECT_TRUE(m->InstalledApps.empty());
  EXPECT_EQ(m->DebugMessages.back(), "Installed package list was null or empty!");
  EXPECT_EQ(test::CountLines(m->DebugMessages, "Updating Installed packages!"), 3);
}

// The stamp is the whole number after the first question mark: 5?9 gives 5, while text or a number
// too large for int gives 0. The address keeps its characters as they are; cleaning applies to the
// file name, which must stay inside the cache folder.
TEST(KivoImageKeys, AddressStampAndCacheFileName) {
  struct Case {
    std::string imgurl, address;
    int stamp;
    // The name is what follows the last slash or backslash, with the stamp put before the
    // extension, so a new stamp means a new file. Percent signs, control characters and a leading
    // dot become underscores: .hidden.png with stamp 1 is _hidden_1.png.
    std::string file;
  } cases[] = {
      {"http://h/img/banner.png?17", "http://h/img/banner.png", 17, "banner_17.png"},
      {"http://h/img/banner.png", "http://h/img/banner.png", 0, "banner_0.png"},
      {"http://h/banner.png?abc", "http://h/banner.png", 0, "banner_0.png"},
      {"http://h/banner.png?5?9", "http://h/banner.png", 5, "banner_5.png"},
      {"http://h/banner.png?-3", "http://h/banner.png", -3, "banner_-3.png"},
      {"http://h/banner.png?99999999999", "http://h/banner.png", 0, "banner_0.png"},
      {"http://h/noext?2", "http://h/noext", 2, "noext_2"},
      {"http://h/..?1", "http://h/..", 1, "__1"},
      {"http://h/a\\..\\..\\evil.png?1", "http://h/a\\..\\..\\evil.png", 1, "evil_1.png"},
      {"http://h/%2e%2e%2f%2e%2e%2fevil.png?1", "http://h/%2e%2e%2f%2e%2e%2fevil.png", 1, "_2e_2e_2f_2e_2e_2fevil_1.png"},
      {"http://h/.hidden.png?1", "http://h/.hidden.png", 1, "_hidden_1.png"},
      {"http://h/b\nad.p\tng?1", "http://h/b\nad.p\tng", 1, "b_ad_1.p_ng"},
  };
  for (const Case& c : cases) {
    Kivo_Manager::ImageKey key = Kivo_Manager::SplitImageURL(c.imgurl);
    EXPECT_EQ(key.address, c.address) << c.imgurl;
    EXPECT_EQ(key.stamp, c.stamp) << c.imgurl;
    Kivo_Manager::CacheFile file = Kivo_Manager::CacheFileFor(key.address, key.stamp);
    EXPECT_EQ(file.fileName, c.file) << c.imgurl;
    EXPECT_EQ(file.relativePath, "banner-cache/" + c.file);
  }
  // A very long name is cut to at most 100 characters, stamp and extension included, to keep it
  // usable as a file name.
  auto longName = Kivo_Manager::CacheFileFor("http://h/" + std::string(500, 'n') + ".png", 1);
  EXPECT_LE(longName.fileName.size(), 100u);
  EXPECT_EQ(longName.fileName.find('/'), std::string::npos);
}

// Banner indices count from 1, so 1 reads the first entry; 0, negative values and anything past
// the end answer with an empty string or a null texture and do not read the list.
TEST_F(KivoWalksTest, AccessorsAnswerNothingOutsideTheLists) {
  m->Main_BannerURLs = {"https://a"};
  m->CaptureDebugLog = true;
  EXPECT_EQ(m->GetAdURL(1, false), "https://a");
  EXPECT_EQ(m->GetAdURL(2, false), "");
  EXPECT_EQ(m->GetAdURL(0, true), "");
  EXPECT_EQ(m->GetAdTexture(1, false), nullptr);
  EXPECT_EQ(m->GetAdTexture(-1, true), nullptr);
  EXPECT_EQ(LogCount("GetAdTexture requested! bannerIndex:-1, isBackscreen:True"), 1);
  EXPECT_EQ(LogCount("COUNT IS>>>>>>>>>>>>>>0"), 2);
  EXPECT_EQ(LogCount("BannerIndex>>>>>>>>>>>2"), 1);
  EXPECT_EQ(m->DebugMessages[0], "GetAdURL requested! bannerIndex:1, isBackscreen:False");
  EXPECT_EQ(m->DebugMessages[1], "GetAdURL return URL: https://a");
}

// A texture list is written by the names its entries read as: the textures the manager holds, by
// name or image address; a name it does not hold changes nothing.
TEST_F(KivoWalksTest, TextureListsAreWrittenByTheNamesTheirTexturesReadAs) {
  auto image = std::make_shared<Texture>();
  image->name = "a_1.png";
  // The cache holds the texture under its address and stamp, which is why the table can refer to
  // it by the name a_1.png as well as by the address.
  m->SetCachedTexture("http://h/a.png", 1, image);
  // Returns ok or the error text. The flag starts as false, so a path that leads to no field also
  // counts as a failed write.
  auto write = [&](const std::string& path, const std::string& value) {
    std::string error;
    bool wrote = false;
    WithField(m, path, [&](const FieldHandle& h) { wrote = WriteValue(h, value, nullptr, error); }, error);
    return wrote ? "ok" : error;
  };
  auto read = [&](const std::string& path) {
    std::string error, got;
    WithField(m, path, [&](const FieldHandle& h) { got = FormatEntries(h); }, error);
    return got;
  };
  // The rows build on each other. The third fails at entry 1 and must leave the list as the second
  // row made it, including entry 0, whose new value null was valid: a list is written whole or not
  // at all.
  struct Case {
    const char *path, *value, *result, *reads;
  } cases[] = {
      {"Main_BannerTextures", "[placeholder;null;a_1.png]", "ok", "[placeholder;null;a_1.png]"},
      {"Main_BannerTextures[1]", "http://h/a.png", "ok", "[placeholder;a_1.png;a_1.png]"},
      {"Main_BannerTextures", "[null;b_1.png]", "entry 1: no texture named b_1.png", "[placeholder;a_1.png;a_1.png]"},
      {"Backscreen_BannerTextures", "[a_1.png]", "ok", "[a_1.png]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write(c.path, c.value), c.result) << c.path << " " << c.value;
    // Cuts an index such as [1] off the path so that the whole list is read back, which also shows
    // that the neighbouring entries did not change. Without a bracket find gives npos and the path
    // stays whole.
    const std::string list = std::string(c.path).substr(0, std::string(c.path).find('['));
    EXPECT_EQ(read(list), c.reads) << c.path << " " << c.value;
  }
  // Compares the pointers, so a second texture that merely carries the same name would not pass.
  EXPECT_EQ(m->Main_BannerTextures[1], image);
}

}  // namespace
}  // namespace qm
