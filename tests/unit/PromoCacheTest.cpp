// The cross-promotion manager end to end against a real HTTP server on loopback: downloads on the
// first start, files on the next, version stamps, caching switched off, unreadable files, the 30-day
// sweep, included screens, resets, the banner views, and bad answers of every kind.
#include <gtest/gtest.h>

#include "engine/net/Address.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/UI.h"
#include "promo/Kivo_Handler.h"
#include "promo/Kivo_Manager.h"
#include "tests/unit/NetTestServer.h"
#include "tests/unit/PromoTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::TestHttpServer;
using namespace std::chrono_literals;

const std::string kStore = "https://store.example.com/store/apps/details?id=";

// The profile directory, the server and the environment last for the whole test, while Launch()
// replaces the runtime and the manager. That is how one test plays several starts of the
// application: cached files and the server's hit counts carry over from start to start.
class PromoCacheTest : public ::testing::Test {
 protected:
  PromoCacheTest() : env(dir.path), png(test::SamplePng()) {
    for (std::string name : {"m1", "m2", "m3", "m4", "b1", "b2", "b3"}) server.Set("/img/" + name + ".png", png);
    // The slots are listed last first, yet the tests find m1 at index 0: the number in the slot id
    // decides a main banner's place, not its position in the feed. Letters under one number are
    // alternatives for that place. In the back feed, 1a, 1b and 1c each give a banner of their
    // own.
    SetMainFeed({{"3a", "m3"}, {"2a", "m2"}, {"1a", "m1"}});
    SetBackFeed({{"1a", "b1"}, {"1b", "b2"}, {"1c", "b3"}});
  }

  struct Slot {
    std::string slotid, game;
    // Goes after the "?" of the image address and ends up in the cached file's name: m1 with stamp
    // 1 is stored as m1_1.png.
    std::string stamp = "1";
    std::string imgurl = "";  // overrides the image address
  };
  std::string Feed(const std::vector<Slot>& slots) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& s : slots) {
      // Game m1 with stamp 2 gives /img/m1.png?2 on the test server. An address in imgurl is used
      // as it stands, so the stamp field then has no effect and the test writes its own "?1".
      std::string img = s.imgurl.empty() ? server.Url("/img/" + s.game + ".png?" + s.stamp) : s.imgurl;
      list.push_back({{"slotid", s.slotid}, {"adurl", kStore + "com.ombrelo." + s.game}, {"imgurl", img}});
    }
    return nlohmann::json{{"slots", list}}.dump();
  }
  // Changes only what the server answers from now on. A manager that already has its feed does not
  // ask again, so a test calls this before Launch().
  void SetMainFeed(const std::vector<Slot>& slots) { server.Set("/ad/1.json", Feed(slots)); }
  void SetBackFeed(const std::vector<Slot>& slots) { server.Set("/ad/back.json", Feed(slots)); }

  // Starts the application afresh over the same profile: the manager with both feeds at the server.
  void Launch(const std::function<void(Kivo_Manager&)>& configure = {}) {
    // The runtime owns the manager, so the pointer is dropped before the reset destroys what it
    // points to.
    m = nullptr;
    rt.reset();
    // Log() and Journal() therefore count from the latest start only, whereas server.Hits() adds
    // up over all starts of the test.
    env.log.Clear();
    env.journal.Clear();
    rt = std::make_unique<Runtime>(env);
    m = rt->CreateGameObject("Kivo_Manager")->AddComponent<Kivo_Manager>();
    m->CaptureDebugLog = true;
    m->Kivo_AdURL = server.Url("/ad/1.json");
    m->Kivo_AdURL_Backscreen = server.Url("/ad/back.json");
    m->isAd1 = m->isAd2 = m->isAd3 = true;
    // No frame has run yet, so the settings above and those made by `configure` are in place
    // before the manager's first frame. A test may also change the request limits between Launch()
    // and its first frame.
    if (configure) configure(*m);
  }
  bool BothReady(double seconds = 10) {
    // RunUntil also waits until the runtime is no longer busy, so the hit counts and files checked
    // afterwards are final.
    return test::RunUntil(*rt, [&] { return m->Main_KivoReady() && m->Backscreen_KivoReady(); }, seconds);
  }
  std::string Cache(const std::string& file) const { return dir / ("banner-cache/" + file); }
  // Counts lines that contain `part`, so a short text also matches its longer variants. The
  // messages belong to the manager and start empty with each Launch(); they are there because
  // Launch() turns CaptureDebugLog on.
  int Hook(const std::string& part) const { return test::CountLines(m->DebugMessages, part); }
  int Journal(const std::string& part) const { return test::CountLines(env.journal.lines(), part); }
  int Log(const std::string& part) const {
    int n = 0;
    for (auto& l : env.log.lines()) n += l.text.find(part) != std::string::npos;
    return n;
  }
  void Age(const std::string& file, std::chrono::hours age) {
    std::string error;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(ProfileFiles(env).SetLastWriteTime("banner-cache/" + file, std::chrono::system_clock::now() - age, error));
  }
  // The result is dereferenced unchecked, so the file must exist.
  CalendarTime Written(const std::string& file) { return *ProfileFiles(env).GetLastWriteTime("banner-cache/" + file); }

  // The order of these members matters: env is constructed from dir.path, and rt is destroyed
  // before the environment, the server and the directory it works with.
  test::TempDir dir;
  TestHttpServer server;
  Environment env;
  std::string png;
  std::unique_ptr<Runtime> rt;
  Kivo_Manager* m = nullptr;
};

TEST_F(PromoCacheTest, FirstStartDownloadsAndTheNextStartReadsEveryImageFromItsFile) {
  Launch();
  ASSERT_TRUE(BothReady());
  for (std::string g : {"m1", "m2", "m3", "b1", "b2", "b3"}) {
    EXPECT_EQ(server.Hits("/img/" + g + ".png"), 1) << g;
    EXPECT_EQ(test::ReadFile(Cache(g + "_1.png")), png) << g;
  }
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(m->Main_BannerTextures.size(), 3u);
  EXPECT_EQ(m->Main_BannerTextures[0]->name, "m1_1.png");
  EXPECT_EQ(m->Main_BannerTextures[2]->width, 240);
  EXPECT_EQ(m->Backscreen_BannerTextures.size(), 3u);
  EXPECT_EQ(Hook("Kivo Image (Main) WritingAllBytes!"), 3);
  EXPECT_EQ(Hook("Kivo Image (Backscreen) WritingAllBytes!"), 3);
  EXPECT_EQ(Log("test>>>>>>3"), 1);

  // Ten days is short of the 30-day sweep, so the files survive, but long enough for a refreshed
  // write time to stand out in the check against the last hour.
  for (std::string g : {"m1", "m2", "m3", "b1", "b2", "b3"}) Age(g + "_1.png", 24h * 10);
  Launch();
  ASSERT_TRUE(BothReady());
  // One request per start: the feed itself is always fetched again, while each image stays at the
  // single hit of the first start.
  EXPECT_EQ(server.Hits("/ad/1.json"), 2);
  for (std::string g : {"m1", "m2", "m3", "b1", "b2", "b3"}) {
    EXPECT_EQ(server.Hits("/img/" + g + ".png"), 1) << g;
    EXPECT_EQ(Journal("http-get file://" + Cache(g + "_1.png")), 1) << g;
    EXPECT_GT(Written(g + "_1.png"), std::chrono::system_clock::now() - 1h) << g;
  }
  EXPECT_EQ(Hook("A local file was found and caching is enabled! (Main)"), 3);
  // The text without "(Main)" matches the lines of both kinds, 3 main and 3 backscreen.
  EXPECT_EQ(Hook("A local file was found and caching is enabled!"), 6);
  EXPECT_EQ(Hook("Kivo Image (Backscreen) SettingLastWriteTime!"), 3);
  EXPECT_EQ(m->Main_BannerTextures[1]->height, 80);
}

TEST_F(PromoCacheTest, ChangedStampDownloadsAgainUnderANewFileName) {
  Launch();
  ASSERT_TRUE(BothReady());
  // Only m1 gets a new stamp, so it alone may be downloaded again.
  SetMainFeed({{"3a", "m3"}, {"2a", "m2"}, {"1a", "m1", "2"}});
  Launch();
  ASSERT_TRUE(BothReady());
  EXPECT_EQ(server.Hits("/img/m1.png"), 2);
  EXPECT_EQ(server.Hits("/img/m2.png"), 1);
  EXPECT_TRUE(fs::exists(Cache("m1_2.png")));
  EXPECT_TRUE(fs::exists(Cache("m1_1.png")));  // left for the sweep
  // The key is the address without its query and the value is the stamp as a number.
  EXPECT_EQ(m->CachedURLs[server.Url("/img/m1.png")], 2);
}

TEST_F(PromoCacheTest, WithoutCachingEveryStartDownloadsAndStillWritesTheFile) {
  Launch();
  ASSERT_TRUE(BothReady());
  // Backdated so that a write time within the last hour can only come from the second start.
  Age("m1_1.png", 24h * 10);
  Launch([](Kivo_Manager& k) { k.UseCaching = false; });
  ASSERT_TRUE(BothReady());
  for (std::string g : {"m1", "m2", "m3", "b1", "b2", "b3"}) EXPECT_EQ(server.Hits("/img/" + g + ".png"), 2) << g;
  EXPECT_EQ(Journal("http-get file://"), 0);
  EXPECT_GT(Written("m1_1.png"), std::chrono::system_clock::now() - 1h);
}

TEST_F(PromoCacheTest, UnreadableCachedFileIsDeletedAndDownloadedAgainInTheSameStep) {
  Launch();
  ASSERT_TRUE(BothReady());
  // Name and stamp still fit the feed, so the manager picks this file up and finds out only when
  // decoding it.
  test::WriteFile(Cache("m2_1.png"), "garbage, not an image");
  Launch();
  ASSERT_TRUE(BothReady());
  EXPECT_EQ(Journal("file-delete banner-cache/m2_1.png"), 1);
  EXPECT_EQ(Hook("Kivo Image (Main) is corrupt and will be deleted!"), 1);
  // The first start's download and the one that replaces the garbage.
  EXPECT_EQ(server.Hits("/img/m2.png"), 2);
  EXPECT_EQ(test::ReadFile(Cache("m2_1.png")), png);
  ASSERT_NE(m->Main_BannerTextures[1], nullptr);
  EXPECT_EQ(m->Main_BannerTextures[1]->width, 240);
}

TEST_F(PromoCacheTest, SweepDeletesFilesUnusedForThirtyDaysAndOnlyInTheCacheFolder) {
  // File times and the sweep share one whole-second value, so old_1.png is exactly one lifetime
  // old, with no fraction of a second that storing the time could lose.
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  test::WriteFile(Cache("old_1.png"), "x");
  test::WriteFile(Cache("young_1.png"), "x");
  test::WriteFile(dir / "other.dat", "another component's file");
  std::string error;
  ProfileFiles files(env);
  // Exactly at the limit counts as expired; the file one day short of it is kept.
  ASSERT_TRUE(files.SetLastWriteTime("banner-cache/old_1.png", now - Kivo_Manager::kCacheLifetime, error));
  ASSERT_TRUE(files.SetLastWriteTime("banner-cache/young_1.png", now - Kivo_Manager::kCacheLifetime + 24h, error));
  ASSERT_TRUE(files.SetLastWriteTime("other.dat", now - 24h * 400, error));
  Launch();
  // Called directly with its own list and clock. No frame has run since Launch(), so the start-up
  // sweep is still to come and meets young_1.png below, by then 31 days old.
  m->SweepCacheFiles(files.ListFiles("banner-cache"), now);
  EXPECT_FALSE(fs::exists(Cache("old_1.png")));
  EXPECT_TRUE(fs::exists(Cache("young_1.png")));

  // At start-up the sweep runs once both kinds are ready, and never leaves the cache folder.
  ASSERT_TRUE(files.SetLastWriteTime("banner-cache/young_1.png", now - 24h * 31, error));
  ASSERT_TRUE(BothReady());
  EXPECT_TRUE(m->CacheCleanedThisSession);
  EXPECT_EQ(Hook("Cleaning old cache data!"), 1);
  EXPECT_FALSE(fs::exists(Cache("young_1.png")));
  EXPECT_TRUE(fs::exists(Cache("m1_1.png")));
  EXPECT_TRUE(fs::exists(dir / "other.dat"));
}

TEST_F(PromoCacheTest, IncludedScreensAloneGetTheirImages) {
  // Screen ids count from 1, so 1 and 3 are indices 0 and 2. The excluded screen keeps its place
  // with a placeholder, so that the later banners do not move up.
  Launch([](Kivo_Manager& k) { k.includedScreenIDs = {1, 3}; });
  ASSERT_TRUE(BothReady());
  EXPECT_EQ(server.Hits("/img/m2.png"), 0);
  ASSERT_EQ(m->Main_BannerTextures.size(), 3u);
  EXPECT_EQ(m->Main_BannerTextures[0]->name, "m1_1.png");
  EXPECT_EQ(m->Main_BannerTextures[1]->name, "placeholder");
  EXPECT_EQ(m->Main_BannerTextures[1]->width, 100);
  EXPECT_EQ(m->Main_BannerTextures[2]->name, "m3_1.png");
}

TEST_F(PromoCacheTest, ResetRotatesTheMainBannersWithoutFetchingTheFeedAgain) {
  // Place 1 has two alternatives, 1a with m1 and 1b with m2, while place 2 has one. Each new
  // choice therefore changes index 0 only, which goes m2, m1, m2 through this test.
  SetMainFeed({{"2a", "m3"}, {"1b", "m2"}, {"1a", "m1"}});
  Launch();
  m->ResetMainBanners();  // not ready yet: nothing happens
  ASSERT_TRUE(BothReady());
  EXPECT_EQ(m->Main_BannerURLs[0], kStore + "com.ombrelo.m2");
  m->ResetMainBanners();
  // The image of m1 has not been loaded yet, so the manager is not ready again until its download
  // ends.
  EXPECT_FALSE(m->Main_KivoReady());
  ASSERT_TRUE(BothReady());
  EXPECT_EQ(m->Main_BannerURLs[0], kStore + "com.ombrelo.m1");
  // The G key does the same; with every image in memory the new choice is ready within that frame.
  const int requests = Journal("http-get");
  // Pressed for exactly one frame, so the key makes one new choice.
  rt->input().SetKey(KeyCode::G, true);
  rt->RunFrame();
  rt->input().SetKey(KeyCode::G, false);
  EXPECT_TRUE(m->Main_KivoReady());
  EXPECT_EQ(Journal("http-get"), requests);
  EXPECT_EQ(m->Main_BannerURLs[0], kStore + "com.ombrelo.m2");
  EXPECT_EQ(server.Hits("/ad/1.json"), 1);
  EXPECT_EQ(server.Hits("/img/m1.png") + server.Hits("/img/m2.png"), 2);  // later uses come from memory
  // The first start, the reset and the G key. The reset made before the banners were ready leaves
  // no line.
  EXPECT_EQ(Hook("Fetching main banners.."), 3);
}

TEST_F(PromoCacheTest, EmptyFeedMakesBothKindsReadyWithNoBanners) {
  server.Set("/ad/1.json", R"({"slots": []})");
  server.Set("/ad/back.json", R"({"slots": []})");
  Launch();
  // Ready means that the work is finished, not that there is something to show.
  ASSERT_TRUE(BothReady());
  EXPECT_TRUE(m->Main_BannerURLs.empty());
  EXPECT_TRUE(m->Backscreen_BannerTextures.empty());
  EXPECT_EQ(Hook("Less than 3 games in slot installed (Backscreen)"), 1);
}

// A banner view as the scene makes one: a raw image, the view, and a control that presses it.
Kivo_Handler* MakeView(Runtime& rt, const std::string& name, int bannerID, bool backscreen) {
  GameObject* go = rt.CreateGameObject(name);
  go->AddComponent<RawImage>();
  auto* view = go->AddComponent<Kivo_Handler>();
  view->bannerID = bannerID;
  view->backscreen_ad = backscreen;
  // Bound by name: if FncBtnPress were renamed, this would still compile but the presses would no
  // longer reach the view.
  go->AddComponent<Button>()->Bind(view, "FncBtnPress");
  return view;
}

TEST_F(PromoCacheTest, ViewsShowTheirBannerAndOpenOnlyWebAndStoreLinks) {
  // The raw string needs its own delimiter J because the text contains )" right after alert(1,
  // which would end a plain R"( string.
  server.Set("/ad/back.json",
             R"J({"slots": [{"slotid": "1a", "adurl": "javascript:alert(1)", "imgurl": ")J" + server.Url("/img/b1.png") +
                 "\"}]}");
  Launch([](Kivo_Manager& k) { k.Backscreen_AdLimit = 1; });
  Kivo_Handler* main2 = MakeView(*rt, "MainBanner2", 2, false);
  // The main feed has three places, so banner 5 lies beyond the list and must stay hidden.
  Kivo_Handler* main5 = MakeView(*rt, "MainBanner5", 5, false);
  Kivo_Handler* back1 = MakeView(*rt, "BackBanner1", 1, true);
  rt->RunFrame();
  EXPECT_EQ(main2->TextureKivo->color.a, 0.0f);
  main2->GetComponent<Button>()->Press();
  EXPECT_EQ(Journal("open-url"), 0);  // not ready: only the click line
  EXPECT_EQ(Log("MainBanner2: I am clicked."), 1);

  ASSERT_TRUE(BothReady());
  // The manager has its textures by now; the views get a few frames to take them over.
  for (int i = 0; i < 5; ++i) rt->RunFrame();
  EXPECT_TRUE(main2->textureSet);
  // bannerID counts from 1, so banner 2 shows index 1.
  EXPECT_EQ(main2->TextureKivo->texture, m->Main_BannerTextures[1]);
  EXPECT_EQ(main2->TextureKivo->color.a, 1.0f);
  EXPECT_EQ(back1->TextureKivo->texture, m->Backscreen_BannerTextures[0]);
  EXPECT_EQ(main5->TextureKivo->texture, nullptr);
  EXPECT_EQ(main5->TextureKivo->color.a, 0.0f);

  // Quiet once shown: no more texture requests frame after frame, also from the empty view.
  const int asked = Log("GetAdTexture requested!");
  for (int i = 0; i < 30; ++i) rt->RunFrame();
  EXPECT_EQ(Log("GetAdTexture requested!"), asked);

  main2->GetComponent<Button>()->Press();
  EXPECT_EQ(Journal("open-url " + kStore + "com.ombrelo.m2"), 1);
  back1->GetComponent<Button>()->Press();
  EXPECT_EQ(Journal("open-url javascript"), 0);
  EXPECT_EQ(Log("BackBanner1: refused to open javascript:alert(1)"), 1);
  main5->GetComponent<Button>()->Press();
  // Still the one opened by main2: a view without a banner has no address to open.
  EXPECT_EQ(Journal("open-url"), 1);
}

TEST_F(PromoCacheTest, BadFeedsLeaveTheBannersHiddenAndTheGameRunning) {
  // Nothing listens on this port, so the connection itself fails.
  const std::string refused = "http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()) + "/ad/1.json";
  server.Set("/404", TestHttpServer::Route{404, "gone"});
  server.Set("/500", TestHttpServer::Route{500, "oops"});
  // The answer takes 3000 ms, well past the 500 ms total limit set below, so the request must end
  // by timeout.
  server.Set("/slow", TestHttpServer::Route{200, R"({"slots": []})", 3000});
  server.Set("/cut", TestHttpServer::Route{200, R"({"slots": [{"slotid": "1a", "adurl": "x", "imgurl": "y"}]})", 0, true});
  server.Set("/notjson", "<html>hello</html>");
  server.Set("/nokey", R"({"slots": [{"slotid": "1a", "imgurl": "y"}]})");
  // Well-formed JSON, but the slot id has no number to place the banner by.
  server.Set("/short", R"({"slots": [{"slotid": "a", "adurl": "x", "imgurl": "y"}]})");
  for (std::string feed : {refused, server.Url("/404"), server.Url("/500"), server.Url("/slow"), server.Url("/cut"),
                           server.Url("/notjson"), server.Url("/nokey"), server.Url("/short")}) {
    Launch([&](Kivo_Manager& k) { k.Kivo_AdURL = k.Kivo_AdURL_Backscreen = feed; });
    // Set after Launch() and before the first frame, so that the feed requests already run under
    // these limits.
    WebRequestLimits tight;
    tight.connectTimeoutMs = 300;
    tight.totalTimeoutMs = 500;
    rt->GetModule<WebRequests>().defaults = tight;
    auto start = std::chrono::steady_clock::now();
    // Settle instead of BothReady, since a failed feed never makes its kind ready and waiting for
    // that would use up the whole time.
    EXPECT_TRUE(test::Settle(*rt, 3)) << feed;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << feed;
    EXPECT_FALSE(m->Main_KivoReady()) << feed;
    EXPECT_FALSE(m->Backscreen_KivoReady()) << feed;
    EXPECT_GE(Log("Kivo feed (Main)"), 1) << feed;
    EXPECT_GE(Log("Kivo feed (Backscreen)"), 1) << feed;
    m->ResetMainBanners();  // a failed feed is never retried
    EXPECT_FALSE(rt->Busy()) << feed;
  }
}

TEST_F(PromoCacheTest, BadImagesAreNeitherCachedNorWrittenAndNeverLeaveTheCacheFolder) {
  server.Set("/img/cut.png", TestHttpServer::Route{200, png, 0, true});
  // 3 MiB, against the limit of 1 MiB per body set after Launch().
  server.Set("/img/big.png", std::string(3 << 20, 'x'));
  server.Set("/img/text.png", "this is not an image");
  server.Set("/img/..%2F..%2Fescape.png", png);
  server.Set("/img/a\\..\\..\\back.png", png);
  // By slot number the order is cut, big, text, missing, escape. The first four fail, each in its
  // own way; nothing was set on the server for missing.png.
  SetMainFeed({{"5a", "x", "1", server.Url("/img/..%2F..%2Fescape.png?1")},
               {"4a", "x", "1", server.Url("/img/missing.png?1")},
               {"3a", "x", "1", server.Url("/img/text.png?1")},
               {"2a", "x", "1", server.Url("/img/big.png?1")},
               {"1a", "x", "1", server.Url("/img/cut.png?1")}});
  SetBackFeed({{"1a", "b1", "1", server.Url("/img/text.png?1")},
               {"1b", "b2", "1", server.Url("/img/a\\..\\..\\back.png?1")},
               {"1c", "b3"}});
  // Two banners are wanted from three candidates. The image of b1 does not decode, so b2 and b3
  // make up the pair.
  Launch([](Kivo_Manager& k) { k.Backscreen_AdLimit = 2; });
  rt->GetModule<WebRequests>().defaults.maxBodyBytes = 1 << 20;
  ASSERT_TRUE(BothReady());
  // Main banners keep their placeholder; a backscreen banner that fails is dropped from the lists.
  ASSERT_EQ(m->Main_BannerTextures.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m->Main_BannerTextures[i]->name, "placeholder") << i;
  // The first dot and each % became an underscore, so the encoded slashes and dots are only
  // characters of one file name. In the backslash case just the part after the last one remains,
  // giving back_1.png.
  EXPECT_EQ(m->Main_BannerTextures[4]->name, "_._2F.._2Fescape_1.png");
  EXPECT_EQ(m->Backscreen_BannerTextures.size(), 2u);
  EXPECT_EQ(m->Backscreen_BannerURLs.size(), 2u);
  for (auto& u : m->Backscreen_BannerURLs) EXPECT_EQ(u.find("b1"), std::string::npos);
  EXPECT_EQ(Hook("Kivo Image (Main) Error: "), 4);
  // Only images that decoded were written, each directly inside the cache folder.
  std::vector<std::string> written;
  // Walks the whole profile, so a file written outside banner-cache but below the profile would
  // show up too. Names that start with store.db are left out.
  for (auto& e : fs::recursive_directory_iterator(dir.path))
    if (e.is_regular_file() && e.path().filename().string().rfind("store.db", 0) != 0)
      written.push_back(fs::relative(e.path(), dir.path).string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"banner-cache/_._2F.._2Fescape_1.png", "banner-cache/b3_1.png",
                                               "banner-cache/back_1.png"}));
}

// A feed from the web names web images only: a file address in it reads nothing of the device and
// copies nothing into the cache; a relative address resolves against the feed.
TEST_F(PromoCacheTest, AWebFeedNamesWebImagesOnly) {
  test::TempDir local;
  // A real image that would decode if it were read, so only the rule about addresses keeps it out.
  test::WriteFile(local / "local.png", png);
  SetMainFeed({{"3a", "x", "1", "file:///etc/passwd"},
               {"2a", "x", "1", FileAddress(local / "local.png") + "?1"},
               {"1a", "x", "1", "/img/m1.png?1"}});
  SetBackFeed({{"1a", "b1", "1", "FILE:///etc/hostname"}, {"1b", "b2"}});
  Launch();
  ASSERT_TRUE(BothReady());
  EXPECT_EQ(Journal("http-get file:"), 0);
  EXPECT_EQ(Journal("http-get FILE:"), 0);
  // Two main images and one backscreen image; the upper-case FILE: is recognised as well.
  EXPECT_EQ(Log("which is not a web address; the banner gets no image"), 3);
  // In slot order: the relative address of 1a resolved against the feed's server, then empty
  // entries for 2a and 3a, which keep the list in step with the textures.
  EXPECT_EQ(m->Main_BannerImageURLs, (std::vector<std::string>{server.Url("/img/m1.png?1"), "", ""}));
  ASSERT_EQ(m->Main_BannerTextures.size(), 3u);
  EXPECT_EQ(m->Main_BannerTextures[0]->name, "m1_1.png");
  EXPECT_EQ(m->Main_BannerTextures[1]->name, "placeholder");
  EXPECT_EQ(m->Main_BannerTextures[2]->name, "placeholder");
  EXPECT_EQ(m->Backscreen_BannerTextures.size(), 1u);
  EXPECT_EQ(ProfileFiles(env).ListFiles("banner-cache"),
            (std::vector<std::string>{"banner-cache/b2_1.png", "banner-cache/m1_1.png"}));
}

}  // namespace
}  // namespace qm
